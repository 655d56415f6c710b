#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamDiskCache.h"
#include "PlatformDependent/CommonWebPlugin/SHA1.h"
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStreamDiskCache.h"
#include "Tests/CommonWebPlugin/CacheTestFixture.h"
#include "Tests/CommonWebPlugin/WebStreamTestData.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>
#include <unistd.h>

namespace
{
const char kCachedURL[] = "http://player:secret@example.com/games/world.bundle?session=9";

const std::vector<TestFile>& CachedFiles()
{
    static const std::vector<TestFile> files = {
        {"mainData", MakeContents(300000, 31)},
        {"sharedassets0.assets", MakeRandomContents(50000, 32)},
        {"empty", ""},
        {"level0", MakeContents(600000, 33)},
    };
    return files;
}

Bytes StreamFile(const char* signature, const Bytes& body)
{
    TestHeader header;
    header.signature = signature;
    header.levelsNeededBeforeReady = 1;
    header.levels = {{0, 1000}, {0, 0xFFFFFFFF}};
    return BuildWebStreamFile(header, body);
}

class DiskCacheStream : public CacheTestFixture, public testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        CacheTestFixture::SetUp();
        ResetCache();
    }

    std::string CachedFolder(int version) const
    {
        const std::string name = std::string("world.bundle") + (version != 0 ? "@" + std::to_string(version) : "");
        return CacheRoot() + "/Shared/" + SHA1HexString(name.data(), name.size());
    }

    // Runs a cached web stream over the whole file; answers its error text.
    std::string RunStream(const Bytes& file, int version, std::string* output = nullptr,
                          const std::vector<size_t>& pieces = {1u << 30})
    {
        WebStreamHandle stream(kCachedURL, version);
        testing::internal::CaptureStdout();
        FeedInPieces(stream.get(), file, pieces);
        stream->WaitForWorker();
        const std::string printed = testing::internal::GetCapturedStdout();
        if (output != nullptr)
            *output = printed;
        const std::string error = stream->GetError();
        EXPECT_EQ(error.empty(), stream->IsReady());
        EXPECT_EQ(error.empty() ? 2 : 0, stream->GetLevelsDone());
        return error;
    }

    // Nothing of a stream may remain in the temporary folder once it is gone.
    void ExpectNoTemporaryFolders() { EXPECT_TRUE(ListFolder(CacheRoot() + "/Temp").empty()); }
};
} // namespace

// The body's files end up as files of their own in the download's cache
// folder, with the folder information file, recorded in the cache.
TEST_P(DiskCacheStream, CommitsEveryFileIntoTheCacheFolder)
{
    const Bytes body = BuildBody(CachedFiles());
    std::string printed;
    ASSERT_EQ("", RunStream(StreamFile(GetParam(), body), 3, &printed, {70001, 5, 131072}));

    const std::string folder = CachedFolder(3);
    for (const TestFile& file : CachedFiles())
        EXPECT_EQ(file.contents, ReadText(folder + "/" + file.name)) << file.name;
    EXPECT_EQ("-1\n" + std::to_string(kNow) + "\n4\nmainData\nsharedassets0.assets\nempty\nlevel0\n",
              ReadText(folder + "/__info"));
    EXPECT_EQ((std::vector<std::string>{"__info", "empty", "level0", "mainData", "sharedassets0.assets"}),
              ListFolder(folder));
    ExpectNoTemporaryFolders();

    // The message names the URL without its credentials.
    EXPECT_EQ("http://example.com/games/world.bundle?session=9 cached to " + folder + "\n", printed);
    EXPECT_EQ(std::string::npos, printed.find("secret"));

    DownloadCache* cache = GetCachingManager().GetCurrentCache();
    EXPECT_EQ((std::vector<std::string>{folder}), cache->GetRecordedFolders());
    const SInt64 fileBytes = SInt64(body.size()) - 4 - (9 + 8) - (21 + 8) - (6 + 8) - (7 + 8);
    EXPECT_EQ(fileBytes + SInt64(ReadText(folder + "/__info").size()), cache->GetUsedBytes());

    // Marked for backups to skip (where the file system keeps user attributes).
    char value = 0;
    const ssize_t length = getxattr((folder + "/level0").c_str(), "user.com.apple.MobileBackup", &value, 1);
    if (length >= 0)
    {
        EXPECT_EQ(1, value);
    }
}

TEST_P(DiskCacheStream, ASecondDownloadReplacesTheFirst)
{
    ASSERT_EQ("", RunStream(StreamFile(GetParam(), BuildBody(CachedFiles())), 0));
    const std::vector<TestFile> second = {{"other", MakeContents(5000, 40)}};
    ASSERT_EQ("", RunStream(StreamFile(GetParam(), BuildBody(second)), 0));
    EXPECT_EQ((std::vector<std::string>{"__info", "other"}), ListFolder(CachedFolder(0)));
    EXPECT_EQ(second[0].contents, ReadText(CachedFolder(0) + "/other"));
    ExpectNoTemporaryFolders();
}

