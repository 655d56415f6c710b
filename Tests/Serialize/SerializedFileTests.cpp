/*
 * Builds serialized files byte by byte, opens them through SerializedFile and checks the result,
 * the log entries and the objects read back. A RawFile describes a file and Build turns it into
 * bytes; OpenedFile lays those bytes out as memory blocks and opens them, and ReadTestObject then
 * pulls single objects out. Two tables of cases drive the parameterized tests, one for files that
 * must fail and one for files that must open, and most of them start from TwoObjectFile and alter
 * one thing. The remaining tests each cover one behaviour, two of them through a file on disk.
 * Objects that are read belong to the test, which destroys them.
 */
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Tests/Serialize/SerializeTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

namespace
{
const char kCorrupted[] = "because it is corrupted.";
const char kBuildTarget[] = "The file can not be loaded because it was created for another build target";
const char kInvalidVersion[] = "Invalid serialized file version.";
const char kTypeTrees[] = "Serialized file contains typetree's but the target can't use them. Will ignore typetrees.";

// One row of the object table. The tests fill it by position, as in RawEntry{4, 0, 0,
// kTestClassAbstract}, so the order of the fields matters.
struct RawEntry
{
    UInt64 localID = 0;
    SInt32 byteStart = 0; // relative to the data region
    SInt32 byteSize = 0;
    SInt16 classID = kTestClassSerializable;
    SInt16 destroyed = 0;
};

// Builds serialized files of any version and endianness byte by byte, so that
// tests can describe damaged and unusual files.
struct RawFile
{
    // Build uses the metadata-first layout for exactly 9 and the metadata-last layout for every
    // other value.
    UInt32 version = 9;
    // Applies to the metadata only: 1 reverses each number there. The header fields are big-endian
    // whatever this says, and the object data is copied as it stands.
    UInt8 endianness = 0;
    std::string engineVersion = kOrvexReleaseString;
    SInt32 targetPlatform = kSerializedFileTargetPlatform;
    SInt32 typeTrees = 0;
    // Nonzero widens each local ID from 4 to 8 bytes. The flag itself is stored from version 7 on,
    // so keep it zero below that or the table will not match what the file declares.
    SInt32 bigIDs = 0;
    std::vector<RawEntry> entries;
    std::vector<ExternalFileReference> externals;
    std::vector<UInt8> data;
    // When set, this count is written in place of the true one while the real entries still
    // follow, so a file can lie about its table.
    std::optional<SInt32> objectCount;
    std::optional<SInt32> externalCount;

    // Copies the value in host order and reverses it for endianness 1. On a little-endian host the
    // SInt32 0x102 gives 02 01 00 00, or 00 00 01 02 when reversed. Any other endianness value is
    // written unreversed.
    template <class T> void Put(std::vector<UInt8>& out, T value) const
    {
        UInt8 bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if (endianness == 1)
            std::reverse(bytes, bytes + sizeof(T));
        out.insert(out.end(), bytes, bytes + sizeof(T));
    }
    // Strings carry no length, only a closing zero, so an empty string still takes one byte.
    static void PutString(std::vector<UInt8>& out, const std::string& text)
    {
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }
    // Overwrites four bytes in place, so offset + 4 must not exceed the size of out.
    static void PutBigEndian(std::vector<UInt8>& out, std::size_t offset, UInt32 value)
    {
        out[offset] = UInt8(value >> 24);
        out[offset + 1] = UInt8(value >> 16);
        out[offset + 2] = UInt8(value >> 8);
        out[offset + 3] = UInt8(value);
    }

    // The version decides which fields exist, and a reader finds each one only by having read
    // those before it. A field added or moved here shifts everything behind it.
    std::vector<UInt8> Metadata() const
    {
        std::vector<UInt8> meta;
        if (version >= 7)
            PutString(meta, engineVersion);
        if (version >= 8)
            Put<SInt32>(meta, targetPlatform);
        Put<SInt32>(meta, typeTrees);
        if (version >= 7)
            Put<SInt32>(meta, bigIDs);
        // value_or lets a test's false count win over the real size.
        Put<SInt32>(meta, objectCount.value_or(SInt32(entries.size())));
        for (const RawEntry& entry : entries)
        {
            if (bigIDs != 0)
                Put<UInt64>(meta, entry.localID);
            else
                Put<UInt32>(meta, UInt32(entry.localID));
            // Version 9 stores the start relative to the data region. Older versions store it from
            // the start of the file, where the data directly follows the 20-byte header, so a
            // start of 16 becomes 36.
            Put<SInt32>(meta, version == 9 ? entry.byteStart : entry.byteStart + 20);
            Put<SInt32>(meta, entry.byteSize);
            // The class ID is stored twice, as 32 and as 16 bits. With a 4-byte local ID an entry
            // takes 4 + 4 + 4 + 4 + 2 + 2 = 20 bytes, with an 8-byte one 24.
            Put<SInt32>(meta, entry.classID);
            Put<SInt16>(meta, entry.classID);
            Put<SInt16>(meta, entry.destroyed);
        }
        Put<SInt32>(meta, externalCount.value_or(SInt32(externals.size())));
        for (const ExternalFileReference& reference : externals)
        {
            if (version >= 6)
                PutString(meta, reference.assetPath);
            if (version >= 5)
            {
                for (UInt32 word : reference.guid.data)
                    Put<UInt32>(meta, word);
                Put<SInt32>(meta, reference.type);
            }
            PutString(meta, reference.pathName);
        }
        // From version 5 on, one more string closes the metadata; here it is a single zero byte.
        if (version >= 5)
            PutString(meta, "");
        return meta;
    }

