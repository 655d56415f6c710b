#include "PlatformDependent/iPhonePlayer/StoreFile.h"

#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Beside the file: "<path>.lock". Not a temporary file's name (it lacks
// their mark), so the clean-up never removes it.
const char kLockFileSuffix[] = ".lock";

std::atomic<StoreFile::RenameHook> gBeforeRenameHook{nullptr};

// Writes every byte, retrying after interruptions and short writes.
bool WriteAll(int descriptor, const UInt8* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = write(descriptor, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}
} // namespace

StoreFile::ReadResult StoreFile::ReadWholeFile(const std::string& path, size_t maximumSize, std::vector<UInt8>& bytes,
                                               std::string& reason)
{
    int openError = 0;
    return ReadFile(path, maximumSize, bytes, reason, openError);
}

StoreFile::ReadResult StoreFile::ReadFile(const std::string& path, size_t maximumSize, std::vector<UInt8>& bytes,
                                          std::string& reason, int& openError)
{
    bytes.clear();
    openError = 0;
    // Opened without waiting: a blocking open of a FIFO without a writer in
    // the file's place would never return. The type is checked before any
    // read, and a regular file reads as without the flag.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
    {
        openError = errno;
        if (errno == ENOENT)
            return kReadMissing;
        reason = std::strerror(errno);
        return kReadFailed;
    }
    ReadResult result = kReadOK;
    struct stat status;
    if (fstat(descriptor, &status) != 0)
    {
        reason = std::strerror(errno);
        result = kReadFailed;
    }
    else if (!S_ISREG(status.st_mode))
    {
        reason = "it is not a regular file";
        result = kReadFailed;
    }
    // The size may change while reading: read in steps up to one byte past
    // the limit and stop at the end of the file.
    size_t total = 0;
    while (result == kReadOK)
    {
        if (total > maximumSize)
        {
            reason = "it is too large";
            result = kReadFailed;
            break;
        }
        if (total == bytes.size())
            bytes.resize(std::min(total + 65536, maximumSize + 1));
        const ssize_t count = read(descriptor, bytes.data() + total, bytes.size() - total);
        if (count < 0)
        {
            if (errno == EINTR)
                continue;
            reason = std::strerror(errno);
            result = kReadFailed;
        }
        else if (count == 0)
            break;
        else
            total += size_t(count);
    }
    close(descriptor);
    bytes.resize(result == kReadOK ? total : 0);
    return result;
}

