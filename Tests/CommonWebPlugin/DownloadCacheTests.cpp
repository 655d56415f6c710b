#include "PlatformDependent/CommonWebPlugin/DiskCacheStreamWriter.h"
#include "PlatformDependent/CommonWebPlugin/SHA1.h"
#include "Runtime/Utilities/File.h"
#include "Tests/CommonWebPlugin/CacheTestFixture.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(SHA1HexString, MatchesTheStandardVectors)
{
    EXPECT_EQ("da39a3ee5e6b4b0d3255bfef95601890afd80709", SHA1HexString("", 0));
    EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", SHA1HexString("abc", 3));
    const char* twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ("84983e441c3bd26ebaae4aa1f95129e5e54670f1", SHA1HexString(twoBlocks, std::strlen(twoBlocks)));
    const std::string million(1000000, 'a');
    EXPECT_EQ("34aa973cd4c4daa4f61eeb2bdbad27316534016f", SHA1HexString(million.data(), million.size()));
}

namespace
{
std::string PlayerURL()
{
    return "http://example.com/page.html";
}
} // namespace

TEST(DownloadCacheNames, HashTheFileNameVersionAndPlayerURL)
{
    DownloadCache cache;
    const std::string url = "http://user:pw@example.com/games/level.bundle?session=7";
    EXPECT_EQ(SHA1Text("level.bundle"), cache.GetCachedFileName(url, 0));
    EXPECT_EQ(SHA1Text("level.bundle@3"), cache.GetCachedFileName(url, 3));
    EXPECT_EQ(SHA1Text("level.bundle@-2"), cache.GetCachedFileName(url, -2));
    EXPECT_EQ(SHA1Text("noslash"), cache.GetCachedFileName("noslash?x=1", 0));

    cache.SetPerPlayerURL(true);
    EXPECT_EQ(SHA1Text("level.bundle"), cache.GetCachedFileName(url, 0));
    DownloadCache::SetAbsoluteURLFunction(&PlayerURL);
    const std::string withPlayer = "level.bundlehttp://example.com/page.html@1";
    EXPECT_EQ(SHA1Text(withPlayer), cache.GetCachedFileName(url, 1));
    DownloadCache::SetAbsoluteURLFunction(nullptr);
}

TEST(CacheURL, MessagesDropTheUserInfo)
{
    EXPECT_EQ("http://example.com/a/b?c=d@e", URLWithoutUserInfo("http://user:secret@example.com/a/b?c=d@e"));
    EXPECT_EQ("https://host", URLWithoutUserInfo("https://a@b@host"));
    EXPECT_EQ("http://example.com/x@y", URLWithoutUserInfo("http://example.com/x@y"));
    EXPECT_EQ("host/path", URLWithoutUserInfo("user@host/path"));
    EXPECT_EQ("file.bundle", URLWithoutUserInfo("file.bundle"));
}

using CachedFolderInfo = CacheTestFixture;

TEST_F(CachedFolderInfo, RoundTripsAndRejectsBadForms)
{
    const std::string folder = m_Root;
    const int bytes = WriteCachedFolderInfo(folder, {"mainData", "level0"}, 123456);
    EXPECT_EQ("-1\n123456\n2\nmainData\nlevel0\n", ReadText(folder + "/__info"));
    EXPECT_EQ(int(std::strlen("-1\n123456\n2\nmainData\nlevel0\n")), bytes);

    int time = 0;
    std::vector<std::string> names;
    ASSERT_TRUE(ReadCachedFolderInfo(folder, time, &names));
    EXPECT_EQ(123456, time);
    EXPECT_EQ((std::vector<std::string>{"mainData", "level0"}), names);

    struct Case
    {
        const char* text;
        bool withNames;
        bool withoutNames;
    };
    const Case cases[] = {
        {"5\n100\n0\n", false, false},
        {"-1\n100\n2\nonly\n", false, true},
        {"-1\n100\n", false, false},
        {"", false, false},
        {"-1\n100\n1\na\nextra\n", true, true},
        {"-1\n100\n2147483647\na\n", false, true},
        {"-1\n100\n-3\n", false, true},
    };
    for (const Case& c : cases)
    {
        WriteText(folder + "/__info", c.text);
        EXPECT_EQ(c.withNames, ReadCachedFolderInfo(folder, time, &names)) << c.text;
        EXPECT_EQ(c.withoutNames, ReadCachedFolderInfo(folder, time, nullptr)) << c.text;
    }
    EXPECT_FALSE(ReadCachedFolderInfo(folder + "/missing", time, nullptr));
}