    std::vector<UInt8> Build() const
    {
        const std::vector<UInt8> meta = Metadata();
        // Header, then (version 9) metadata, padding and data, or (older
        // versions) data, the endianness byte and the metadata.
        std::vector<UInt8> file(20, 0);
        // The old size is taken before the resize, as it is where the new bytes go. The copy is
        // skipped for a count of zero because data() of an empty vector may be null, which memcpy
        // does not allow.
        auto append = [&file](const UInt8* bytes, std::size_t count)
        {
            const std::size_t at = file.size();
            file.resize(at + count);
            if (count != 0)
                std::memcpy(file.data() + at, bytes, count);
        };
        if (version == 9)
        {
            append(meta.data(), meta.size());
            // Rounds up to a multiple of 16, so 101 bytes become 112. The data offset must be
            // taken after this and before the data is appended.
            file.resize((file.size() + 15) / 16 * 16, 0);
            const UInt32 dataOffset = UInt32(file.size());
            append(data.data(), data.size());
            PutBigEndian(file, 0, UInt32(meta.size()));
            PutBigEndian(file, 12, dataOffset);
            // Bytes 17 to 19 of the header stay zero.
            file[16] = endianness;
        }
        else
        {
            append(data.data(), data.size());
            append(&endianness, 1);
            append(meta.data(), meta.size());
            // The size includes the endianness byte, so the file size minus this value is the
            // position of that byte, where the metadata block begins.
            PutBigEndian(file, 0, UInt32(meta.size() + 1));
        }
        // The total size is known only after all parts are appended, so this comes last in both
        // layouts.
        PutBigEndian(file, 4, UInt32(file.size()));
        PutBigEndian(file, 8, version);
        return file;
    }
};

// Object data of a SerializeTestObject with the given fields.
std::vector<UInt8> TestObjectData(SInt32 value, const std::string& text)
{
    // The object exists only to be written out. Its bytes are in host order, since the RawFile
    // that will hold them plays no part here.
    SerializeTestObject* object = static_cast<SerializeTestObject*>(ProduceTestObject(kTestClassSerializable, 0));
    object->m_Value = value;
    object->m_Text = text;
    const std::vector<UInt8> bytes = WriteValue(*object, kReadWriteFromSerializedFile);
    DestroySingleObject(object);
    return bytes;
}

// A valid file with objects 1 and 2.
RawFile TwoObjectFile()
{
    RawFile file;
    const std::vector<UInt8> first = TestObjectData(11, "first");
    const std::vector<UInt8> second = TestObjectData(22, "second");
    file.data = first;
    // Pads the first object so that the second starts at a multiple of 8: 29 bytes would become
    // 32. The first entry keeps the unpadded size.
    file.data.resize((file.data.size() + 7) / 8 * 8, 0);
    file.entries.push_back(RawEntry{1, 0, SInt32(first.size())});
    // The start is the data size after padding and before the second object is added. The data
    // then ends exactly where object 2 ends, which the cases with one byte too many rely on.
    file.entries.push_back(RawEntry{2, SInt32(file.data.size()), SInt32(second.size())});
    file.data.insert(file.data.end(), second.begin(), second.end());
    return file;
}

// The bytes of a file as web-stream memory blocks, placed at a base offset.
class MemoryBlocks
{
public:
    // Fills the bytes before the base offset with 0xCD, so a reader that ignored the offset would
    // meet filler in place of the header. The storage is rounded up to whole blocks, while
    // GetLength gives the unrounded size with the base offset included.
    MemoryBlocks(const std::vector<UInt8>& file, std::size_t baseOffset)
    {
        m_Bytes.assign(baseOffset, 0xCD);
        m_Bytes.insert(m_Bytes.end(), file.begin(), file.end());
        const std::size_t blockSize = kSerializedFileMemoryBlockSize;
        m_Storage.resize((m_Bytes.size() + blockSize - 1) / blockSize * blockSize);
        std::memcpy(m_Storage.data(), m_Bytes.data(), m_Bytes.size());
        // The block pointers lead into m_Storage, so it must not be resized after this loop.
        for (std::size_t offset = 0; offset < m_Storage.size(); offset += blockSize)
            m_Blocks.push_back(m_Storage.data() + offset);
    }
    unsigned char** GetBlocks() { return m_Blocks.data(); }
    std::size_t GetLength() const { return m_Bytes.size(); }

private:
    std::vector<UInt8> m_Bytes;
    std::vector<UInt8> m_Storage;
    std::vector<unsigned char*> m_Blocks;
};

// The blocks are allocated whether or not the file opens, and the caller must delete them once the
// file is no longer read.
bool OpenFromMemory(SerializedFile& file, const std::vector<UInt8>& bytes, MemoryBlocks*& blocks, int options = 0,
                    std::size_t baseOffset = 0)
{
    blocks = new MemoryBlocks(bytes, baseOffset);
    return file.InitializeMemoryBlocks("ignored", blocks->GetBlocks(), blocks->GetLength(), baseOffset, options);
}

// An opened file together with the memory it reads.
struct OpenedFile
{
    SerializedFile file;
    MemoryBlocks* blocks = nullptr;
    bool opened = false;
    OpenedFile(const std::vector<UInt8>& bytes, int options = 0, std::size_t baseOffset = 0)
    {
        // The result is kept instead of asserted, because the damaged cases expect it to be false.
        opened = OpenFromMemory(file, bytes, blocks, options, baseOffset);
    }
    ~OpenedFile() { delete blocks; }
};

// Makes a new object from the entry and returns null if none was made. The cast is unchecked, so
// use this only for entries of kTestClassSerializable or for ones expected to give null. The
// caller destroys the object.
SerializeTestObject* ReadTestObject(SerializedFile& file, SInt32 localID, InstanceID instanceID)
{
    Object* object = nullptr;
    bool changed = true;
    file.ReadObject(localID, instanceID, kCreateObjectDefault, true, nullptr, &changed, object);
    return static_cast<SerializeTestObject*>(object);
}

// Files that do not open, with the messages they give (none for header
// problems).
struct DamagedCase
{
    const char* name;
    // Runs in the test body and not while the table is initialised, since building a file produces
    // engine objects.
    std::function<std::vector<UInt8>()> build;
    // Substrings each found in exactly one log entry.
    std::vector<const char*> messages;
    // Counted apart from the substrings because several of them may sit in one entry:
    // WrongTargetPlatform looks for three in two entries.
    std::size_t logEntries;
};

// Patches a finished file, so the value replaces what Build worked out. The offsets are 0 for the
// metadata size, 4 for the file size, 8 for the version and 12 for the data offset.
std::vector<UInt8> WithHeaderField(std::vector<UInt8> bytes, std::size_t offset, UInt32 value)
{
    RawFile::PutBigEndian(bytes, offset, value);
    return bytes;
}

// The cases without messages break a header field or the endianness byte. The later ones get past
// the header and fail on the metadata, which is logged. NineteenBytes is one byte short of a
// header.
const DamagedCase kDamagedCases[] = {
    {"NineteenBytes", [] { return std::vector<UInt8>(19, 0); }, {}, 0},
    {"VersionOne", [] { return WithHeaderField(TwoObjectFile().Build(), 8, 1); }, {}, 0},
    {"VersionTen", [] { return WithHeaderField(TwoObjectFile().Build(), 8, 10); }, {}, 0},
    {"VersionMax", [] { return WithHeaderField(TwoObjectFile().Build(), 8, 0xFFFFFFFF); }, {}, 0},
    {"MetadataSizeAllOnes", [] { return WithHeaderField(TwoObjectFile().Build(), 0, 0xFFFFFFFF); }, {}, 0},
    {"FileSizePastTheSource",
     []
     {
         std::vector<UInt8> bytes = TwoObjectFile().Build();
         return WithHeaderField(bytes, 4, UInt32(bytes.size() + 1));
     },
     {},
     0},
    {"DataOffsetPastFileSize",
     []
     {
         // The file grows by 64 bytes but its header keeps the old size. An offset of that size
         // plus one is then inside the real bytes, so only a comparison with the size in the
         // header can reject it.
         std::vector<UInt8> bytes = TwoObjectFile().Build();
         bytes.resize(bytes.size() + 64, 0);
         const UInt32 fileSize = UInt32(bytes.size() - 64);
         return WithHeaderField(bytes, 12, fileSize + 1);
     },
     {},
     0},
    {"Version9MetadataPastTheFile",
     []
     {
         // The metadata starts behind the 20-byte header, so a size equal to the whole file runs
         // 20 bytes past its end.
         std::vector<UInt8> bytes = TwoObjectFile().Build();
         return WithHeaderField(bytes, 0, UInt32(bytes.size()));
     },
     {},
     0},
    {"Version8MetadataSizeZero",
     []
     {
         // Zero cannot be right here, as the size counts at least the endianness byte.
         RawFile file = TwoObjectFile();
         file.version = 8;
         return WithHeaderField(file.Build(), 0, 0);
     },
     {},
     0},
    {"Version8MetadataPastFileSize",
     []
     {
         RawFile file = TwoObjectFile();
         file.version = 8;
         // Counted back from the end of the file, this size would put the metadata one byte before
         // its start.
         std::vector<UInt8> bytes = file.Build();
         return WithHeaderField(bytes, 0, UInt32(bytes.size() + 1));
     },
     {},
     0},
    {"EndiannessTwo",
     []
     {
         RawFile file = TwoObjectFile();
         file.endianness = 2;
         return file.Build();
     },
     {},
     0},
    {"WrongTargetPlatform",
     []
     {
         RawFile file = TwoObjectFile();
         file.targetPlatform = 13;
         return file.Build();
     },
     {kBuildTarget, "File's Build target is: 13\n", kCorrupted},
     2},
    {"ObjectCountTooLarge",
     []
     {
         // At 20 bytes an entry this count would need about 43 GB of table, while two entries
         // follow.
         RawFile file = TwoObjectFile();
         file.objectCount = 0x7FFFFFFF;
         return file.Build();
     },
     {kCorrupted},
     1},
    {"NegativeObjectCount",
     []
     {
         RawFile file = TwoObjectFile();
         file.objectCount = -1;
         return file.Build();
     },
     {kCorrupted},
     1},
    {"ExternalCountTooLarge",
     []
     {
         // No external is written, so only the single byte of the closing string follows this
         // count.
         RawFile file = TwoObjectFile();
         file.externalCount = 100000000;
         return file.Build();
     },
     {kCorrupted},
     1},
    {"MetadataCutShort",
     []
     {
         // The metadata ends inside the object table.
         RawFile file = TwoObjectFile();
         // The last 30 bytes are the external count and closing string (5), the whole second entry
         // (20) and 5 bytes of the first, so the table breaks off inside its first entry.
         const std::size_t fullSize = file.Metadata().size();
         return WithHeaderField(file.Build(), 0, UInt32(fullSize - 30));
     },
     {kCorrupted},
     1},
    {"ObjectEndsOneBytePastTheData",
     []
     {
         RawFile file = TwoObjectFile();
         // Start plus size comes to the data size plus one. In version 9 the data is the last
         // part, so this is also one byte past the file.
         file.entries[1].byteSize = SInt32(file.data.size()) - file.entries[1].byteStart + 1;
         return file.Build();
     },
     {kCorrupted},
     1},
    {"Version8ObjectIntoTheMetadata",
     []
     {
         RawFile file = TwoObjectFile();
         file.version = 8;
         // The extra byte is still inside the file but is the endianness byte, so the limit for
         // object data in this layout is the start of the metadata and not the end of the file.
         file.entries[1].byteSize += 1;
         return file.Build();
     },
     {kCorrupted},
     1},
    {"NegativeByteSize",
     []
     {
         RawFile file = TwoObjectFile();
         file.entries[0].byteSize = -4;
         return file.Build();
     },
     {kCorrupted},
     1},
    {"ByteRangeOverflows",
     []
     {
         RawFile file = TwoObjectFile();
         // The sum is 0x800000F0, which does not fit a signed 32-bit integer. Wrapped, it would be
         // negative and would slip under a plain upper limit.
         file.entries[0].byteStart = 0x7FFFFFF0;
         file.entries[0].byteSize = 0x100;
         return file.Build();
     },
     {kCorrupted},
     1},
    {"WrongEngineVersion",
     []
     {
         RawFile file = TwoObjectFile();
         file.engineVersion = "0.9.1f3";
         return file.Build();
     },
     {kInvalidVersion, "Actual version: 0.9.1f3.", kCorrupted},
     2},
    {"OldVersionWithoutEngineVersion",
     []
     {
         RawFile file = TwoObjectFile();
         // Version 6 metadata has no engine version string. The same file opens with
         // kOptionBuiltinResources, as OldVersionWithBuiltinOption shows.
         file.version = 6;
         return file.Build();
     },
     {kInvalidVersion, kCorrupted},
     2},
};

class DamagedFileTest : public testing::TestWithParam<DamagedCase>
{
};

TEST_P(DamagedFileTest, FailsWithTheGivenMessagesOnly)
{
    // Built before the recorder exists, so that only entries logged while opening are counted.
    const std::vector<UInt8> bytes = GetParam().build();
    LogRecorder log;
    OpenedFile opened(bytes);
    EXPECT_FALSE(opened.opened);
    EXPECT_EQ(log.GetMessages().size(), GetParam().logEntries) << testing::PrintToString(log.GetMessages());
    for (const char* message : GetParam().messages)
        EXPECT_EQ(log.Count(message), 1) << message;
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Files, DamagedFileTest, testing::ValuesIn(kDamagedCases),
                         [](const testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

// Files that open; each check runs on the opened file.
struct AcceptedCase
{
    const char* name;
    // Gives the description instead of the bytes, so the test can compare the opened file with its
    // entries and externals.
    std::function<RawFile()> build;
    int options;
    // The number of substrings is also the expected number of log entries, so list exactly one for
    // each entry.
    std::vector<const char*> messages;
};

const AcceptedCase kAcceptedCases[] = {
    {"Current", [] { return TwoObjectFile(); }, 0, {}},
    {"VersionWithRevisionLine",
     []
     {
         RawFile file = TwoObjectFile();
         // Differs from the engine version as WrongEngineVersion does, but has a second line, and
         // is accepted.
         file.engineVersion = "anything at all\n1";
         return file;
     },
     0,
     {}},
    {"EmptyTableWithAnyVersion",
     []
     {
         RawFile file;
         // With no objects in the table a foreign engine version does not stop the file from
         // opening.
         file.engineVersion = "9.9.9";
         return file;
     },
     0,
     {}},
    {"OldVersionWithBuiltinOption",
     []
     {
         RawFile file = TwoObjectFile();
         file.version = 6;
         return file;
     },
     SerializedFile::kOptionBuiltinResources,
     {}},
    {"Version0EndOfFileMetadata",
     []
     {
         RawFile file = TwoObjectFile();
         // The oldest layout: no engine version, platform, big ID flag, asset paths, GUIDs or
         // closing string.
         file.version = 0;
         return file;
     },
     SerializedFile::kOptionBuiltinResources,
     {}},
    {"Version8",
     []
     {
         RawFile file = TwoObjectFile();
         file.version = 8;
         return file;
     },
     0,
     {}},
    {"TypeTreesAreIgnoredAndSkipTheVersionCheck",
     []
     {
         RawFile file = TwoObjectFile();
         // Sets only the flag; no type tree is written behind it. The wrong engine version passes
         // along with it, and the one log entry is the type tree message.
         file.typeTrees = 1;
         file.engineVersion = "wrong";
         return file;
     },
     0,
     {kTypeTrees}},
    {"DataOffsetEqualToFileSize",
     []
     {
         // Without data, the data offset is the padded end of the metadata and so equals the file
         // size. One more would be DataOffsetPastFileSize.
         RawFile file;
         file.externals.resize(1);
         file.externals[0].pathName = "library/orvex default resources";
         return file;
     },
     0,
     {}},
};

class AcceptedFileTest : public testing::TestWithParam<AcceptedCase>
{
};

TEST_P(AcceptedFileTest, OpensAndReadsItsObjects)
{
    const RawFile raw = GetParam().build();
    LogRecorder log;
    OpenedFile opened(raw.Build(), GetParam().options);
    ASSERT_TRUE(opened.opened);
    EXPECT_EQ(log.GetMessages().size(), GetParam().messages.size()) << testing::PrintToString(log.GetMessages());
    for (const char* message : GetParam().messages)
        EXPECT_EQ(log.Count(message), 1) << message;
    EXPECT_EQ(opened.file.GetExternalRefs().size(), raw.externals.size());
    for (const RawEntry& entry : raw.entries)
    {
        SerializeTestObject* object = ReadTestObject(opened.file, SInt32(entry.localID), 0);
        ASSERT_NE(object, nullptr);
        // Ties the values to the local IDs of TwoObjectFile, so a case with entries must keep IDs
        // 1 and 2 and their data.
        EXPECT_EQ(object->m_Value, entry.localID == 1 ? 11 : 22);
        DestroySingleObject(object);
    }
    // Checked a second time to show that reading the objects logged nothing further.
    EXPECT_EQ(log.GetMessages().size(), GetParam().messages.size()) << testing::PrintToString(log.GetMessages());
}

INSTANTIATE_TEST_SUITE_P(Files, AcceptedFileTest, testing::ValuesIn(kAcceptedCases),
                         [](const testing::TestParamInfo<AcceptedCase>& info) { return info.param.name; });

TEST(SerializedFile, WriterOutputRoundTripsFromDiskWithReferences)
{
    // Must be alive during the reads below, which turn file references into InstanceIDs through
    // it.
    TestIdentifierMapper mapper;
    SerializeTestObject* first = static_cast<SerializeTestObject*>(ProduceTestObject(kTestClassSerializable, 0));
    SerializeTestObject* second = static_cast<SerializeTestObject*>(ProduceTestObject(kTestClassSerializable, 0));
    first->m_Value = 7;
    first->m_Text = "first object";
    first->m_Samples.push_back(0.5F);
    PPtr<Object> toSecond;
    toSecond.SetInstanceID(second->GetInstanceID());
    PPtr<Object> toElsewhere;
    toElsewhere.SetInstanceID(-7000);
    // Covers the three kinds of reference: to an object in the same file, to one in another file,
    // and to nothing.
    first->m_References = {toSecond, toElsewhere, PPtr<Object>()};
    second->m_Value = -3;

    SerializedFileWriter writer;
    // File index 0 stands for the file itself and 1 for the first external, which is added below.
    writer.MapInstanceID(second->GetInstanceID(), 0, 20);
    writer.MapInstanceID(-7000, 1, 99);
    // Added out of order; the file lists them by ascending local ID.
    writer.AddObject(20, *second);
    writer.AddObject(10, *first);
    ExternalFileReference external;
    external.pathName = "sharedassets0.assets";
    external.guid.data[2] = 0x1234;
    external.type = 2;
    writer.AddExternal(external);
    const std::string path = MakeTemporaryFolder("serialize-test") + "/WriterRoundTrip.assets";
    ASSERT_TRUE(writer.WriteToFile(path));

    ResourceImage* images[3] = {nullptr, nullptr, nullptr};
    SerializedFile file;
    ASSERT_TRUE(file.InitializeRead(path, images, kSerializedFileCacheBlockSize, 2, 0));
    EXPECT_FALSE(file.IsBigEndian());
    EXPECT_EQ(file.GetTargetPlatform(), 9);
    EXPECT_EQ(file.GetOptions(), 0x100);
    ASSERT_EQ(file.GetObjectTable().size(), 2u);
    // Object 10 comes first although it was added second.
    EXPECT_EQ(file.GetObjectTable()[0].localIdentifierInFile, 10);
    EXPECT_EQ(file.GetHighestLocalID(), 20);
    EXPECT_EQ(file.GetClassIDOf(20), kTestClassSerializable);
    ASSERT_EQ(file.GetExternalRefs().size(), 1u);
    EXPECT_EQ(file.GetExternalRefs()[0].pathName, "sharedassets0.assets");
    EXPECT_EQ(file.GetExternalRefs()[0].guid, external.guid);
    EXPECT_EQ(file.GetExternalRefs()[0].type, 2);

    // Reading maps (0, 20) and (1, 99) back through the mapper.
    mapper.Map(-20, 0, 20);
    // These InstanceIDs differ from the ones used in writing, so the expected -20 and -99 can only
    // come from the mapper.
    mapper.Map(-99, 1, 99);
    SerializeTestObject* read = ReadTestObject(file, 10, 1000);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetInstanceID(), 1000);
    EXPECT_TRUE(read->IsPersistent());
    EXPECT_EQ(read->m_Value, 7);
    EXPECT_EQ(read->m_Text, "first object");
    ASSERT_EQ(read->m_Samples.size(), 1u);
    ASSERT_EQ(read->m_References.size(), 3u);
    EXPECT_EQ(read->m_References[0].GetInstanceID(), -20);
    EXPECT_EQ(read->m_References[1].GetInstanceID(), -99);
    EXPECT_EQ(read->m_References[2].GetInstanceID(), 0);

    // Reading into an existing object fills it in place.
    Object* target = second;
    // Here target already holds an object and the flag that ReadTestObject sets is false. The
    // pointer must come back unchanged, with no new object in its place.
    file.ReadObject(20, 0, kCreateObjectDefault, false, nullptr, nullptr, target);
    EXPECT_EQ(target, second);
    EXPECT_EQ(second->m_Value, -3);

    DestroySingleObject(read);
    DestroySingleObject(first);
    DestroySingleObject(second);
    std::remove(path.c_str());
}

TEST(SerializedFile, MemoryBlocksAtABaseOffsetReadLikeAFile)
{
    const std::vector<UInt8> bytes = TwoObjectFile().Build();
    // The 32 filler bytes shift the whole file, so each position in it has to be taken relative to
    // the base offset.
    OpenedFile opened(bytes, 0, 32);
    ASSERT_TRUE(opened.opened);
    EXPECT_TRUE(opened.file.IsMemoryStream());
    // The path given to InitializeMemoryBlocks is not kept; the reader of a memory stream reports
    // this fixed name.
    EXPECT_EQ(opened.file.GetCacheReader()->GetPathName(), "none");
    SerializeTestObject* object = ReadTestObject(opened.file, 2, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_Text, "second");
    DestroySingleObject(object);
}

TEST(SerializedFile, CorruptionMessageNamesTheFile)
{
    RawFile raw = TwoObjectFile();
    // Two entries exist, so the table runs out long before 1000.
    raw.objectCount = 1000;
    const std::vector<UInt8> bytes = raw.Build();
    const std::string path = MakeTemporaryFolder("serialize-test") + "/Corrupted.assets";
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));
    LogRecorder log;
    SerializedFile file;
    EXPECT_FALSE(file.InitializeRead(path, nullptr, kSerializedFileCacheBlockSize, 2, 0));
    EXPECT_EQ(log.Count("Failed to read file '" + path + "' because it is corrupted."), 1);
    std::remove(path.c_str());
}

