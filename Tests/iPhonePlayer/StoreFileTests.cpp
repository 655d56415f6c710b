#include "PlatformDependent/iPhonePlayer/StoreFile.h"

#include "Runtime/Utilities/PathNameUtility.h"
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
#include <memory>
#include <string>
#include <thread>
#include <utility>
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

// How many entries a folder of /proc has (the process's threads, its open
// descriptors).
size_t CountEntries(const char* folder)
{
    return size_t(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

// Another open file of the lock file beside a store, holding its lock as
// another process would (flock makes other open files of one process wait
// for each other too) until Release or its end.
class LockHolder
{
public:
    explicit LockHolder(const std::string& storePath)
        : m_Descriptor(open((storePath + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666))
    {
        EXPECT_GE(m_Descriptor, 0);
        EXPECT_EQ(flock(m_Descriptor, LOCK_EX | LOCK_NB), 0);
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    void Release()
    {
        if (m_Descriptor >= 0)
            close(m_Descriptor);
        m_Descriptor = -1;
    }

private:
    int m_Descriptor;
};

// The temporary file of the last save that reached its rename.
std::string gLastTemporaryPath;
void RecordTemporaryPath(const std::string& temporaryPath)
{
    gLastTemporaryPath = temporaryPath;
}

// Restores the default bound of the lock wait.
struct LockWaitLimit
{
    explicit LockWaitLimit(double seconds) { StoreFile::SetLockWaitLimit(seconds); }
    ~LockWaitLimit() { StoreFile::SetLockWaitLimit(StoreFile::kDefaultLockWaitSeconds); }
};

// Restores the default spell gap of a lock held elsewhere.
struct HeldLockSpellGap
{
    explicit HeldLockSpellGap(double seconds) { StoreFile::SetHeldLockSpellGapForTests(seconds); }
    ~HeldLockSpellGap() { StoreFile::SetHeldLockSpellGapForTests(StoreFile::kHeldLockSpellGapSeconds); }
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
                                  },
                                  StoreFile::kWaitForLock);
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
        RunWithoutHanging(path, [&] { saved = Store(path).Save(bytes, StoreFile::kWaitForLock); });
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
    ASSERT_TRUE(Store().Save({7, 8}, StoreFile::kWaitForLock));
    std::vector<UInt8> decoded;
    EXPECT_EQ(LoadWithoutHanging(decoded), StoreFile::kLoadDecoded);
    EXPECT_EQ(decoded, (std::vector<UInt8>{7, 8}));
}

// A save the load would refuse is not written: the file keeps what it held.
TEST_F(StoreFileTest, ASaveLargerThanALoadReadsIsRefusedAndTheOldFileStays)
{
    const std::vector<UInt8> full(kTestMaximumSize, 3);
    ASSERT_TRUE(Store().Save(full, StoreFile::kWaitForLock));
    LogCapture log;
    EXPECT_FALSE(Store().Save(std::vector<UInt8>(kTestMaximumSize + 1, 4), StoreFile::kWaitForLock));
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
    ASSERT_TRUE(Store().Save({5, 6}, StoreFile::kWaitForLock));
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
    ASSERT_TRUE(Store().Save({5, 6}, StoreFile::kWaitForLock));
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
    std::thread saver([&saved, this] { saved = Store().Save({8}, StoreFile::kWaitForLock); });
    EXPECT_TRUE(WaitUntil([&log] { return !log.Empty(); }));
    close(holder);
    saver.join();
    EXPECT_TRUE(saved);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"The lock '" + lockPath +
                                                       "' of the test store file is held by another process: waiting "
                                                       "for it up to 60 s."});
    EXPECT_EQ(ReadStoredBytes(StorePath()), std::vector<UInt8>{8});
}

