/*
 * Feeds stored bodies straight into an UncompressedFileStream, with no web stream or worker around
 * it, and reads them back through blocks and directory entries. The order of calls matters:
 * SetTotalSize, then FeedData in pieces, then ReadDirectoryFromFirstBlock, which may be repeated
 * as more bytes arrive. Three sizes have to be kept apart: the stated total, the bytes processed
 * and the bytes really stored. Files are listed by what is stored, while the total decides whether
 * an entry can be valid at all.
 */
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStream.h"
#include "Tests/CommonWebPlugin/FileStreamTestSupport.h"
#include "Tests/CommonWebPlugin/WebStreamTestData.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace
{
// The empty file is there on purpose: its entry starts and ends at the same offset and must still
// be listed.
const std::vector<TestFile> kUncompressedFiles = {
    {"mainData", MakeContents(120000, 7)},
    {"level0", MakeRandomContents(90000, 8)},
    {"empty", ""},
};
} // namespace

// The parameter is the piece size in bytes.
class UncompressedFileStreamPieces : public testing::TestWithParam<size_t>
{
};

TEST_P(UncompressedFileStreamPieces, StoresTheBodyAcrossBlocks)
{
    const Bytes body = BuildBody(kUncompressedFiles);
    UncompressedFileStream stream;
    stream.SetTotalSize(int(body.size()));
    // The minimum shortens the last piece. With 102400 the body of a little over 210000 bytes
    // takes three calls; with 1 << 30 it takes one.
    for (size_t offset = 0; offset < body.size(); offset += GetParam())
        stream.FeedData(body.data() + offset, int(std::min(GetParam(), body.size() - offset)));
    stream.Finish();
    ASSERT_EQ("", stream.GetErrorText());
    EXPECT_EQ(int(body.size()), stream.GetProcessedSize());
    EXPECT_EQ(int(body.size()) / kFileStreamBlockSize + 1, stream.GetBlockCount());
    ASSERT_TRUE(stream.ReadDirectoryFromFirstBlock());
    ASSERT_EQ(kUncompressedFiles.size(), stream.GetFiles().size());
    for (size_t i = 0; i < kUncompressedFiles.size(); ++i)
    {
        const FileEntry& entry = stream.GetFiles()[i];
        EXPECT_EQ(kUncompressedFiles[i].name, entry.name);
        EXPECT_EQ(kUncompressedFiles[i].contents, ReadFromBlocks(entry));
    }
}

INSTANTIATE_TEST_SUITE_P(Pieces, UncompressedFileStreamPieces,
                         testing::Values(size_t(1) << 30, size_t(102400), size_t(4093), size_t(131072)));

// The stated size sizes the block array only; each block is made when the
// bytes reach it, also across a block boundary inside one piece.
TEST(UncompressedFileStream, BlocksAreMadeWhenBytesReachThem)
{
    // Exactly the three blocks that the steps below add up to.
    const Bytes bytes(3 * size_t(kFileStreamBlockSize), 'b');
    UncompressedFileStream stream;
    stream.SetTotalSize(40 * kFileStreamBlockSize);
    // (bytes fed, blocks made afterwards)
    const std::vector<std::pair<int, int>> steps = {
        {1, 1}, {kFileStreamBlockSize - 1, 1}, {1, 2}, {kFileStreamBlockSize + 10, 3}, {kFileStreamBlockSize - 11, 3},
    };
    // With B as the block size, the running totals are 1, B, B + 1, 2B + 11 and 3B. A block that
    // is exactly full does not bring the next one into being: B bytes still make 1 block and 3B
    // bytes make 3.
    int fed = 0;
    for (const auto& [count, made] : steps)
    {
        stream.FeedData(bytes.data() + fed, count);
        fed += count;
        EXPECT_EQ(made, stream.GetMadeBlockCount()) << "after " << fed << " bytes";
    }
    // Total divided by block size, plus one: 40 + 1. A total that is an exact multiple therefore
    // has a slot to spare.
    EXPECT_EQ(41, stream.GetBlockCount());
    EXPECT_EQ(fed, stream.GetProcessedSize());
    for (int i = 3; i < stream.GetBlockCount(); ++i)
        EXPECT_EQ(nullptr, stream.GetBlocks()[i]) << i;
    EXPECT_EQ("", stream.GetErrorText());
}