TEST(SerializedFile, BigEndianFileOpensAndProducesObjectsWithoutData)
{
    RawFile raw = TwoObjectFile();
    // Reverses the metadata numbers but leaves the object data in host order. The table therefore
    // reads correctly, while the object is made with default fields: m_Value is 0 and not the
    // stored 11, and nothing is logged.
    raw.endianness = 1;
    LogRecorder log;
    OpenedFile opened(raw.Build());
    ASSERT_TRUE(opened.opened);
    EXPECT_TRUE(opened.file.IsBigEndian());
    ASSERT_EQ(opened.file.GetObjectTable().size(), 2u);
    EXPECT_EQ(opened.file.GetObjectTable()[1].localIdentifierInFile, 2);
    SerializeTestObject* object = ReadTestObject(opened.file, 1, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_Value, 0);
    EXPECT_TRUE(object->m_Text.empty());
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_TRUE(log.GetMessages().empty()) << testing::PrintToString(log.GetMessages());
    DestroySingleObject(object);
}

TEST(SerializedFile, BigLocalIDKeepsItsLow32Bits)
{
    RawFile raw = TwoObjectFile();
    raw.bigIDs = 1;
    // Bit 32 is set on top of 5, so cutting the ID to 32 bits leaves 5. The second ID becomes 6 in
    // the same way, which keeps the table sorted.
    raw.entries[0].localID = (UInt64(1) << 32) | 5;
    raw.entries[1].localID = (UInt64(1) << 32) | 6;
    OpenedFile opened(raw.Build());
    ASSERT_TRUE(opened.opened);
    EXPECT_EQ(opened.file.GetObjectTable()[0].localIdentifierInFile, 5);
    SerializeTestObject* object = ReadTestObject(opened.file, 6, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_Value, 22);
    DestroySingleObject(object);
}