namespace
{
// How long a lock that another process holds is waited for, in seconds.
std::atomic<double> gLockWaitSeconds{StoreFile::kDefaultLockWaitSeconds};
// A wait for the lock shorter than this is not logged, in seconds.
constexpr double kQuietLockWaitSeconds = 1.0;
// StoreFile::kHeldLockSpellGapSeconds, or another gap a test set.
std::atomic<double> gHeldLockSpellGapSeconds{StoreFile::kHeldLockSpellGapSeconds};

// A lock file, as flock sees it.
typedef std::pair<dev_t, ino_t> LockFileKey;

// A blocking flock of one lock file on a thread of its own, so that a wait
// can stop waiting for it: the kernel hands a released lock to a blocked
// waiter, where retrying without blocking could miss it for as long as
// another process takes it again at once. The thread holds an open file of
// its own (the descriptor of the wait that started it), so once flock
// returns the lock belongs to that open file: a wait of the process takes the
// descriptor over, or, when none waits any more, the thread closes it, which
// lets the lock go at once. Then the thread ends; it is never joined.
//
// A wait that gives up leaves the thread blocked for as long as the holder
// keeps the lock (a process stopped while holding it), and every later wait
// for that lock file waits on the same thread: one thread and one descriptor
// per lock file, however often a wait gives up.
struct LockWaiter
{
    // The thread's, until flock failed or it was taken over or closed (-1).
    int descriptor = -1;
    // flock returned; error is its errno when it failed.
    bool done = false;
    int error = 0;
    // The waits that wait on it now.
    int waits = 0;
};

// The waiting threads of the process by lock file, and a condition each
// change of them is told by. Made once and never destroyed: its threads may
// outlive the process's static objects.
struct LockWaiters
{
    std::mutex mutex;
    std::condition_variable changed;
    std::map<LockFileKey, std::shared_ptr<LockWaiter>> byFile;
};

LockWaiters& GetLockWaiters()
{
    static LockWaiters* waiters = new LockWaiters();
    return *waiters;
}

void RunLockWaiter(LockFileKey key, std::shared_ptr<LockWaiter> waiter)
{
    int result = 0;
    do
        result = flock(waiter->descriptor, LOCK_EX);
    while (result != 0 && errno == EINTR);
    const int error = result != 0 ? errno : 0;

    LockWaiters& waiters = GetLockWaiters();
    const std::lock_guard<std::mutex> lock(waiters.mutex);
    waiter->done = true;
    waiter->error = error;
    // Taken with no wait to hand it to, or not taken: nothing is left to wait
    // on. Else the lock stays with the descriptor for a wait to take over.
    if (error != 0 || waiter->waits == 0)
    {
        close(waiter->descriptor);
        waiter->descriptor = -1;
        const auto found = waiters.byFile.find(key);
        if (found != waiters.byFile.end() && found->second == waiter)
            waiters.byFile.erase(found);
    }
    waiters.changed.notify_all();
}

// An exclusive advisory lock (flock) on the lock file beside a store file,
// held for its scope; the kernel also drops it when the process ends. Every
// process that reads or writes the file takes it around its file operations,
// which are short, so a lock held elsewhere is waited for, but at most
// gLockWaitSeconds: a process stopped while it holds the lock holds it for as
// long as it stays stopped. A wait past kQuietLockWaitSeconds is logged once
// (one warning line naming the lock). A lock that only tries once does not
// wait at all.
//
// The others lock the file at the lock path, so a lock taken on a lock file
// deleted since it was opened (and maybe made again by another process)
// locks nothing: it is let go, and the file at the path is opened and locked
// anew, within the bound of the first wait.
class StoreFileLock
{
public:
    // storeName outlives the lock: it names the store in the wait's line.
    StoreFileLock(const std::string& storePath, const std::string& storeName, StoreFile::LockWait wait)
        : m_LockPath(storePath + kLockFileSuffix), m_StoreName(storeName)
    {
        TakeLock(wait);
    }
    ~StoreFileLock()
    {
        // Closing the file releases the lock.
        if (m_Descriptor >= 0)
            close(m_Descriptor);
    }
    StoreFileLock(const StoreFileLock&) = delete;
    StoreFileLock& operator=(const StoreFileLock&) = delete;

    bool IsHeld() const { return m_Descriptor >= 0; }
    // When the lock is not held: whether it only tried once and another
    // holder had it, the errno of a failed open (0 when the lock file was
    // opened) and why, for the log.
    bool WasHeldElsewhere() const { return m_HeldElsewhere; }
    int GetOpenError() const { return m_OpenError; }
    const std::string& GetReason() const { return m_Reason; }

private:
    typedef std::chrono::steady_clock Clock;
    // The ends of one wait for a lock held elsewhere, counted from its start,
    // and whether it said that it waits.
    struct WaitBounds
    {
        double seconds = 0.0;
        Clock::time_point quietEnd;
        Clock::time_point end;
        bool said = false;
    };