TEST(UncompressedFileStream, DataPastTheTotalIsDroppedLoggedAndCounted)
{
    const Bytes body = BuildBody(kUncompressedFiles);
    UncompressedFileStream stream;
    stream.SetTotalSize(100);
    LogCapture log;
    stream.FeedData(body.data(), 60);
    // 60 + 60 passes the total of 100, so the whole piece is dropped, including the 40 bytes that
    // would have fitted.
    stream.FeedData(body.data() + 60, 60);
    EXPECT_TRUE(log.Contains("Processing more than expected, 120 < 100"));
    EXPECT_EQ(120, stream.GetProcessedSize());
    // Dropping data does not set an error by itself.
    EXPECT_EQ("", stream.GetErrorText());
    // Only the first 60 bytes were stored: an entry ending at 100 stays
    // unlisted.
    const Bytes directory = BuildDirectory({{"a", 20, 80}});
    // Written over the stored bytes by hand, so that the block starts with a directory whose one
    // entry covers bytes 20 to 100.
    std::copy(directory.begin(), directory.end(), stream.GetBlocks()[0]);
    // The entry lies within the total, so the read succeeds. It is not listed although 120 bytes
    // count as processed, because dropped bytes are not stored.
    EXPECT_TRUE(stream.ReadDirectoryFromFirstBlock());
    EXPECT_TRUE(stream.GetFiles().empty());
}

// A format-version-1 stored body states no file size, so its total is
// negative: every byte is dropped with the log line.
TEST(UncompressedFileStream, NegativeTotalDropsEverything)
{
    const Bytes body = BuildBody(kUncompressedFiles);
    UncompressedFileStream stream;
    stream.SetTotalSize(-64);
    LogCapture log;
    stream.FeedData(body.data(), 50);
    EXPECT_TRUE(log.Contains("Processing more than expected, 50 < -64"));
    // Integer division rounds toward zero, so -64 divided by the block size is 0 and the added one
    // leaves a single slot.
    EXPECT_EQ(1, stream.GetBlockCount());
    EXPECT_EQ(50, stream.GetProcessedSize());
    EXPECT_TRUE(stream.ReadDirectoryFromFirstBlock());
    EXPECT_TRUE(stream.GetFiles().empty());
}

namespace
{
// Directory tests run on a stored stream whose first block holds the bytes.
struct DirectoryFixture : testing::Test
{
    // Googletest makes a new fixture for each test, so the stream starts out empty.
    UncompressedFileStream stream;

    // Feeds the bytes in one piece. A totalSize above their number leaves the stream expecting
    // more.
    void Store(const Bytes& bytes, int totalSize)
    {
        stream.SetTotalSize(totalSize);
        stream.FeedData(bytes.data(), int(bytes.size()));
    }
};
} // namespace

TEST_F(DirectoryFixture, EntryNotYetStoredIsListedOnALaterRead)
{
    Bytes body = BuildDirectory({{"first", 40, 10}, {"second", 50, 50}});
    body.resize(100, 'x');
    stream.SetTotalSize(100);
    // 60 bytes cover the first entry (40 to 50) but not the second (50 to 100). The read still
    // succeeds, since an entry that has yet to arrive is no failure.
    stream.FeedData(body.data(), 60);
    ASSERT_TRUE(stream.ReadDirectoryFromFirstBlock());
    ASSERT_EQ(1u, stream.GetFiles().size());
    EXPECT_EQ("first", stream.GetFiles()[0].name);
    EXPECT_EQ(40, stream.GetFiles()[0].startOffset);
    EXPECT_EQ(50, stream.GetFiles()[0].endOffset);

    stream.FeedData(body.data() + 60, 40);
    ASSERT_TRUE(stream.ReadDirectoryFromFirstBlock());
    // Two and not three: reading again must not list the first file twice.
    ASSERT_EQ(2u, stream.GetFiles().size());
    EXPECT_EQ("second", stream.GetFiles()[1].name);
}

