#pragma once

// A fresh platform root (and so a fresh download cache) in a temporary folder
// for each test; the cache clock is fixed unless a test moves it.

#include "PlatformDependent/CommonWebPlugin/CacheFolders.h"
#include "PlatformDependent/CommonWebPlugin/CachingManager.h"
#include "PlatformDependent/CommonWebPlugin/DownloadCache.h"
#include "PlatformDependent/CommonWebPlugin/SHA1.h"
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/CommonWebPlugin/WebStreamTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

inline std::string SHA1Text(const std::string& text)
{
    return SHA1HexString(text.data(), text.size());
}

class CacheTestFixture : public testing::Test
{
public:
    static constexpr SInt64 kNow = 1700000000;
    static std::atomic<SInt64> s_Now;

    static SInt64 FixedClock() { return s_Now.load(); }

protected:
    void SetUp() override
    {
        m_Root = MakeTemporaryFolder("cache-test");
        ASSERT_FALSE(m_Root.empty());
        SetPlatformRoot(m_Root);
        s_Now.store(kNow);
        DownloadCache::SetClock(&FixedClock);
    }

    void TearDown() override
    {
        // The current cache (and its scan) goes before its folder does.
        GetCachingManager().SetCurrentCache("Shared", LLONG_MAX, false);
        WaitForCache();
        DownloadCache::SetClock(nullptr);
        SetPlatformRoot("");
        std::error_code error;
        std::filesystem::remove_all(m_Root, error);
    }

    // Remakes the default cache under this test's root and waits for its scan.
    void ResetCache()
    {
        GetCachingManager().Initialize();
        WaitForCache();
    }

    static void WaitForCache()
    {
        ASSERT_TRUE(WaitUntil([] { return GetCachingManager().GetCurrentCache()->IsReady(); }));
    }

    static std::string ReadText(const std::string& path)
    {
        std::ifstream stream(path, std::ios::binary);
        std::stringstream text;
        text << stream.rdbuf();
        return text.str();
    }

    static void WriteText(const std::string& path, const std::string& text)
    {
        std::ofstream stream(path, std::ios::binary);
        stream << text;
    }

    static std::vector<std::string> ListFolder(const std::string& path)
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(path, error))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string CacheRoot() const { return m_Root + "/Library/OrvexCache"; }

    std::string m_Root;
};