// Entries listed out of body order, one file spanning many blocks: every file
// is written whole, one at a time.
TEST_P(DiskCacheStream, WritesFilesListedOutOfBodyOrder)
{
    const std::string a = MakeRandomContents(400000, 51), b = MakeContents(70000, 52), c = MakeContents(3, 53);
    Bytes directory = BuildDirectory({{"c", 0, 0}, {"a", 0, 0}, {"b", 0, 0}});
    const UInt32 start = UInt32(directory.size());
    directory = BuildDirectory({{"c", UInt32(start + b.size() + a.size()), UInt32(c.size())},
                                {"a", UInt32(start + b.size()), UInt32(a.size())},
                                {"b", start, UInt32(b.size())}});
    Bytes body = directory;
    body.insert(body.end(), b.begin(), b.end());
    body.insert(body.end(), a.begin(), a.end());
    body.insert(body.end(), c.begin(), c.end());
    ASSERT_EQ("", RunStream(StreamFile(GetParam(), body), 0, nullptr, {1000, 99999}));
    EXPECT_EQ(a, ReadText(CachedFolder(0) + "/a"));
    EXPECT_EQ(b, ReadText(CachedFolder(0) + "/b"));
    EXPECT_EQ(c, ReadText(CachedFolder(0) + "/c"));
    EXPECT_EQ("-1\n" + std::to_string(kNow) + "\n3\nc\na\nb\n", ReadText(CachedFolder(0) + "/__info"));
}

TEST_P(DiskCacheStream, ShortBodyIsNeverCommitted)
{
    Bytes file = StreamFile(GetParam(), BuildBody(CachedFiles()));
    file.resize(file.size() - 1000);
    EXPECT_EQ("Bad file length.", RunStream(file, 0));
    EXPECT_FALSE(std::filesystem::exists(CachedFolder(0)));
    ExpectNoTemporaryFolders();
}

TEST_P(DiskCacheStream, NotEnoughSpaceFailsBeforeWriting)
{
    GetCachingManager().SetCurrentCache("Shared", 1000, false);
    WaitForCache();
    EXPECT_EQ("Not enough space in cache to write file.",
              RunStream(StreamFile(GetParam(), BuildBody(CachedFiles())), 0));
    EXPECT_FALSE(std::filesystem::exists(CachedFolder(0)));
    ExpectNoTemporaryFolders();
}

// Room is made by deleting the oldest recorded download.
TEST_P(DiskCacheStream, MakesRoomFromOlderDownloads)
{
    const Bytes body = BuildBody(CachedFiles());
    GetCachingManager().SetCurrentCache("Shared", SInt64(body.size()) + 20000, false);
    WaitForCache();
    const std::string old = CacheRoot() + "/Shared/old";
    std::filesystem::create_directories(old);
    WriteCachedFolderInfo(old, {}, kNow - 1000);
    GetCachingManager().GetCurrentCache()->AddCachedFolder(old, 50000);
    ASSERT_EQ("", RunStream(StreamFile(GetParam(), body), 0));
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_TRUE(std::filesystem::exists(CachedFolder(0)));
}

TEST_P(DiskCacheStream, FailedMoveLeavesNoTemporaryFolder)
{
    // A file where the cache folder should be: the folder cannot be moved there.
    std::filesystem::remove_all(CacheRoot() + "/Shared");
    std::filesystem::create_directories(CacheRoot());
    WriteText(CacheRoot() + "/Shared", "in the way");
    EXPECT_EQ("Couldn't move cache data into place.", RunStream(StreamFile(GetParam(), BuildBody(CachedFiles())), 0));
    ExpectNoTemporaryFolders();
}

// Names come from the download: none may reach outside the stream's folder or
// collide with the cache's own files.
TEST_P(DiskCacheStream, RefusesUnsafeNames)
{
    const std::string escape = "orvex-escape-" + std::to_string(getpid());
    const std::string absolute = "/tmp/" + escape;
    const std::string names[] = {"",     absolute,   "../" + escape, "../../" + escape, "a/b",    "a\\b", "..",
                                 "x..y", "bell\x07", "new\nline",    "__info",          "__lock", "."};
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        const std::vector<TestFile> files = {{"fine", "ok"}, {name, "payload"}};
        EXPECT_EQ("Couldn't write to cache file!", RunStream(StreamFile(GetParam(), BuildBody(files)), 0));
        EXPECT_FALSE(std::filesystem::exists(absolute));
        EXPECT_FALSE(std::filesystem::exists(CacheRoot() + "/" + escape));
        EXPECT_FALSE(std::filesystem::exists(CacheRoot() + "/Temp/" + escape));
        EXPECT_FALSE(std::filesystem::exists(CachedFolder(0)));
        ExpectNoTemporaryFolders();
    }
    const std::vector<TestFile> repeated = {{"same", "1"}, {"same", "2"}};
    EXPECT_EQ("Couldn't write to cache file!", RunStream(StreamFile(GetParam(), BuildBody(repeated)), 0));
}