TEST(SerializedFile, UnsortedTableIsNotDetectedAndLookupsStayInRange)
{
    RawFile raw = TwoObjectFile();
    // The third entry reuses the byte range of the first; only the IDs matter in this test.
    raw.entries.push_back(raw.entries[0]);
    raw.entries[0].localID = 50;
    raw.entries[1].localID = 3;
    raw.entries[2].localID = 90;
    OpenedFile opened(raw.Build());
    ASSERT_TRUE(opened.opened);
    // Binary search over [50, 3, 90]: 3 and 90 are found, 50 is missed.
    EXPECT_TRUE(opened.file.IsObjectAvailable(3));
    EXPECT_TRUE(opened.file.IsObjectAvailable(90));
    // The search starts at the middle entry 3, goes right because 50 is larger, meets 90 and ends,
    // so index 0 is never looked at.
    EXPECT_FALSE(opened.file.IsObjectAvailable(50));
    // Tries the gaps around each entry and both ends of the range, where a search over unsorted
    // IDs could step outside the table.
    for (SInt32 localID : {-1, 0, 2, 4, 49, 51, 89, 91, 0x7FFFFFFF})
        EXPECT_FALSE(opened.file.IsObjectAvailable(localID)) << localID;
    EXPECT_EQ(opened.file.GetHighestLocalID(), 90);
}