    // Opens the lock file and locks it, again while the file locked turns
    // out to be no longer the one at the path.
    void TakeLock(StoreFile::LockWait wait)
    {
        std::optional<WaitBounds> bounds;
        for (;;)
        {
            if (!Open() || !LockOpenFile(wait, bounds))
                return;
            if (IsAtLockPath())
                return;
            close(m_Descriptor);
            m_Descriptor = -1;
        }
    }
    // Opens the lock file into m_Descriptor and learns its key. False,
    // failed, when it cannot be opened or is not a regular file.
    bool Open()
    {
        // Opened without waiting: a blocking open of a FIFO in the lock's
        // place would never return. Reading is enough for flock, and the
        // file is created when missing and never written. A link is not
        // followed, so nothing is made where it leads.
        m_Descriptor =
            open(m_LockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW, 0666);
        if (m_Descriptor < 0)
        {
            const int error = errno;
            struct stat status;
            if (error == ELOOP && lstat(m_LockPath.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
                Fail(0, "the lock file is a link");
            else
                Fail(error, std::strerror(error));
            return false;
        }
        struct stat status;
        if (fstat(m_Descriptor, &status) != 0)
            Fail(errno, std::strerror(errno));
        else if (!S_ISREG(status.st_mode))
            Fail(0, "the lock file is not a regular file");
        else
        {
            m_Key = LockFileKey(status.st_dev, status.st_ino);
            return true;
        }
        return false;
    }
    // Whether the lock file opened is still the one at the lock path.
    // Compared while it is open, so its inode number is not used again.
    bool IsAtLockPath() const
    {
        struct stat status;
        return lstat(m_LockPath.c_str(), &status) == 0 && LockFileKey(status.st_dev, status.st_ino) == m_Key;
    }
    // Locks the open lock file: at once when no one holds it, else as wait
    // asks. bounds are those of the wait, once one has started. False,
    // failed, when the lock is not taken.
    bool LockOpenFile(StoreFile::LockWait wait, std::optional<WaitBounds>& bounds)
    {
        if (TryLock())
            return true;
        if (errno != EWOULDBLOCK)
        {
            Fail(0, std::strerror(errno));
            return false;
        }
        if (wait == StoreFile::kTryLockOnce)
        {
            Fail(0, "another process holds the lock");
            m_HeldElsewhere = true;
            return false;
        }
        if (!bounds)
            bounds = StartWait();
        return WaitForLock(*bounds);
    }
    // False with errno when the lock is not taken (EWOULDBLOCK: held
    // elsewhere).
    bool TryLock() const
    {
        while (flock(m_Descriptor, LOCK_EX | LOCK_NB) != 0)
        {
            if (errno != EINTR)
                return false;
        }
        return true;
    }
    // Another process's save or load holds the lock for moments: only a
    // longer wait is logged.
    static WaitBounds StartWait()
    {
        WaitBounds bounds;
        bounds.seconds = gLockWaitSeconds.load();
        const auto start = Clock::now();
        bounds.quietEnd = start + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(std::min(kQuietLockWaitSeconds, bounds.seconds)));
        bounds.end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounds.seconds));
        return bounds;
    }
    // Waits on the process's waiting thread for the lock file until it has
    // the lock and this wait takes it over, or the bound passed. Says so
    // once, when the wait lasts past its quiet part. False, failed, when the
    // lock is not taken.
    bool WaitForLock(WaitBounds& bounds)
    {
        LockWaiters& waiters = GetLockWaiters();
        std::unique_lock<std::mutex> lock(waiters.mutex);
        for (;;)
        {
            const std::shared_ptr<LockWaiter> waiter = FindOrStartWaiter(waiters, lock);
            if (waiter == nullptr)
                return false;
            ++waiter->waits;
            waiters.changed.wait_until(lock, bounds.said ? bounds.end : bounds.quietEnd,
                                       [&waiter] { return waiter->done; });
            if (!waiter->done && !bounds.said)
            {
                // Said while still counted as waiting: a lock the thread
                // takes meanwhile stays with it for this wait.
                bounds.said = true;
                lock.unlock();
                WarningString(
                    Format("The lock '%s' of the %s file is held by another process: waiting for it up to %g s.",
                           m_LockPath.c_str(), m_StoreName.c_str(), bounds.seconds));
                lock.lock();
                --waiter->waits;
                continue;
            }
            --waiter->waits;
            if (!waiter->done)
                break;
            if (waiter->error != 0)
            {
                Fail(0, std::strerror(waiter->error));
                return false;
            }
            if (TakeOver(waiters, waiter))
                return true;
            // Another wait of the process took it first: wait again.
        }
        // Waited the whole bound. The thread stays for the next wait for
        // this lock file.
        Fail(0, Format("another process held the lock for %g s", bounds.seconds));
        return false;
    }
    // The process's waiting thread for the lock file, started with this
    // wait's descriptor when none waits for it. Null, failed, when the lock
    // file cannot be opened again or the thread cannot be started. Only with
    // waiters' mutex held, through lock.
    std::shared_ptr<LockWaiter> FindOrStartWaiter(LockWaiters& waiters, std::unique_lock<std::mutex>& lock)
    {
        for (;;)
        {
            const auto found = waiters.byFile.find(m_Key);
            if (found != waiters.byFile.end())
                return found->second;
            if (m_Descriptor >= 0)
                break;
            // This wait's descriptor went to a thread that another wait of
            // the process took the lock from: the lock file is opened again.
            lock.unlock();
            const bool opened = Open();
            lock.lock();
            if (!opened)
                return nullptr;
        }
        auto waiter = std::make_shared<LockWaiter>();
        waiter->descriptor = m_Descriptor;
        try
        {
            std::thread(&RunLockWaiter, m_Key, waiter).detach();
        }
        catch (const std::system_error& failure)
        {
            Fail(0, std::strerror(failure.code().value()));
            return nullptr;
        }
        m_Descriptor = -1;
        waiters.byFile.emplace(m_Key, waiter);
        return waiter;
    }
    // Takes the lock over from a waiting thread that has taken it: the
    // thread's open file becomes this lock's. False when another wait of the
    // process took it over first. Only with waiters' mutex held.
    bool TakeOver(LockWaiters& waiters, const std::shared_ptr<LockWaiter>& waiter)
    {
        if (waiter->descriptor < 0)
            return false;
        const auto current = waiters.byFile.find(m_Key);
        if (current != waiters.byFile.end() && current->second == waiter)
            waiters.byFile.erase(current);
        if (m_Descriptor >= 0)
            close(m_Descriptor);
        m_Descriptor = waiter->descriptor;
        waiter->descriptor = -1;
        return true;
    }
    void Fail(int openError, std::string reason)
    {
        if (m_Descriptor >= 0)
            close(m_Descriptor);
        m_Descriptor = -1;
        m_OpenError = openError;
        m_Reason = std::move(reason);
    }