// Cut inside a name or before an entry's size: while more bytes may come the
// failure is ignored on request; once every byte the directory may use is
// present it stands.
TEST_F(DirectoryFixture, CutDirectory)
{
    const Bytes directory = BuildDirectory({{"mainData", 100, 10}, {"level0", 110, 10}});
    // 2 stops inside the leading 32-bit file count, and the last cut lacks only the final byte of
    // the directory.
    for (size_t cut : {size_t(2), size_t(7), size_t(20), directory.size() - 1})
    {
        SCOPED_TRACE(cut);
        UncompressedFileStream partial;
        partial.SetTotalSize(4000);
        partial.FeedData(directory.data(), int(cut));
        EXPECT_FALSE(partial.ReadDirectoryFromFirstBlock());
        EXPECT_EQ("", partial.GetErrorText());

        // The same bytes, but with false errors are no longer ignored, so the failure is recorded.
        EXPECT_FALSE(partial.ReadDirectory(directory.data(), int(cut), false));
        EXPECT_EQ("Invalid Orvex Web File (Can't read Directory).", partial.GetErrorText());

        // The whole body is here and the directory is still cut: final.
        UncompressedFileStream complete;
        complete.SetTotalSize(int(cut));
        complete.FeedData(directory.data(), int(cut));
        EXPECT_FALSE(complete.ReadDirectoryFromFirstBlock());
        EXPECT_EQ("Invalid Orvex Web File (Can't read Directory).", complete.GetErrorText());
    }
}

TEST_F(DirectoryFixture, EntriesBeyondTheBodyAreRefusedEvenWhenIgnoringErrors)
{
    // With a total of 100, the first entry ends at 101. The second wraps in 32 bits: 0xFFFFFFF0 +
    // 0x20 gives 0x10, which would look valid. The third ends at 0x80000009, negative as a signed
    // int. The range check has to survive both kinds of overflow.
    for (const auto& entry :
         {std::make_tuple(std::string("past"), 100u, 1u), std::make_tuple(std::string("overflow"), 0xFFFFFFF0u, 0x20u),
          std::make_tuple(std::string("huge"), 10u, 0x7FFFFFFFu)})
    {
        const Bytes directory = BuildDirectory({entry});
        UncompressedFileStream bad;
        bad.SetTotalSize(100);
        bad.FeedData(directory.data(), int(directory.size()));
        // More bytes could still come here, but none could make such an entry valid, so the error
        // stands at once.
        EXPECT_FALSE(bad.ReadDirectoryFromFirstBlock()) << std::get<0>(entry);
        EXPECT_EQ("Invalid Orvex Web File (Can't read Directory).", bad.GetErrorText());
        EXPECT_TRUE(bad.GetFiles().empty());
    }
}

TEST_F(DirectoryFixture, HugeFileCountOnlyRunsIntoTheEnd)
{
    // The count claims over four billion files with only 196 zero bytes behind it. Reading must
    // stop at the end of the data and not trust the count.
    Bytes directory;
    AppendU32(directory, 0xFFFFFFFF);
    directory.resize(200, 0);
    Store(directory, 200);
    EXPECT_FALSE(stream.ReadDirectoryFromFirstBlock());
    EXPECT_EQ("Invalid Orvex Web File (Can't read Directory).", stream.GetErrorText());
}

TEST_F(DirectoryFixture, NoBlocksYetReadsNothing)
{
    stream.SetTotalSize(1000);
    // With no byte fed there is no first block, and that counts as success with nothing listed
    // rather than as a broken directory.
    EXPECT_TRUE(stream.ReadDirectoryFromFirstBlock());
    EXPECT_EQ("", stream.GetErrorText());
}