// A lock that stays held (by a process stopped while holding it): the waits
// that give up, however many, leave one waiting thread and one descriptor
// per lock file behind, which end once the holder lets go; the lock is then
// free for the next wait.
TEST_F(StoreFileTest, WaitsThatGiveUpLeaveOneThreadAndDescriptorPerLockFile)
{
    const std::string otherPath = Path("other");
    ASSERT_TRUE(Store().Save({5, 6}, StoreFile::kWaitForLock));
    ASSERT_TRUE(Store(otherPath).Save({7}, StoreFile::kWaitForLock));
    LockHolder holder(StorePath());
    LockHolder otherHolder(otherPath);
    const size_t threads = CountEntries("/proc/self/task");
    const size_t descriptors = CountEntries("/proc/self/fd");
    {
        const LockWaitLimit shortWait(0.01);
        LogCapture log;
        for (int round = 0; round < 20; ++round)
        {
            std::vector<UInt8> decoded;
            EXPECT_EQ(Store().Load(
                          [&decoded](const std::vector<UInt8>& bytes, std::string&)
                          {
                              decoded = bytes;
                              return true;
                          },
                          StoreFile::kWaitForLock),
                      StoreFile::kLoadDecoded);
            EXPECT_EQ(decoded, (std::vector<UInt8>{5, 6}));
            EXPECT_FALSE(Store().Save({8}, StoreFile::kWaitForLock));
            EXPECT_FALSE(Store(otherPath).Save({9}, StoreFile::kWaitForLock));
        }
        EXPECT_EQ(log.Messages().size(), 120u);
    }
    EXPECT_LE(CountEntries("/proc/self/task"), threads + 2);
    EXPECT_LE(CountEntries("/proc/self/fd"), descriptors + 2);

    holder.Release();
    otherHolder.Release();
    const LockWaitLimit longWait(kTestHangGuardSeconds);
    EXPECT_TRUE(Store().Save({8}, StoreFile::kWaitForLock));
    EXPECT_TRUE(Store(otherPath).Save({9}, StoreFile::kWaitForLock));
    EXPECT_EQ(ReadStoredBytes(StorePath()), std::vector<UInt8>{8});
    EXPECT_EQ(ReadStoredBytes(otherPath), std::vector<UInt8>{9});
    EXPECT_TRUE(WaitUntil([threads] { return CountEntries("/proc/self/task") <= threads; }));
    EXPECT_TRUE(WaitUntil([descriptors] { return CountEntries("/proc/self/fd") <= descriptors - 2; }))
        << "the holders' descriptors are closed";
}

// The holder that the log hook below hands, once, to what it does at the
// line that says a wait waits. The hook runs on the waiting thread.
LockHolder* gHolderAtTheWaitLine = nullptr;
std::function<void(LockHolder& holder)> gAtTheWaitLine;

void ActAtTheWaitLine(std::string& message, std::string& strippedStackTrace, std::string& stackTrace, int errorNum,
                      std::string& file, int& line, int mode, int instanceID)
{
    TestLog::RecordLog(message, strippedStackTrace, stackTrace, errorNum, file, line, mode, instanceID);
    if (message.find("is held by another process") == std::string::npos || gHolderAtTheWaitLine == nullptr)
        return;
    gAtTheWaitLine(*std::exchange(gHolderAtTheWaitLine, nullptr));
}

// Saves bytes to store, waiting for the lock that holder keeps, and calls
// atTheWaitLine with holder at the line that says the save waits (which must
// come). Whether the save succeeded.
bool SaveActingAtTheWaitLine(const StoreFile& store, const std::vector<UInt8>& bytes, LockHolder& holder,
                             std::function<void(LockHolder& holder)> atTheWaitLine)
{
    gHolderAtTheWaitLine = &holder;
    gAtTheWaitLine = std::move(atTheWaitLine);
    SetLogPreprocessCallback(&ActAtTheWaitLine);
    const bool saved = store.Save(bytes, StoreFile::kWaitForLock);
    SetLogPreprocessCallback(&TestLog::RecordLog);
    EXPECT_EQ(gHolderAtTheWaitLine, nullptr) << "the wait said it waits";
    gHolderAtTheWaitLine = nullptr;
    gAtTheWaitLine = nullptr;
    return saved;
}