    std::string m_LockPath;
    const std::string& m_StoreName;
    LockFileKey m_Key;
    int m_Descriptor = -1;
    bool m_HeldElsewhere = false;
    int m_OpenError = 0;
    std::string m_Reason;
};

// Between the store's name and the six letters or digits mkostemp puts in
// place of "XXXXXX" in a save's temporary file's name: a mark of the store's
// own, so that no other file beside it (a user's "<name>.backup" or
// "<name>.copy01") is taken for a temporary file. Temporary files of older
// players ("<name>.XXXXXX") cannot be told from such files and are left.
const char kTemporaryFileMark[] = ".orvex-save-";
constexpr size_t kTemporaryFileMarkLength = sizeof(kTemporaryFileMark) - 1;
constexpr size_t kTemporaryFileRandomLength = 6;

// Whether name is a save's temporary file of the store named base.
bool IsTemporaryFileName(const std::string& name, const std::string& base)
{
    const size_t prefixLength = base.size() + kTemporaryFileMarkLength;
    if (name.size() != prefixLength + kTemporaryFileRandomLength || name.compare(0, base.size(), base) != 0 ||
        name.compare(base.size(), kTemporaryFileMarkLength, kTemporaryFileMark) != 0)
        return false;
    for (size_t index = prefixLength; index < name.size(); ++index)
    {
        const unsigned char character = static_cast<unsigned char>(name[index]);
        if (!std::isalnum(character))
            return false;
    }
    return true;
}

// How many names FreeDamagedFileName tries: "<path>.damaged" and up to
// "<path>.damaged-1000".
constexpr int kMaximumKeptFiles = 1000;

// Whether anything has that name: a file of any type, or a link, also one
// that leads nowhere (a rename would replace it). kNameUnknown, with errno,
// when the name cannot be looked at (a part of the path is not a folder, a
// folder that cannot be searched).
enum NameState
{
    kNameFree,
    kNameTaken,
    kNameUnknown,
};
NameState LookAtName(const std::string& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) == 0)
        return kNameTaken;
    return errno == ENOENT ? kNameFree : kNameUnknown;
}

// A name beside path that nothing has: "<path>.damaged", then
// "<path>.damaged-2", "<path>.damaged-3", ... False, with the name tried
// last and why, when a name cannot be looked at or every name up to
// kMaximumKeptFiles is taken.
bool FreeDamagedFileName(const std::string& path, std::string& name, std::string& reason)
{
    name = path + ".damaged";
    for (int number = 2;; ++number)
    {
        switch (LookAtName(name))
        {
        case kNameFree:
            return true;
        case kNameUnknown:
            reason = std::strerror(errno);
            return false;
        case kNameTaken:
            break;
        }
        if (number > kMaximumKeptFiles)
        {
            reason = "it and every name before it are taken";
            return false;
        }
        name = path + ".damaged-" + std::to_string(number);
    }
}
} // namespace

