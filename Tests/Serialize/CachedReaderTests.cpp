/*
 * Exercises block-wise serialization from both sides: readers and writers working over plain
 * memory, memory blocks and a file. A CachedReader is bound to a source by InitRead with a start
 * and a length, consumes bytes through Read, and reports its absolute position from End. A
 * CachedWriter mirrors this with InitWrite, Write and CompleteWriting, and the tests look at the
 * sink only after completion. Most cases sit on a 256-byte block edge or an object's end, where
 * position handling is easiest to break. Failures show up as log messages and zeroed output, so a
 * LogRecorder has to exist before the call that is expected to log.
 */
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/CachedWriter.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Tests/Serialize/SerializeTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>

namespace
{
// Matched as part of a longer message, so one entry can satisfy this text and the file name text
// together.
const char kCorruptedOutOfBounds[] = "is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]";

// 1024 bytes 0, 1, 2, ... (mod 256) in a 256-byte-block memory source.
class CachedReaderTest : public testing::Test
{
protected:
    // The source is built on the array while that is still empty, so the tests rely on it seeing
    // the later resize and contents. m_Bytes must stay declared before m_Source, because members
    // are constructed in declaration order.
    CachedReaderTest() : m_Bytes(kMemSerializationTemp), m_Source(m_Bytes)
    {
        m_Bytes.resize_uninitialized(1024);
        for (std::size_t index = 0; index < 1024; ++index)
            m_Bytes[index] = UInt8(index);
    }