TEST(SerializedFile, DestroyedEntriesAreNeitherListedNorRead)
{
    RawFile raw = TwoObjectFile();
    raw.entries[0].destroyed = 1;
    // Not marked destroyed, yet missing from the live list below because its class is abstract.
    raw.entries.push_back(RawEntry{4, 0, 0, kTestClassAbstract});
    OpenedFile opened(raw.Build());
    ASSERT_TRUE(opened.opened);
    std::vector<SInt32> live;
    opened.file.ListLiveLocalIDs(live);
    EXPECT_EQ(live, std::vector<SInt32>{2});
    EXPECT_FALSE(opened.file.IsObjectAvailable(1));
    EXPECT_EQ(ReadTestObject(opened.file, 1, 0), nullptr);
    EXPECT_EQ(ReadTestObject(opened.file, 77, 0), nullptr);

    EXPECT_FALSE(opened.file.HasChanged());
    EXPECT_TRUE(opened.file.MarkObjectDestroyed(2));
    // False means that there was no entry 3, but the call still adds one, marked destroyed and
    // with size 0, at its sorted place between 2 and 4.
    EXPECT_FALSE(opened.file.MarkObjectDestroyed(3));
    EXPECT_TRUE(opened.file.HasChanged());
    const SerializedFile::ObjectTable& table = opened.file.GetObjectTable();
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[2].localIdentifierInFile, 3);
    EXPECT_EQ(table[2].isDestroyed, 1);
    EXPECT_EQ(table[2].byteSize, 0);
    // The vector still holds 2 from the first call, so an empty result also shows that the list is
    // cleared before it is filled.
    opened.file.ListLiveLocalIDs(live);
    EXPECT_TRUE(live.empty());
}