StoreFile::StoreFile(std::string path, std::string name, std::string emptyState, size_t maximumSize)
    : m_Path(std::move(path)), m_Name(std::move(name)), m_EmptyState(std::move(emptyState)), m_MaximumSize(maximumSize)
{
}

StoreFile::LoadResult StoreFile::Load(const Decoder& decode, LockWait wait) const
{
    // Held until the read and a damaged file's renaming are done: no save of
    // another process runs meanwhile, so every temporary file left is one of
    // an interrupted save.
    const StoreFileLock lock(m_Path, m_Name, wait);
    if (lock.IsHeld())
        RemoveInterruptedSaves();
    std::vector<UInt8> bytes;
    std::string reason;
    int openError = 0;
    const ReadResult read = ReadFile(m_Path, m_MaximumSize, bytes, reason, openError);
    // A missing folder is a missing file. When the lock file could not be
    // opened for the reason the file itself could not (its folder is not a
    // folder or cannot be entered), the read's line says it all.
    if (!lock.IsHeld() && lock.GetOpenError() != ENOENT &&
        !(read == kReadFailed && lock.GetOpenError() != 0 && lock.GetOpenError() == openError))
        WarningString(Format("Could not lock the %s file '%s' (%s); temporary files of interrupted saves are left in "
                             "place.",
                             m_Name.c_str(), m_Path.c_str(), lock.GetReason().c_str()));
    std::string problem;
    switch (read)
    {
    case kReadMissing:
        return kLoadMissing;
    case kReadFailed:
        problem = Format("Could not read the %s file '%s' (%s)", m_Name.c_str(), m_Path.c_str(), reason.c_str());
        break;
    case kReadOK:
        if (decode(bytes, reason))
            return kLoadDecoded;
        problem = Format("The %s file '%s' is damaged (%s)", m_Name.c_str(), m_Path.c_str(), reason.c_str());
        break;
    }
    if (lock.IsHeld())
        KeepAside(problem);
    // Without the lock another process's save may have put its file in the
    // place of the one read since: nothing is renamed. A folder that cannot
    // be reached (the lock file could not be opened for the reason the file
    // could not) has no name beside the file to keep it under.
    else if (lock.GetOpenError() != 0 && lock.GetOpenError() == openError)
        ErrorString(Format("%s; it could not be kept as '%s.damaged' (%s) and %s.", problem.c_str(), m_Path.c_str(),
                           lock.GetReason().c_str(), m_EmptyState.c_str()));
    else
        ErrorString(Format("%s; it was left in place, as its lock was not taken, and %s.", problem.c_str(),
                           m_EmptyState.c_str()));
    return kLoadFailed;
}

void StoreFile::KeepAside(const std::string& problem) const
{
    // The next save would replace the file: keep it under another name
    // first, so whatever it still holds can be recovered. A rename moves
    // what stands there whatever its type, without opening it.
    std::string keptPath;
    std::string reason;
    if (FreeDamagedFileName(m_Path, keptPath, reason))
    {
        if (rename(m_Path.c_str(), keptPath.c_str()) == 0)
        {
            ErrorString(
                Format("%s; it was kept as '%s' and %s.", problem.c_str(), keptPath.c_str(), m_EmptyState.c_str()));
            return;
        }
        reason = std::strerror(errno);
    }
    ErrorString(Format("%s; it could not be kept as '%s' (%s) and %s.", problem.c_str(), keptPath.c_str(),
                       reason.c_str(), m_EmptyState.c_str()));
}

void StoreFile::RemoveInterruptedSaves() const
{
    const std::string folder = PathParentDirectory(m_Path);
    const std::string base = PathFileName(m_Path);
    DIR* directory = opendir(folder.empty() ? "." : folder.c_str());
    if (directory == nullptr)
        return;
    std::vector<std::string> leftovers;
    while (const dirent* entry = readdir(directory))
    {
        if (IsTemporaryFileName(entry->d_name, base))
            leftovers.push_back(PathJoin(folder, entry->d_name));
    }
    closedir(directory);
    std::sort(leftovers.begin(), leftovers.end());
    std::string removed;
    for (const std::string& leftover : leftovers)
    {
        if (unlink(leftover.c_str()) == 0)
            removed += Format("%s'%s'", removed.empty() ? "" : ", ", leftover.c_str());
    }
    if (!removed.empty())
        WarningString(Format("Temporary files of interrupted saves of the %s file '%s' were removed: %s.",
                             m_Name.c_str(), m_Path.c_str(), removed.c_str()));
}