// Lets the holder go and waits for the process's waiting thread to take the
// lock it waits for and end.
void ReleaseForTheWaitingThread(LockHolder& holder)
{
    const size_t threads = CountEntries("/proc/self/task");
    holder.Release();
    EXPECT_TRUE(WaitUntil([threads] { return CountEntries("/proc/self/task") < threads; }))
        << "the waiting thread ends once it has the lock";
}

// Whether another open file of the lock file at lockPath could take its
// lock, as another process would.
bool AnotherCanTakeTheLock(const std::string& lockPath)
{
    const int other = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    const bool taken = other >= 0 && flock(other, LOCK_EX | LOCK_NB) == 0;
    if (other >= 0)
        close(other);
    return taken;
}

// A lock let go while the wait logs that it waits is kept for that wait: the
// process's waiting thread holds it from then on, and no other process can
// take it in between.
TEST_F(StoreFileTest, ALockLetGoWhileTheWaitSaysItWaitsIsKeptForIt)
{
    ASSERT_TRUE(Store().Save({5, 6}, StoreFile::kWaitForLock));
    const std::string lockPath = StorePath() + ".lock";
    LockHolder holder(StorePath());
    bool takenByAnother = true;
    const LockWaitLimit longWait(kTestHangGuardSeconds);
    LogCapture log;
    EXPECT_TRUE(SaveActingAtTheWaitLine(Store(), {7}, holder,
                                        [&](LockHolder& waitedFor)
                                        {
                                            ReleaseForTheWaitingThread(waitedFor);
                                            takenByAnother = AnotherCanTakeTheLock(lockPath);
                                        }));
    EXPECT_FALSE(takenByAnother) << "the lock was free while the wait logged";
    EXPECT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(ReadStoredBytes(StorePath()), std::vector<UInt8>{7});
}

// The lock file of the save that the rename hook below looks at, and whether
// its lock was held (by the save, as no one else holds it) when the save
// reached its rename.
std::string gLockPathAtTheRename;
bool gLockHeldAtTheRename = false;
void LookAtTheLockAtThePath(const std::string&)
{
    const int other = open(gLockPathAtTheRename.c_str(), O_RDONLY | O_CLOEXEC);
    gLockHeldAtTheRename = other >= 0 && flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (other >= 0)
        close(other);
}