TEST(SerializedFile, ClassWithoutFactoryIsReportedAndNothingIsMade)
{
    RawFile raw = TwoObjectFile();
    raw.entries[0].classID = kTestClassAbstract;
    // Not one of the test class IDs, while 211 is the ID of the abstract test class. Both end the
    // same way: a log entry and no object.
    raw.entries[1].classID = 200;
    OpenedFile opened(raw.Build());
    ASSERT_TRUE(opened.opened);
    LogRecorder log;
    EXPECT_EQ(ReadTestObject(opened.file, 1, 0), nullptr);
    EXPECT_EQ(ReadTestObject(opened.file, 2, 0), nullptr);
    EXPECT_EQ(log.Count("Could not produce class with ID 211"), 1);
    EXPECT_EQ(log.Count("Could not produce class with ID 200"), 1);
}

TEST(SerializedFile, ByteCountMismatchIsReportedOnceAndTheObjectKept)
{
    SerializeTestObject* source = static_cast<SerializeTestObject*>(ProduceTestObject(kTestClassSerializable, 0));
    source->m_Value = 5;
    // Four bytes are stored that the reading routine does not consume, which gives the difference
    // in the expected message.
    source->m_TrailingBytes = 4;
    const std::vector<UInt8> data = WriteValue(*source, kReadWriteFromSerializedFile);
    DestroySingleObject(source);
    RawFile raw;
    raw.data = data;
    raw.entries.push_back(RawEntry{1, 0, SInt32(data.size())});
    // A script behaviour whose stored bytes its routine never reads.
    raw.entries.push_back(RawEntry{2, 0, 4, kTestClassScriptBehaviour});
    OpenedFile opened(raw.Build());
    ASSERT_TRUE(opened.opened);

    LogRecorder log;
    SerializeTestObject* object = ReadTestObject(opened.file, 1, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_Value, 5);
    const std::string expected = "Mismatched serialization in the builtin class 'SerializeTestObject'. (Read " +
                                 std::to_string(data.size() - 4) + " bytes but expected " +
                                 std::to_string(data.size()) + " bytes)";
    EXPECT_EQ(log.Count(expected), 1) << testing::PrintToString(log.GetMessages());
    EXPECT_EQ(log.GetMessages().size(), 1u);
    DestroySingleObject(object);

    Object* script = nullptr;
    // Called directly because ReadTestObject would cast the result to SerializeTestObject. The
    // entry covers the first 4 bytes of object 1's data, none of which are read.
    opened.file.ReadObject(2, 0, kCreateObjectDefault, true, nullptr, nullptr, script);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(log.Count("A script behaviour has a different serialization layout when loading. (Read 0 bytes but "
                        "expected 4 bytes)\nDid you #ifdef ORVEX_EDITOR a section of your serialized properties in "
                        "any of your scripts?"),
              1);
    DestroySingleObject(script);
}