bool StoreFile::Save(const std::vector<UInt8>& bytes, LockWait wait) const
{
    if (bytes.size() > m_MaximumSize)
    {
        ErrorString(Format("Could not save the %s to '%s': %zu bytes are more than the %zu it may hold.",
                           m_Name.c_str(), m_Path.c_str(), bytes.size(), m_MaximumSize));
        return false;
    }
    const std::string folder = PathParentDirectory(m_Path);
    if (!folder.empty() && !CreateDirectoryRecursive(folder))
    {
        ErrorString(
            Format("Could not save the %s: the folder '%s' cannot be created.", m_Name.c_str(), folder.c_str()));
        return false;
    }

    // Held from the temporary file's making to its rename (or removal), so
    // that another process's load never takes it for a leftover.
    const StoreFileLock lock(m_Path, m_Name, wait);
    if (lock.WasHeldElsewhere())
    {
        // Once a spell, not at every save of a change made in each frame,
        // nor after each save that found the lock free between two holds.
        if (StartsHeldLockSpell())
            WarningString(Format("The lock '%s%s' of the %s file is held by another process: the changes are kept in "
                                 "memory for the next save.",
                                 m_Path.c_str(), kLockFileSuffix, m_Name.c_str()));
        return false;
    }
    if (!lock.IsHeld())
    {
        ErrorString(Format("Could not save the %s to '%s': locking '%s%s' failed (%s).", m_Name.c_str(), m_Path.c_str(),
                           m_Path.c_str(), kLockFileSuffix, lock.GetReason().c_str()));
        return false;
    }

    // A temporary file in the same folder, so that the rename stays on one
    // file system and replaces the old file in one step.
    std::string pattern = m_Path + kTemporaryFileMark + std::string(kTemporaryFileRandomLength, 'X');
    const int descriptor = mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0)
    {
        ErrorString(Format("Could not save the %s to '%s': creating a temporary file failed (%s).", m_Name.c_str(),
                           m_Path.c_str(), std::strerror(errno)));
        return false;
    }
    const std::string temporaryPath = pattern;

    const char* failedStep = nullptr;
    int error = 0;
    if (!WriteAll(descriptor, bytes.data(), bytes.size()))
        failedStep = "writing";
    else if (fsync(descriptor) != 0)
        failedStep = "flushing";
    if (failedStep != nullptr)
        error = errno;
    if (close(descriptor) != 0 && failedStep == nullptr)
    {
        failedStep = "closing";
        error = errno;
    }
    if (failedStep == nullptr)
    {
        if (RenameHook hook = gBeforeRenameHook.load())
            hook(temporaryPath);
    }
    if (failedStep == nullptr && rename(temporaryPath.c_str(), m_Path.c_str()) != 0)
    {
        failedStep = "renaming";
        error = errno;
    }
    if (failedStep != nullptr)
    {
        unlink(temporaryPath.c_str());
        ErrorString(Format("Could not save the %s to '%s': %s the file failed (%s).", m_Name.c_str(), m_Path.c_str(),
                           failedStep, std::strerror(error)));
        return false;
    }

    // Make the rename itself durable.
    const int folderDescriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0)
    {
        fsync(folderDescriptor);
        close(folderDescriptor);
    }
    return true;
}

bool StoreFile::StartsHeldLockSpell() const
{
    const SInt64 now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    const SInt64 last = m_HeldElsewhereTime.exchange(now);
    return last == kNeverHeldElsewhere || double(now - last) >= gHeldLockSpellGapSeconds.load() * 1e9;
}

void StoreFile::SetLockWaitLimit(double seconds)
{
    gLockWaitSeconds.store(seconds);
}

void StoreFile::SetHeldLockSpellGapForTests(double seconds)
{
    gHeldLockSpellGapSeconds.store(seconds);
}

void StoreFile::SetBeforeRenameHookForTests(RenameHook hook)
{
    gBeforeRenameHook.store(hook);
}