    dynamic_array<UInt8> m_Bytes;
    MemoryCacheReader m_Source;
    CachedReader m_Reader;
};

TEST_F(CachedReaderTest, ValueEndingAtBlockEndIsCopiedAndNextReadEntersNextBlock)
{
    // The object covers 252 to 259: four bytes at the end of block 0 and four at the start of
    // block 1.
    m_Reader.InitRead(m_Source, 252, 8);
    UInt32 first = 0;
    m_Reader.Read(first);
    // Bytes FC FD FE FF read as a little-endian value.
    EXPECT_EQ(first, 0xFFFEFDFCu);
    // Position 256 is the end of block 0 and also the start of block 1, so the reader must report
    // it correctly before it has read anything from the new block.
    EXPECT_EQ(m_Reader.GetAbsolutePosition(), 256u);
    UInt32 second = 0;
    m_Reader.Read(second);
    // The pattern wraps at 256, so block 1 starts again with 0, 1, 2, 3.
    EXPECT_EQ(second, 0x03020100u);
    EXPECT_EQ(m_Reader.End(), 260u);
}

TEST_F(CachedReaderTest, ValueAcrossBlocksAndBulkReadsMatchTheSource)
{
    // The first 12 bytes run from 250 to 261, six in each of two blocks.
    m_Reader.InitRead(m_Source, 250, 700);
    UInt8 straddling[12];
    m_Reader.Read(straddling, sizeof(straddling));
    EXPECT_EQ(straddling[0], 250);
    EXPECT_EQ(straddling[11], UInt8(261));
    // A bulk read longer than a block: boundary piece, whole blocks, rest.
    std::vector<UInt8> bulk(600);
    // Starts at 262: 250 bytes up to the boundary at 512, one whole block up to 768, then 94
    // bytes, which makes 600.
    m_Reader.Read(bulk.data(), bulk.size());
    for (std::size_t index = 0; index < bulk.size(); ++index)
        ASSERT_EQ(bulk[index], UInt8(262 + index)) << index;
    // The object reaches to 950, so End gives the place where reading stopped, not the object's
    // end.
    EXPECT_EQ(m_Reader.End(), 862u);
    EXPECT_FALSE(m_Reader.IsOutOfBounds());
}

TEST_F(CachedReaderTest, OutOfBoundsLogsOnceAndYieldsZeros)
{
    LogRecorder log;
    // The object ends at 108, and the two reads of four bytes use it up exactly.
    m_Reader.InitRead(m_Source, 100, 8);
    UInt32 value = 0;
    m_Reader.Read(value);
    m_Reader.Read(value);
    // Past the object's end: one message (the object test), zeros.
    UInt32 beyond = 0xFFFFFFFF;
    // Bytes 108 to 111 lie past the object but well inside the 1024 source bytes, so only the
    // object test can fail. The nonzero start value of beyond proves that zeros are really
    // written.
    m_Reader.ReadAcrossBlocks(&beyond, sizeof(beyond));
    EXPECT_EQ(beyond, 0u);
    EXPECT_TRUE(m_Reader.IsOutOfBounds());
    EXPECT_EQ(log.Count(kCorruptedOutOfBounds), 1);
    EXPECT_EQ(log.Count("The file 'MemoryStream'"), 1);
    // Further reads past the end log nothing and still give zeros.
    std::vector<UInt8> bulk(600, 0xAA);
    m_Reader.Read(bulk.data(), bulk.size());
    // Unsigned bytes cannot cancel out, so a sum of zero means that every byte was overwritten
    // with zero.
    EXPECT_EQ(std::accumulate(bulk.begin(), bulk.end(), 0), 0);
    EXPECT_EQ(log.Count(kCorruptedOutOfBounds), 1);
}

TEST_F(CachedReaderTest, OneCheckPastTheSourceLogsEachFailedTest)
{
    LogRecorder log;
    // The object ends at 1024, exactly where the source ends, so the range 1020 to 1028 breaks
    // both limits at once.
    m_Reader.InitRead(m_Source, 1000, 24);
    // Past the source's length and past the object's end: two lines.
    m_Reader.OutOfBoundsCheck(1020, 8);
    EXPECT_EQ(log.Count(kCorruptedOutOfBounds), 2);
    // Once the reader is out of bounds, a further check adds no line.
    m_Reader.OutOfBoundsCheck(0, 4);
    EXPECT_EQ(log.Count(kCorruptedOutOfBounds), 2);
}

TEST_F(CachedReaderTest, EndAfterExactReadReturnsObjectEnd)
{
    m_Reader.InitRead(m_Source, 16, 40);
    UInt8 buffer[40];
    m_Reader.Read(buffer, sizeof(buffer));
    EXPECT_EQ(m_Reader.End(), 56u);
    // End must give back the block the reader held; a lock left behind would show here as a
    // nonzero count.
    EXPECT_EQ(m_Source.GetLockCount(), 0);
}

TEST_F(CachedReaderTest, ElementCountsAreCheckedAgainstTheObjectsRest)
{
    LogRecorder log;
    m_Reader.InitRead(m_Source, 0, 64);
    // 16 elements of 4 bytes fill the 64 bytes exactly and are accepted; 17 would need 68. The
    // check consumes nothing, so both calls measure against the same rest.
    EXPECT_TRUE(m_Reader.CheckElementCount(16, 4));
    EXPECT_FALSE(m_Reader.IsOutOfBounds());
    EXPECT_FALSE(m_Reader.CheckElementCount(17, 4));
    EXPECT_TRUE(m_Reader.IsOutOfBounds());
    EXPECT_EQ(log.Count(kCorruptedOutOfBounds), 1);
    // Once out of bounds only an empty count is accepted, silently.
    EXPECT_FALSE(m_Reader.CheckElementCount(1, 1));
    EXPECT_TRUE(m_Reader.CheckElementCount(0, 4));
    EXPECT_EQ(log.Count(kCorruptedOutOfBounds), 1);
}

TEST(CachedReader, NegativeCountTakesTheOutOfBoundsPath)
{
    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    bytes.resize_uninitialized(64);
    MemoryCacheReader source(bytes);
    CachedReader reader;
    LogRecorder log;
    reader.InitRead(source, 0, 64);
    EXPECT_FALSE(reader.CheckElementCount(-1, 1));
    EXPECT_TRUE(reader.IsOutOfBounds());
    // Only a lower bound, because a negative count may fail more than one of the range tests.
    EXPECT_GE(log.Count(kCorruptedOutOfBounds), 1);
    reader.End();
}

TEST(CachedWriter, WriteEndingAtBlockEndMovesToTheNextBlock)
{
    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    MemoryCacheWriter sink(bytes);
    CachedWriter writer;
    writer.InitWrite(sink);
    // 252 bytes leave room for exactly one UInt32 in the first block, so the next write ends on
    // the boundary at 256.
    std::vector<UInt8> head(252, 7);
    writer.Write(head.data(), head.size());
    const UInt32 value = 0x04030201;
    writer.Write(value);
    EXPECT_EQ(writer.GetPosition(), 256u);
    const UInt8 tail = 9;
    writer.Write(tail);
    // The single tail byte brings the position to 257; aligning to four adds three zero bytes,
    // which are checked below at 257 and 259.
    writer.Align();
    EXPECT_EQ(writer.GetPosition(), 260u);
    EXPECT_TRUE(writer.CompleteWriting());
    // The size is meaningful only after CompleteWriting, which leaves the array at the written
    // length.
    ASSERT_EQ(bytes.size(), 260u);
    EXPECT_EQ(bytes[252], 1);
    EXPECT_EQ(bytes[255], 4);
    EXPECT_EQ(bytes[256], 9);
    EXPECT_EQ(bytes[257], 0);
    EXPECT_EQ(bytes[259], 0);
}

TEST(MemoryCacheWriter, CompletingAtTenBytesLeavesExactlyTenBytes)
{
    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    MemoryCacheWriter sink(bytes);
    CachedWriter writer;
    writer.InitWrite(sink);
    const char text[] = "0123456789";
    // The length is given as 10 because the array also holds a terminating zero.
    writer.Write(text, 10);
    EXPECT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(bytes.size(), 10u);
    // Capacity is checked as well as size, so completing must also give up spare storage.
    EXPECT_EQ(bytes.capacity(), 10u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
}

TEST(BlockMemoryCacheWriter, CompletedAt512KeepsThreeBlocksAndReadsBack)
{
    BlockMemoryCacheWriter sink(kMemSerializationTemp);
    CachedWriter writer;
    writer.InitWrite(sink);
    for (UInt32 index = 0; index < 128; ++index)
        writer.Write(index);
    EXPECT_TRUE(writer.CompleteWriting());
    // The block count does not tell the length, which is why the reader below is given
    // GetFileLength separately.
    EXPECT_EQ(sink.GetBlockCount(), 3u);
    EXPECT_EQ(sink.GetFileLength(), 512u);

    // The block size has to be the one the sink wrote with, or positions would map to the wrong
    // blocks.
    MemoryCacherReadBlocks source(sink.GetBlocks(), sink.GetFileLength(), BlockMemoryCacheWriter::kCacheSize);
    CachedReader reader;
    reader.InitRead(source, 0, 512);
    for (UInt32 index = 0; index < 128; ++index)
    {
        UInt32 value = 0;
        reader.Read(value);
        ASSERT_EQ(value, index);
    }
    EXPECT_EQ(reader.End(), 512u);
}

class FileCacherReadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A folder of its own: ctest runs this fixture's tests side by side,
        // and the suites of several build folders may run at once.
        m_Path = MakeTemporaryFolder("serialize-test") + "/FileCacherReadTest.bin";
        std::vector<UInt8> bytes(1000);
        for (std::size_t index = 0; index < bytes.size(); ++index)
            bytes[index] = UInt8(index * 7);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // missing file.
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), m_Path));
    }
    void TearDown() override { std::remove(m_Path.c_str()); }

    std::string m_Path;
};