TEST(SerializedFile, HostileArrayCountInsideAnObjectReadsEmpty)
{
    // m_Value, m_Text "" then an m_References count of 0x7FFFFFFF, and the
    // object ends.
    std::vector<UInt8> data = {1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    RawFile raw;
    raw.data = data;
    raw.entries.push_back(RawEntry{1, 0, SInt32(data.size())});
    OpenedFile opened(raw.Build());
    ASSERT_TRUE(opened.opened);
    LogRecorder log;
    SerializeTestObject* object = ReadTestObject(opened.file, 1, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_Value, 1);
    EXPECT_TRUE(object->m_References.empty());
    EXPECT_TRUE(object->m_Samples.empty());
    // The count claims over two billion elements. At most three entries show that reading gives up
    // on the array instead of logging for each element.
    EXPECT_GE(log.Count(kOutOfBounds), 1);
    EXPECT_LE(log.Count(kOutOfBounds), 3);
    DestroySingleObject(object);
}

TEST(SerializedFile, BuiltinResourcesObjectsGetEveryHideFlag)
{
    OpenedFile opened(TwoObjectFile().Build(), SerializedFile::kOptionBuiltinResources);
    ASSERT_TRUE(opened.opened);
    SerializeTestObject* object = ReadTestObject(opened.file, 1, 0);
    ASSERT_NE(object, nullptr);
    // 15 is 1 + 2 + 4 + 8, so all four low bits are set.
    EXPECT_EQ(object->GetHideFlags(), 15);
    DestroySingleObject(object);
}
} // namespace