using CacheInfo = CacheTestFixture;

TEST_F(CacheInfo, ReadsOneLineOrTheVersionedForm)
{
    struct Case
    {
        const char* text;
        bool valid;
        int expiration;
        int oldest;
    };
    const Case cases[] = {
        {"123\n", true, 123, -5},         {"200\n1\n50\n", true, 200, 50},
        {"200\n0\n50\n", false, 200, -5}, {"200\n1\n", false, 200, -5},
        {"\n\n", false, -5, -5},          {"18446744073709551615\n1\n0\n", true, 2147483647, 0},
    };
    for (const Case& c : cases)
    {
        WriteText(m_Root + "/__info", c.text);
        int expiration = -5, oldest = -5;
        EXPECT_EQ(c.valid, DownloadCache::ReadCacheInfo(m_Root, expiration, oldest)) << c.text;
        EXPECT_EQ(c.expiration, expiration) << c.text;
        EXPECT_EQ(c.oldest, oldest) << c.text;
    }
}

namespace
{
// A cached download folder of the given size written at the given time.
std::string MakeCachedFolder(const std::string& cacheFolder, const std::string& name, SInt64 writeTime, size_t size)
{
    const std::string folder = cacheFolder + "/" + name;
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/data", std::ios::binary) << std::string(size, 'd');
    WriteCachedFolderInfo(folder, {"data"}, writeTime);
    return folder;
}
} // namespace

using DownloadCacheScan = CacheTestFixture;

// The scan records every folder (oldest first), deletes expired ones, passes
// plain files over and writes the cache information file.
TEST_F(DownloadCacheScan, RecordsFoldersAndDeletesExpiredOnes)
{
    const std::string shared = CacheRoot() + "/Shared";
    const SInt64 limit = kNow - DownloadCache::kDefaultExpirationDelay;
    const std::string kept = MakeCachedFolder(shared, "aaaa", limit, 1000);
    const std::string expired = MakeCachedFolder(shared, "bbbb", limit - 1, 1000);
    const std::string newer = MakeCachedFolder(shared, "cccc", kNow - 10, 300);
    const std::string noInfo = shared + "/dddd";
    std::filesystem::create_directories(noInfo);
    WriteText(noInfo + "/x", "12345");
    WriteText(shared + "/__info", "999\n1\n0\n");

    ResetCache();
    DownloadCache* cache = GetCachingManager().GetCurrentCache();
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_FALSE(std::filesystem::exists(expired));
    EXPECT_EQ(999, cache->GetExpirationTime());
    const std::vector<std::string> recorded = cache->GetRecordedFolders();
    EXPECT_EQ((std::vector<std::string>{noInfo, kept, newer}), recorded);
    const SInt64 infoBytes = SInt64(ReadText(kept + "/__info").size());
    EXPECT_EQ(1000 + infoBytes + 5 + 300 + SInt64(ReadText(newer + "/__info").size()), cache->GetUsedBytes());
    EXPECT_EQ("999\n1\n0\n", ReadText(shared + "/__info"));
}

TEST_F(DownloadCacheScan, CacheInfoHoldsTheOldestRecordedTime)
{
    const std::string shared = CacheRoot() + "/Shared";
    MakeCachedFolder(shared, "aaaa", kNow - 500, 10);
    MakeCachedFolder(shared, "bbbb", kNow - 100, 10);
    ResetCache();
    const SInt64 expiration = kNow + DownloadCache::kDefaultExpirationDelay;
    EXPECT_EQ(std::to_string(expiration) + "\n1\n" + std::to_string(kNow - 500) + "\n", ReadText(shared + "/__info"));
}

using DownloadCacheRoom = CacheTestFixture;