TEST_P(DiskCacheStream, OverlappingEntriesAreAnInvalidDirectory)
{
    Bytes body = BuildDirectory({{"a", 40, 30}, {"b", 60, 30}});
    body.resize(100, 'o');
    EXPECT_EQ("Invalid Orvex Web File (Can't read Directory).", RunStream(StreamFile(GetParam(), body), 0));
    Bytes inside = BuildDirectory({{"a", 40, 30}, {"b", 50, 0}});
    inside.resize(100, 'o');
    EXPECT_EQ("Invalid Orvex Web File (Can't read Directory).", RunStream(StreamFile(GetParam(), inside), 0));
    ExpectNoTemporaryFolders();
}

TEST_P(DiskCacheStream, EntryBeyondTheBodyIsAnInvalidDirectory)
{
    Bytes body = BuildDirectory({{"a", 40, 3000}});
    body.resize(100, 'o');
    EXPECT_EQ("Invalid Orvex Web File (Can't read Directory).", RunStream(StreamFile(GetParam(), body), 0));
    ExpectNoTemporaryFolders();
}

INSTANTIATE_TEST_SUITE_P(Kinds, DiskCacheStream, testing::Values("OrvexWeb", "OrvexRaw"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

using DiskCacheFileStream = CacheTestFixture;

// Without a temporary folder of its own a stream writes nothing anywhere.
TEST_F(DiskCacheFileStream, NoTemporaryFolderMeansNoWriting)
{
    ResetCache();
    std::filesystem::create_directories(CacheRoot());
    WriteText(CacheRoot() + "/Temp", "in the way");
    UncompressedFileStreamDiskCache stream(kCachedURL, 0);
    EXPECT_EQ("Couldn't write to cache file!", stream.GetErrorText());
    EXPECT_EQ("", stream.GetTemporaryFolder());
    const Bytes body = BuildBody(CachedFiles());
    stream.SetTotalSize(int(body.size()));
    stream.FeedData(body.data(), int(body.size()));
    stream.Finish();
    EXPECT_FALSE(std::filesystem::exists("mainData"));
}

TEST_F(DiskCacheFileStream, TemporaryFolderIsLockedWhileTheStreamLives)
{
    ResetCache();
    std::string folder;
    {
        CompressedFileStreamDiskCache stream(kCachedURL, 0);
        folder = stream.GetTemporaryFolder();
        EXPECT_TRUE(std::filesystem::exists(folder + "/__lock"));
        EXPECT_TRUE(IsFileOrDirectoryInUse(folder));
        // The start-up clean-up of another run keeps it.
        CleanCacheTempFolder();
        EXPECT_TRUE(std::filesystem::exists(folder));
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// Fed directly in pieces of any size, a stored body held back until its
// directory can be read still writes every byte.
TEST_F(DiskCacheFileStream, SmallPiecesBeforeTheDirectoryLoseNothing)
{
    ResetCache();
    const Bytes body = BuildBody(CachedFiles());
    UncompressedFileStreamDiskCache stream(kCachedURL, 0);
    stream.SetTotalSize(int(body.size()));
    for (size_t offset = 0; offset < body.size(); offset += 7)
        stream.FeedData(body.data() + offset, int(std::min<size_t>(7, body.size() - offset)));
    testing::internal::CaptureStdout();
    stream.Finish();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ("", stream.GetErrorText());
    const std::string folder = CacheRoot() + "/Shared/" + SHA1Text("world.bundle");
    for (const TestFile& file : CachedFiles())
        EXPECT_EQ(file.contents, ReadText(folder + "/" + file.name));
}

TEST_F(DiskCacheFileStream, UnwritableInfoFileFailsTheCommit)
{
    ResetCache();
    const Bytes body = BuildBody(CachedFiles());
    std::string folder;
    {
        UncompressedFileStreamDiskCache stream(kCachedURL, 0);
        folder = stream.GetTemporaryFolder();
        stream.SetTotalSize(int(body.size()));
        stream.FeedData(body.data(), int(body.size()));
        // A folder where the information file goes.
        std::filesystem::create_directory(folder + "/__info");
        stream.Finish();
        EXPECT_EQ("Couldn't write cache header file.", stream.GetErrorText());
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(std::filesystem::exists(CacheRoot() + "/Shared/" + SHA1Text("world.bundle")));
}