// A lock file deleted while a wait waits for it locks nothing any more: the
// lock the wait then takes on it is let go, and the file at the path is
// locked instead, within the same bound. Made again and held by another, it
// fails the save at the bound with nothing written; not made again, the
// save makes it anew and holds its lock up to the rename.
TEST_F(StoreFileTest, ALockFileDeletedDuringAWaitIsLockedAgainAtItsPath)
{
    struct Case
    {
        const char* what;
        bool makeAgain;
        bool saved;
        std::vector<UInt8> stored;
    };
    const Case cases[] = {
        {"made again and held by another", true, false, {5, 6}},
        {"not made again", false, true, {7}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        const std::string path = Path("store-" + std::to_string(&test - cases));
        const std::string lockPath = path + ".lock";
        ASSERT_TRUE(Store(path).Save({5, 6}, StoreFile::kWaitForLock));
        LockHolder holder(path);
        std::unique_ptr<LockHolder> replacementHolder;
        gLockPathAtTheRename = lockPath;
        gLockHeldAtTheRename = false;
        const LockWaitLimit shortWait(0.05);
        LogCapture log;
        StoreFile::SetBeforeRenameHookForTests(&LookAtTheLockAtThePath);
        const bool saved = SaveActingAtTheWaitLine(Store(path), {7}, holder,
                                                   [&](LockHolder& waitedFor)
                                                   {
                                                       EXPECT_EQ(unlink(lockPath.c_str()), 0);
                                                       if (test.makeAgain)
                                                           replacementHolder = std::make_unique<LockHolder>(path);
                                                       ReleaseForTheWaitingThread(waitedFor);
                                                   });
        StoreFile::SetBeforeRenameHookForTests(nullptr);
        EXPECT_EQ(saved, test.saved);
        EXPECT_EQ(gLockHeldAtTheRename, test.saved);
        EXPECT_EQ(ReadStoredBytes(path), test.stored);
        std::vector<std::string> expected = {"The lock '" + lockPath +
                                             "' of the test store file is held by another process: waiting for it "
                                             "up to 0.05 s."};
        if (!test.saved)
            expected.push_back("Could not save the test store to '" + path + "': locking '" + lockPath +
                               "' failed (another process held the lock for 0.05 s).");
        EXPECT_EQ(log.Messages(), expected);
    }
}

// Two saves of one process wait for one lock held elsewhere: once it is let
// go, each takes it in turn and both are written.
TEST_F(StoreFileTest, TwoWaitsOfOneProcessForOneLockBothTakeIt)
{
    ASSERT_TRUE(Store().Save({5, 6}, StoreFile::kWaitForLock));
    LockHolder holder(StorePath());
    const LockWaitLimit longWait(kTestHangGuardSeconds);
    LogCapture log;
    bool saved[2] = {false, false};
    std::thread first([&saved, this] { saved[0] = Store().Save({1}, StoreFile::kWaitForLock); });
    std::thread second([&saved, this] { saved[1] = Store().Save({2}, StoreFile::kWaitForLock); });
    // Each says it waits.
    EXPECT_TRUE(WaitUntil([&log] { return log.Messages().size() == 2; }));
    holder.Release();
    first.join();
    second.join();
    EXPECT_TRUE(saved[0]);
    EXPECT_TRUE(saved[1]);
    const std::vector<UInt8> stored = ReadStoredBytes(StorePath());
    EXPECT_TRUE(stored == std::vector<UInt8>{1} || stored == std::vector<UInt8>{2});
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"store", "store.lock"}));
    EXPECT_EQ(log.Messages().size(), 2u);
}

// A save during play tries the lock once: while another holder keeps it,
// each save fails at once, without a waiting thread. It says so once for
// each spell in which others hold the lock, also when they let it go and
// take it again with saves succeeding in between; a save that finds it held
// once the spell gap passed says so again.
TEST_F(StoreFileTest, ASaveThatTriesOnceDoesNotWaitAndSaysSoOnceASpell)
{
    ASSERT_TRUE(Store().Save({5, 6}, StoreFile::kWaitForLock));
    const StoreFile store = Store();
    const std::string held = "The lock '" + StorePath() +
                             ".lock' of the test store file is held by another process: the changes are kept in "
                             "memory for the next save.";
    // Small, so that a save that waits ends soon too.
    const LockWaitLimit shortWait(0.05);
    // Far longer than the test.
    const HeldLockSpellGap longGap(3600.0);
    LogCapture log;
    {
        LockHolder holder(StorePath());
        const size_t threads = CountEntries("/proc/self/task");
        for (int round = 0; round < 3; ++round)
            EXPECT_FALSE(store.Save({7}, StoreFile::kTryLockOnce));
        EXPECT_EQ(CountEntries("/proc/self/task"), threads) << "no thread waits for the lock";
        EXPECT_EQ(ReadStoredBytes(StorePath()), (std::vector<UInt8>{5, 6}));
    }
    // Other players let the lock go and take it again, as they do when they
    // save in every frame.
    for (UInt8 round = 0; round < 3; ++round)
    {
        EXPECT_TRUE(store.Save({round}, StoreFile::kTryLockOnce));
        EXPECT_EQ(ReadStoredBytes(StorePath()), std::vector<UInt8>{round});
        LockHolder holder(StorePath());
        EXPECT_FALSE(store.Save({8}, StoreFile::kTryLockOnce));
    }
    EXPECT_EQ(log.Messages(), std::vector<std::string>{held});

    const HeldLockSpellGap noGap(0.0);
    LockHolder holder(StorePath());
    EXPECT_FALSE(store.Save({8}, StoreFile::kTryLockOnce));
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{held, held}));
}