TEST_F(FileCacherReadTest, LockedBlocksAreNotEvictedUntilUnlocked)
{
    // Blocks of 256 bytes with a limit of two cached blocks; the 1000-byte file spans four.
    FileCacherRead cache(m_Path, 256, 2);
    EXPECT_EQ(cache.GetFileLength(), 1000u);
    unsigned char* start = nullptr;
    unsigned char* end = nullptr;
    cache.LockCacheBlock(0, &start, &end);
    cache.LockCacheBlock(1, &start, &end);
    cache.LockCacheBlock(2, &start, &end);
    // Both allowed blocks are locked when the third is requested, so the cache grows past its
    // limit rather than take away memory still in use.
    EXPECT_EQ(cache.GetCachedBlockCount(), 3u);
    EXPECT_EQ(start[0], UInt8(512 * 7));
    cache.UnlockCacheBlock(1);
    // Unlocking lets the cache shrink, but only back to its limit of two.
    EXPECT_EQ(cache.GetCachedBlockCount(), 2u);
    // The last block is short; a block past the data is empty.
    cache.LockCacheBlock(3, &start, &end);
    EXPECT_EQ(end - start, 1000 - 768);
    // Block 9 would start at 2304, past the 1000 bytes. It still counts as locked and needs its
    // own unlock.
    cache.LockCacheBlock(9, &start, &end);
    EXPECT_EQ(end, start);
    cache.UnlockCacheBlock(0);
    cache.UnlockCacheBlock(2);
    cache.UnlockCacheBlock(3);
    cache.UnlockCacheBlock(9);
    // Unlocked blocks stay cached up to the limit instead of being dropped at once.
    EXPECT_EQ(cache.GetCachedBlockCount(), 2u);
}

TEST_F(FileCacherReadTest, DirectReadPastTheLengthLogsAndFillsZeros)
{
    FileCacherRead cache(m_Path, 256, 2);
    LogRecorder log;
    std::vector<UInt8> buffer(16, 0xAA);
    // Only 8 of the 16 bytes exist from 992 on: buffer[7] is the file's last byte and buffer[8]
    // the first filled with zero.
    cache.DirectRead(buffer.data(), 992, buffer.size());
    EXPECT_EQ(log.Count("m_FileSize - position < size"), 1);
    EXPECT_EQ(buffer[7], UInt8(999 * 7));
    EXPECT_EQ(buffer[8], 0);
}

TEST(FileCacherRead, MissingFileLogsAndHasLengthZero)
{
    LogRecorder log;
    // Opening happens in the constructor, which logs the failure and still leaves a usable object
    // of length zero.
    FileCacherRead cache(testing::TempDir() + "does-not-exist.bin", 256, 2);
    EXPECT_EQ(cache.GetFileLength(), 0u);
    EXPECT_EQ(log.Count("Could not open file "), 1);
    EXPECT_EQ(log.Count(" for read"), 1);
}

TEST(CacheReaderBase, AddressOfMemoryIsRefusedWhereNotContiguous)
{
    LogRecorder log;
    FileCacherRead cache(testing::TempDir() + "does-not-exist.bin", 256, 2);
    EXPECT_EQ(cache.GetAddressOfMemory(), nullptr);
    // The missing file logs an error too, so the refusal is counted by its own text.
    EXPECT_EQ(log.Count("GetAddressOfMemory called on CacheReaderBase which does not support it"), 1);
}
} // namespace
