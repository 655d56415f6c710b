#include "PlatformDependent/iPhonePlayer/StoreFile.h"

#include "Tests/Support/WaitUntil.h"
#include "Tests/Utilities/FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// Takes root's file-permission overrides (CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH) out of the calling thread's effective capabilities
// while it exists, so that a folder without permissions cannot be entered as
// root either (tests run as root in CI); threads started meanwhile inherit
// that. Nothing changes for a user without them.
class WithoutPermissionOverrides
{
public:
    WithoutPermissionOverrides()
    {
        m_Header.version = _LINUX_CAPABILITY_VERSION_3;
        m_Header.pid = 0;
        if (syscall(SYS_capget, &m_Header, m_Saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_Saved[0], m_Saved[1]};
        lowered[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
        m_Lowered = syscall(SYS_capset, &m_Header, lowered) == 0;
    }
    ~WithoutPermissionOverrides()
    {
        if (m_Lowered)
            syscall(SYS_capset, &m_Header, m_Saved);
    }
    WithoutPermissionOverrides(const WithoutPermissionOverrides&) = delete;
    WithoutPermissionOverrides& operator=(const WithoutPermissionOverrides&) = delete;

private:
    __user_cap_header_struct m_Header = {};
    __user_cap_data_struct m_Saved[2] = {};
    bool m_Lowered = false;
};

// Restores the default bound of the lock wait.
struct LockWaitLimit
{
    explicit LockWaitLimit(double seconds) { StoreFile::SetLockWaitLimit(seconds); }
    ~LockWaitLimit() { StoreFile::SetLockWaitLimit(StoreFile::kDefaultLockWaitSeconds); }
};

class StoreFileTest : public TemporaryFolderTest
{
protected:
    std::string StorePath() const { return Path("store"); }
    StoreFile Store(const std::string& path) const
    {
        return StoreFile(path, "test store", "the test store starts empty", kTestMaximumSize);
    }
    StoreFile Store() const { return Store(StorePath()); }

    // Runs work on a thread of its own. Work still waiting at the hang guard
    // (a blocking open of a FIFO) is released by opening a FIFO in the
    // store's or its lock's place both ways, and counts as a failure; work
    // that does not end even then ends the test program, as its thread
    // cannot be stopped.
    void RunWithoutHanging(const std::string& storePath, const std::function<void()>& work) const
    {
        std::atomic<bool> done{false};
        std::thread worker(
            [&]
            {
                work();
                done = true;
            });
        const bool returned = WaitUntil([&done] { return done.load(); });
        if (!returned)
        {
            for (const std::string& path : {storePath, storePath + ".lock"})
            {
                for (const int mode : {O_RDONLY, O_WRONLY})
                {
                    const int end = open(path.c_str(), mode | O_NONBLOCK | O_CLOEXEC);
                    if (end >= 0)
                        close(end);
                }
            }
            if (!WaitUntil([&done] { return done.load(); }))
            {
                ADD_FAILURE() << "the store's work never ended";
                std::fflush(nullptr);
                std::_Exit(1);
            }
        }
        worker.join();
        EXPECT_TRUE(returned) << "the store's work waited at an open";
    }
    StoreFile::LoadResult LoadWithoutHanging(const std::string& path, std::vector<UInt8>& decoded) const
    {
        StoreFile::LoadResult result = StoreFile::kLoadMissing;
        RunWithoutHanging(path,
                          [&]
                          {
                              result = Store(path).Load(
                                  [&decoded](const std::vector<UInt8>& bytes, std::string&)
                                  {
                                      decoded = bytes;
                                      return true;
                                  });
                          });
        return result;
    }
    StoreFile::LoadResult LoadWithoutHanging(std::vector<UInt8>& decoded) const
    {
        return LoadWithoutHanging(StorePath(), decoded);
    }
    bool SaveWithoutHanging(const std::string& path, const std::vector<UInt8>& bytes) const
    {
        bool saved = false;
        RunWithoutHanging(path, [&] { saved = Store(path).Save(bytes); });
        return saved;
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

// A store whose folder cannot be reached, as when something else stands in
// the place of the preferences folder or of the platform root: the load reads
// the store as empty with one line (the file cannot be kept aside either),
// the save fails, nothing waits, and what stands in the way is left as it
// was.
TEST_F(StoreFileTest, AStoreWhoseFolderCannotBeReachedReadsAsEmptyWithOneLine)
{
    struct Case
    {
        const char* what;
        const char* store;
        // A regular file made in the way, which must keep its contents, and
        // a folder whose permissions are taken away (null: none).
        const char* kept;
        const char* locked;
        const char* reason;
    };
    const Case cases[] = {
        {"a regular file as its folder", "Preferences/store", "Preferences", nullptr, "Not a directory"},
        {"a regular file as the root", "Root/Library/Preferences/store", "Root", nullptr, "Not a directory"},
        {"a folder that cannot be entered", "Locked/store", "Locked/store", "Locked", "Permission denied"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        const std::string kept = Path(test.kept);
        std::filesystem::create_directories(std::filesystem::path(kept).parent_path());
        MakeFile(test.kept, "kept");
        if (test.locked != nullptr)
        {
            ASSERT_EQ(chmod(Path(test.locked).c_str(), 0), 0);
        }
        const std::string path = Path(test.store);
        {
            const WithoutPermissionOverrides unprivileged;
            struct stat status;
            ASSERT_NE(lstat(path.c_str(), &status), 0) << "the store can be reached";

            LogCapture log;
            std::vector<UInt8> decoded = {1};
            EXPECT_EQ(LoadWithoutHanging(path, decoded), StoreFile::kLoadFailed);
            EXPECT_EQ(decoded, std::vector<UInt8>{1}) << "nothing reaches the decoder";
            EXPECT_EQ(log.Messages(),
                      std::vector<std::string>{"Could not read the test store file '" + path + "' (" + test.reason +
                                               "); it could not be kept as '" + path + ".damaged' (" + test.reason +
                                               ") and the test store starts empty."});
            EXPECT_FALSE(SaveWithoutHanging(path, {2}));
        }
        if (test.locked != nullptr)
            chmod(Path(test.locked).c_str(), 0700);
        EXPECT_EQ(ReadStoredBytes(kept), (std::vector<UInt8>{'k', 'e', 'p', 't'}));
    }
}

// Every name a damaged store may be kept under is taken: the search ends,
// the file stays in its place (the next save replaces it) and the line says
// why.
TEST_F(StoreFileTest, WhenEveryKeptNameIsTakenTheDamagedFileStaysInPlace)
{
    MakeFile("store.damaged");
    for (int number = 2; number <= 1000; ++number)
        MakeFile("store.damaged-" + std::to_string(number));
    MakeFile("store", "123456789");
    LogCapture log;
    std::vector<UInt8> decoded;
    EXPECT_EQ(LoadWithoutHanging(decoded), StoreFile::kLoadFailed);
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"Could not read the test store file '" + StorePath() +
                                       "' (it is too large); it could not be kept as '" + StorePath() +
                                       ".damaged-1000' (it and every name before it are taken) and the test store "
                                       "starts empty."});
    EXPECT_EQ(ReadStoredBytes(StorePath()).size(), kTestMaximumSize + 1);
    EXPECT_FALSE(std::filesystem::exists(Path("store.damaged-1001")));
}

// A FIFO in the lock file's place is refused without waiting for a writer:
// the load reads the store without the lock, the save fails, one line each.
TEST_F(StoreFileTest, AFifoInTheLockFilesPlaceIsRefusedWithoutWaiting)
{
    ASSERT_TRUE(Store().Save({5, 6}));
    const std::string lockPath = StorePath() + ".lock";
    ASSERT_EQ(unlink(lockPath.c_str()), 0);
    ASSERT_EQ(mkfifo(lockPath.c_str(), 0600), 0);

    LogCapture log;
    std::vector<UInt8> decoded;
    EXPECT_EQ(LoadWithoutHanging(decoded), StoreFile::kLoadDecoded);
    EXPECT_EQ(decoded, (std::vector<UInt8>{5, 6}));
    EXPECT_FALSE(SaveWithoutHanging(StorePath(), {7}));
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{
                  "Could not lock the test store file '" + StorePath() +
                      "' (the lock file is not a regular file); temporary files of interrupted saves are left in "
                      "place.",
                  "Could not save the test store to '" + StorePath() + "': locking '" + lockPath +
                      "' failed (the lock file is not a regular file)."}));
    EXPECT_EQ(ReadStoredBytes(StorePath()), (std::vector<UInt8>{5, 6}));
    EXPECT_EQ(std::filesystem::status(lockPath).type(), std::filesystem::file_type::fifo);
}

// A lock that another holder keeps: a load and a save say what they wait
// for and wait at most the bound; then the load reads without the lock and
// the save fails. A lock given up during the wait is taken (after the line,
// which comes once the wait has lasted a second).
TEST_F(StoreFileTest, ALockHeldElsewhereIsWaitedForUpToTheBound)
{
    ASSERT_TRUE(Store().Save({5, 6}));
    const std::string lockPath = StorePath() + ".lock";
    // Another open file: flock makes it wait as another process would.
    const int holder = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    const std::string waiting =
        "The lock '" + lockPath + "' of the test store file is held by another process: waiting for it up to 0.05 s.";
    {
        const LockWaitLimit shortWait(0.05);
        LogCapture log;
        std::vector<UInt8> decoded;
        EXPECT_EQ(LoadWithoutHanging(decoded), StoreFile::kLoadDecoded);
        EXPECT_EQ(decoded, (std::vector<UInt8>{5, 6}));
        EXPECT_FALSE(SaveWithoutHanging(StorePath(), {7}));
        EXPECT_EQ(log.Messages(),
                  (std::vector<std::string>{
                      waiting,
                      "Could not lock the test store file '" + StorePath() +
                          "' (another process held the lock for 0.05 s); temporary files of interrupted saves are "
                          "left in place.",
                      waiting,
                      "Could not save the test store to '" + StorePath() + "': locking '" + lockPath +
                          "' failed (another process held the lock for 0.05 s)."}));
        EXPECT_EQ(ReadStoredBytes(StorePath()), (std::vector<UInt8>{5, 6}));
    }

    const LockWaitLimit longWait(kTestHangGuardSeconds);
    LogCapture log;
    bool saved = false;
    std::thread saver([&saved, this] { saved = Store().Save({8}); });
    EXPECT_TRUE(WaitUntil([&log] { return !log.Empty(); }));
    close(holder);
    saver.join();
    EXPECT_TRUE(saved);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"The lock '" + lockPath +
                                                       "' of the test store file is held by another process: waiting "
                                                       "for it up to 60 s."});
    EXPECT_EQ(ReadStoredBytes(StorePath()), std::vector<UInt8>{8});
}
} // namespace