// A load that could not take the lock renames nothing, also a file it
// cannot use: another process's save may have put its good file there since
// the read. The line says the file was left in place. A load that tries the
// lock once reads without it at once, with no wait and no waiting line.
TEST_F(StoreFileTest, ALoadWithoutTheLockLeavesAFileItCannotUseInPlace)
{
    struct Case
    {
        const char* what;
        // Makes the lock unavailable for the load; the holder (if any) stays
        // until the case ends.
        std::function<std::unique_ptr<LockHolder>(const std::string& storePath)> lockOut;
        StoreFile::LockWait wait;
        // What stands in the store's place before the load, and after it.
        std::vector<UInt8> before;
        std::vector<UInt8> after;
        // The lines: the wait's (if any), why the lock was not taken, and the
        // problem with the file (its start and end around the path).
        bool waits;
        const char* lockReason;
        const char* problemStart;
        const char* problemEnd;
    };
    const auto holdLock = [](const std::string& path) { return std::make_unique<LockHolder>(path); };
    const Case cases[] = {
        {"a lock held elsewhere; the file is refused while another save replaces it", holdLock, StoreFile::kWaitForLock,
         std::vector<UInt8>{1, 2, 3}, std::vector<UInt8>{'g', 'o', 'o', 'd'}, true,
         "another process held the lock for 0.01 s", "The test store file '", "' is damaged (refused)"},
        {"a lock held elsewhere, tried once; the file is refused while another save replaces it", holdLock,
         StoreFile::kTryLockOnce, std::vector<UInt8>{1, 2, 3}, std::vector<UInt8>{'g', 'o', 'o', 'd'}, false,
         "another process holds the lock", "The test store file '", "' is damaged (refused)"},
        {"a FIFO as the lock file; the file cannot be read",
         [](const std::string& path)
         {
             EXPECT_EQ(mkfifo((path + ".lock").c_str(), 0600), 0);
             return std::unique_ptr<LockHolder>();
         },
         StoreFile::kWaitForLock, std::vector<UInt8>(kTestMaximumSize + 1, 1),
         std::vector<UInt8>(kTestMaximumSize + 1, 1), false, "the lock file is not a regular file",
         "Could not read the test store file '", "' (it is too large)"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        const std::string path = Path("store-" + std::to_string(&test - cases));
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(test.before.data()), std::streamsize(test.before.size()));
        const std::unique_ptr<LockHolder> holder = test.lockOut(path);
        const LockWaitLimit shortWait(0.01);
        LogCapture log;
        // Another process's save puts its file in the store's place between
        // the read and the decoder's answer.
        const StoreFile::LoadResult result = Store(path).Load(
            [&path](const std::vector<UInt8>&, std::string& reason)
            {
                std::ofstream(path + ".other", std::ios::binary) << "good";
                EXPECT_EQ(rename((path + ".other").c_str(), path.c_str()), 0);
                reason = "refused";
                return false;
            },
            test.wait);
        EXPECT_EQ(result, StoreFile::kLoadFailed);
        std::vector<std::string> expected;
        if (test.waits)
            expected.push_back(
                "The lock '" + path +
                ".lock' of the test store file is held by another process: waiting for it up to 0.01 s.");
        expected.push_back("Could not lock the test store file '" + path + "' (" + test.lockReason +
                           "); temporary files of interrupted saves are left in place.");
        expected.push_back(test.problemStart + path + test.problemEnd +
                           "; it was left in place, as its lock was not taken, and the test store starts empty.");
        EXPECT_EQ(log.Messages(), expected);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path + ".damaged")));
        EXPECT_EQ(ReadStoredBytes(path), test.after);
    }
}

