#include "PlatformDependent/iPhonePlayer/StoreFile.h"

#include "Tests/Support/WaitUntil.h"
#include "Tests/Utilities/FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The stores of these tests hold at most this many bytes.
constexpr size_t kTestMaximumSize = 8;

std::vector<UInt8> ReadStoredBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<UInt8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class StoreFileTest : public TemporaryFolderTest
{
protected:
    std::string StorePath() const { return Path("store"); }
    StoreFile Store() const
    {
        return StoreFile(StorePath(), "test store", "the test store starts empty", kTestMaximumSize);
    }

    // Loads the store on a thread of its own. A load still waiting at the
    // hang guard (a blocking open of a FIFO) is released by opening the FIFO
    // for writing, and counts as a failure.
    StoreFile::LoadResult LoadWithoutHanging(std::vector<UInt8>& decoded) const
    {
        StoreFile::LoadResult result = StoreFile::kLoadMissing;
        std::atomic<bool> done{false};
        std::thread loader(
            [&]
            {
                result = Store().Load(
                    [&decoded](const std::vector<UInt8>& bytes, std::string&)
                    {
                        decoded = bytes;
                        return true;
                    });
                done = true;
            });
        const bool returned = WaitUntil([&done] { return done.load(); });
        if (!returned)
        {
            const int writer = open(StorePath().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                close(writer);
        }
        loader.join();
        EXPECT_TRUE(returned) << "the load waited at its open";
        return result;
    }

    // Sorted.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// What stands in the store's place, one after the other in one folder: each
// is read as empty without hanging and renamed out of the way of the next
// save, to the next free name, without replacing what was kept before.
TEST_F(StoreFileTest, AFileThatCannotBeReadIsKeptAsideUnderAFreeName)
{
    struct Case
    {
        const char* what;
        std::function<void(const std::string& path)> make;
        const char* reason;
        std::filesystem::file_type keptType;
    };
    const Case cases[] = {
        {"a FIFO without a writer", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         "(it is not a regular file)", std::filesystem::file_type::fifo},
        {"a link to itself", [](const std::string& path) { ASSERT_EQ(symlink("store", path.c_str()), 0); },
         "(Too many levels of symbolic links)", std::filesystem::file_type::symlink},
        {"a folder", [](const std::string& path) { std::filesystem::create_directories(path + "/inside"); },
         "(it is not a regular file)", std::filesystem::file_type::directory},
        {"one byte too many", [](const std::string& path) { std::ofstream(path, std::ios::binary) << "123456789"; },
         "(it is too large)", std::filesystem::file_type::regular},
    };
    const std::string keptNames[] = {"store.damaged", "store.damaged-2", "store.damaged-3", "store.damaged-4"};
    static_assert(std::size(keptNames) == std::size(cases));

    for (size_t index = 0; index < std::size(cases); ++index)
    {
        const Case& test = cases[index];
        SCOPED_TRACE(test.what);
        test.make(StorePath());
        LogCapture log;
        std::vector<UInt8> decoded = {1};
        EXPECT_EQ(LoadWithoutHanging(decoded), StoreFile::kLoadFailed);
        EXPECT_EQ(decoded, std::vector<UInt8>{1}) << "nothing reaches the decoder";
        const std::string kept = Path(keptNames[index]);
        EXPECT_EQ(log.Messages(),
                  std::vector<std::string>{"Could not read the test store file '" + StorePath() + "' " + test.reason +
                                           "; it was kept as '" + kept + "' and the test store starts empty."});
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(StorePath())));
    }
    for (size_t index = 0; index < std::size(cases); ++index)
        EXPECT_EQ(std::filesystem::symlink_status(Path(keptNames[index])).type(), cases[index].keptType)
            << keptNames[index];
    EXPECT_TRUE(std::filesystem::exists(Path("store.damaged-3/inside")));
    EXPECT_EQ(ReadStoredBytes(Path("store.damaged-4")).size(), kTestMaximumSize + 1);

    // The next save writes a regular file in the store's place.
    ASSERT_TRUE(Store().Save({7, 8}));
    std::vector<UInt8> decoded;
    EXPECT_EQ(LoadWithoutHanging(decoded), StoreFile::kLoadDecoded);
    EXPECT_EQ(decoded, (std::vector<UInt8>{7, 8}));
}

// A save the load would refuse is not written: the file keeps what it held.
TEST_F(StoreFileTest, ASaveLargerThanALoadReadsIsRefusedAndTheOldFileStays)
{
    const std::vector<UInt8> full(kTestMaximumSize, 3);
    ASSERT_TRUE(Store().Save(full));
    LogCapture log;
    EXPECT_FALSE(Store().Save(std::vector<UInt8>(kTestMaximumSize + 1, 4)));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Could not save the test store to '" + StorePath() +
                                                       "': 9 bytes are more than the 8 it may hold."});
    EXPECT_EQ(ReadStoredBytes(StorePath()), full);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"store", "store.lock"}));
}
} // namespace