TEST_F(DownloadCacheRoom, DeletesOldestFirstAndSkipsFoldersInUse)
{
    ResetCache();
    const std::string shared = CacheRoot() + "/Shared";
    DownloadCache* cache = GetCachingManager().GetCurrentCache();
    cache->SetMaximumBytes(10000);
    const std::string oldest = MakeCachedFolder(shared, "a1", kNow - 300, 10);
    const std::string middle = MakeCachedFolder(shared, "a2", kNow - 200, 10);
    const std::string newest = MakeCachedFolder(shared, "a3", kNow - 100, 10);
    cache->AddCachedFolder(newest, 3000);
    cache->AddCachedFolder(oldest, 3000);
    cache->AddCachedFolder(middle, 3000);
    EXPECT_EQ(1000, cache->GetFreeSpace());

    // Enough room already: nothing goes.
    EXPECT_TRUE(cache->MakeRoom(1000));
    EXPECT_EQ(3u, cache->GetRecordedFolders().size());

    // The oldest is in use (a file in it is locked): the next oldest goes.
    File lockedFile;
    ASSERT_TRUE(lockedFile.Open(oldest + "/data", kReadPermission));
    ASSERT_TRUE(lockedFile.Lock(kFileLockExclusive, false));
    EXPECT_TRUE(cache->MakeRoom(4000));
    EXPECT_TRUE(std::filesystem::exists(oldest));
    EXPECT_FALSE(std::filesystem::exists(middle));
    EXPECT_TRUE(std::filesystem::exists(newest));
    EXPECT_EQ(4000, cache->GetFreeSpace());

    // More than can be freed while the oldest stays in use.
    EXPECT_FALSE(cache->MakeRoom(9000));
    EXPECT_TRUE(std::filesystem::exists(oldest));
    EXPECT_EQ((std::vector<std::string>{oldest}), cache->GetRecordedFolders());
    lockedFile.Close();

    // A recorded folder that vanished is dropped without deleting anything.
    std::filesystem::remove_all(oldest);
    EXPECT_TRUE(cache->MakeRoom(10000));
    EXPECT_TRUE(cache->GetRecordedFolders().empty());
    EXPECT_EQ(0, cache->GetUsedBytes());
}

TEST_F(DownloadCacheRoom, FreeSpaceSaturates)
{
    DownloadCache cache;
    cache.SetMaximumBytes(LLONG_MAX);
    cache.AddCachedFolder(m_Root + "/none", -5);
    EXPECT_EQ(LLONG_MAX, cache.GetFreeSpace());
}

using CacheTempFolder = CacheTestFixture;

TEST_F(CacheTempFolder, StaleFoldersAreDeletedLockedOnesKept)
{
    const std::string temp = CacheRoot() + "/Temp";
    std::filesystem::create_directories(temp + "/nolock");
    WriteText(temp + "/nolock/file", "x");
    std::filesystem::create_directories(temp + "/unlocked");
    WriteText(temp + "/unlocked/__lock", "");
    std::filesystem::create_directories(temp + "/locked");
    WriteText(temp + "/locked/__lock", "");
    WriteText(temp + "/stray", "x");
    File lock;
    ASSERT_TRUE(lock.Open(temp + "/locked/__lock", kWritePermission));
    ASSERT_TRUE(lock.Lock(kFileLockExclusive, false));

    CleanCacheTempFolder();
    EXPECT_EQ((std::vector<std::string>{"locked"}), ListFolder(temp));
}

TEST_F(CacheTempFolder, FoldersLiveUnderTheLibrary)
{
    EXPECT_EQ(CacheRoot(), GetCacheRoot());
    EXPECT_EQ(CacheRoot() + "/Shared/x", GetCacheFolder("Shared/x", false));
    EXPECT_FALSE(std::filesystem::exists(CacheRoot() + "/Shared/x"));
    EXPECT_EQ(CacheRoot() + "/Shared/x", GetCacheFolder("Shared/x", true));
    EXPECT_TRUE(std::filesystem::is_directory(CacheRoot() + "/Shared/x"));
    const std::string temp = GetCacheTempFolder();
    EXPECT_EQ(CacheRoot() + "/Temp/", temp.substr(0, temp.size() - 32));
    EXPECT_TRUE(std::filesystem::is_directory(temp));
    // A file in the way: the folder cannot be made.
    WriteText(CacheRoot() + "/blocked", "");
    EXPECT_EQ("", GetCacheFolder("blocked/sub", true));
}