// Only a save's own temporary files are removed when the store is loaded,
// with one line naming them: a user's copies beside the store stay, and so do
// names that only look like a temporary file, also those of older players.
TEST_F(StoreFileTest, OnlyTheStoresOwnTemporaryFilesAreRemovedWithOneLine)
{
    // The name a save gives its temporary file, taken from a save.
    StoreFile::SetBeforeRenameHookForTests(&RecordTemporaryPath);
    const bool saved = Store().Save({5, 6}, StoreFile::kWaitForLock);
    StoreFile::SetBeforeRenameHookForTests(nullptr);
    ASSERT_TRUE(saved);
    const std::string leftover = gLastTemporaryPath;
    ASSERT_EQ(PathFileName(leftover).rfind("store.", 0), 0u) << leftover;
    // Left by saves cut off before their rename.
    MakeFile(PathFileName(leftover), "cut");
    std::string second = leftover;
    second.back() = second.back() == 'Z' ? 'Y' : 'Z';
    MakeFile(PathFileName(second), "cut");

    const std::vector<std::string> others = {
        "store.backup",
        "store.copy01",
        "store.saved1",
        "store.bak",
        "store.a1B2c3",
        "store.damaged",
        "other.a1B2c3",
        PathFileName(leftover) + "0",
        "other" + PathFileName(leftover).substr(5),
    };
    for (const std::string& name : others)
        MakeFile(name, "user");

    LogCapture log;
    std::vector<UInt8> decoded;
    EXPECT_EQ(LoadWithoutHanging(decoded), StoreFile::kLoadDecoded);
    EXPECT_EQ(decoded, (std::vector<UInt8>{5, 6}));
    const std::string first = std::min(leftover, second);
    const std::string last = std::max(leftover, second);
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"Temporary files of interrupted saves of the test store file '" + StorePath() +
                                       "' were removed: '" + first + "', '" + last + "'."});
    std::vector<std::string> expected = others;
    expected.push_back("store");
    expected.push_back("store.lock");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(), expected);
}

// A link in the lock file's place, leading nowhere or to a file, is refused
// as a lock file that is not a regular file is: nothing is made or locked
// where it leads, the load reads without the lock and the save fails, one
// line each.
TEST_F(StoreFileTest, ALinkInTheLockFilesPlaceIsRefused)
{
    std::filesystem::create_directories(Path("elsewhere"));
    MakeFile("elsewhere/kept", "kept");
    const std::string targets[] = {Path("elsewhere/created-by-the-store"), Path("elsewhere/kept")};
    for (const std::string& target : targets)
    {
        SCOPED_TRACE(target);
        ASSERT_TRUE(Store().Save({5, 6}, StoreFile::kWaitForLock));
        const std::string lockPath = StorePath() + ".lock";
        ASSERT_EQ(unlink(lockPath.c_str()), 0);
        ASSERT_EQ(symlink(target.c_str(), lockPath.c_str()), 0);

        LogCapture log;
        std::vector<UInt8> decoded;
        EXPECT_EQ(LoadWithoutHanging(decoded), StoreFile::kLoadDecoded);
        EXPECT_EQ(decoded, (std::vector<UInt8>{5, 6}));
        EXPECT_FALSE(SaveWithoutHanging(StorePath(), {7}));
        EXPECT_EQ(log.Messages(),
                  (std::vector<std::string>{"Could not lock the test store file '" + StorePath() +
                                                "' (the lock file is a link); temporary files of interrupted saves "
                                                "are left in place.",
                                            "Could not save the test store to '" + StorePath() + "': locking '" +
                                                lockPath + "' failed (the lock file is a link)."}));
        EXPECT_EQ(ReadStoredBytes(StorePath()), (std::vector<UInt8>{5, 6}));
        EXPECT_EQ(std::filesystem::symlink_status(lockPath).type(), std::filesystem::file_type::symlink);
        ASSERT_EQ(unlink(lockPath.c_str()), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(targets[0])));
    EXPECT_EQ(ReadStoredBytes(targets[1]), (std::vector<UInt8>{'k', 'e', 'p', 't'}));
}
} // namespace
