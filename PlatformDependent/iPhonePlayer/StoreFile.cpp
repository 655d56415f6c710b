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
#include <memory>
#include <mutex>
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
// Beside the file: "<path>.lock". Not a temporary file's name (the suffix is
// not six letters), so the clean-up never removes it.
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

// A blocking flock of an open file on a thread of its own, so that the
// caller can stop waiting for it: the kernel hands a released lock to a
// blocked waiter, where retrying without blocking could miss it for as long
// as another process takes it again at once. The thread holds its own
// duplicate of the descriptor, which shares the lock with the caller's; it
// closes it once flock returns, so a lock taken after the caller gave up
// (and closed its descriptor) goes with that last descriptor at once. The
// thread ends when flock returns; it is never joined.
class LockWait
{
public:
    enum Outcome
    {
        kWaiting,
        kTaken,
        kFailed,
    };

    // Null, with errno, when the thread cannot be started.
    static std::shared_ptr<LockWait> Start(int descriptor)
    {
        const int duplicate = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
        if (duplicate < 0)
            return nullptr;
        std::shared_ptr<LockWait> wait = std::make_shared<LockWait>();
        try
        {
            std::thread(&LockWait::Run, wait, duplicate).detach();
        }
        catch (const std::system_error& failure)
        {
            close(duplicate);
            errno = failure.code().value();
            return nullptr;
        }
        return wait;
    }

    // Waits up to duration for flock to return; error is its errno when it
    // failed.
    Outcome WaitFor(std::chrono::duration<double> duration, int& error)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait_for(lock, duration, [this] { return m_Outcome != kWaiting; });
        error = m_Error;
        return m_Outcome;
    }

private:
    static void Run(const std::shared_ptr<LockWait>& wait, int duplicate)
    {
        int result = 0;
        do
            result = flock(duplicate, LOCK_EX);
        while (result != 0 && errno == EINTR);
        const int error = result != 0 ? errno : 0;
        close(duplicate);
        std::lock_guard<std::mutex> lock(wait->m_Mutex);
        wait->m_Outcome = result == 0 ? kTaken : kFailed;
        wait->m_Error = error;
        wait->m_Changed.notify_all();
    }

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    Outcome m_Outcome = kWaiting;
    int m_Error = 0;
};

// An exclusive advisory lock (flock) on the lock file beside a store file,
// held for its scope; the kernel also drops it when the process ends. Every
// process that reads or writes the file takes it around its file operations,
// which are short, so a lock held elsewhere is waited for, but at most
// gLockWaitSeconds: a process stopped while it holds the lock holds it for as
// long as it stays stopped. A wait past kQuietLockWaitSeconds is logged once
// (one warning line naming the lock).
class StoreFileLock
{
public:
    StoreFileLock(const std::string& storePath, const std::string& storeName)
    {
        const std::string lockPath = storePath + kLockFileSuffix;
        // Opened without waiting: a blocking open of a FIFO in the lock's
        // place would never return. Reading is enough for flock, and the
        // file is created when missing and never written.
        m_Descriptor = open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
        if (m_Descriptor < 0)
        {
            Fail(errno, std::strerror(errno));
            return;
        }
        struct stat status;
        if (fstat(m_Descriptor, &status) != 0)
            Fail(errno, std::strerror(errno));
        else if (!S_ISREG(status.st_mode))
            Fail(0, "the lock file is not a regular file");
        else
            TakeLock(lockPath, storeName);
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
    // When the lock is not held: the errno of a failed open (0 when the lock
    // file was opened) and why, for the log.
    int GetOpenError() const { return m_OpenError; }
    const std::string& GetReason() const { return m_Reason; }

private:
    void TakeLock(const std::string& lockPath, const std::string& storeName)
    {
        if (TryLock())
            return;
        if (errno != EWOULDBLOCK)
        {
            Fail(0, std::strerror(errno));
            return;
        }
        // Another process's save or load holds it for moments: only a
        // longer wait is logged.
        const double waitSeconds = gLockWaitSeconds.load();
        const std::shared_ptr<LockWait> wait = LockWait::Start(m_Descriptor);
        if (wait == nullptr)
        {
            Fail(0, std::strerror(errno));
            return;
        }
        const std::chrono::duration<double> quiet(std::min(kQuietLockWaitSeconds, waitSeconds));
        int error = 0;
        LockWait::Outcome outcome = wait->WaitFor(quiet, error);
        if (outcome == LockWait::kWaiting)
        {
            WarningString(Format("The lock '%s' of the %s file is held by another process: waiting for it up to %g s.",
                                 lockPath.c_str(), storeName.c_str(), waitSeconds));
            outcome = wait->WaitFor(std::chrono::duration<double>(waitSeconds) - quiet, error);
        }
        if (outcome == LockWait::kTaken)
            return;
        Fail(0, outcome == LockWait::kFailed ? std::strerror(error)
                                             : Format("another process held the lock for %g s", waitSeconds));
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
    void Fail(int openError, std::string reason)
    {
        if (m_Descriptor >= 0)
            close(m_Descriptor);
        m_Descriptor = -1;
        m_OpenError = openError;
        m_Reason = std::move(reason);
    }

    int m_Descriptor = -1;
    int m_OpenError = 0;
    std::string m_Reason;
};

// Whether name is base followed by "." and the six letters or digits that
// mkostemp puts in place of "XXXXXX": a save's temporary file.
bool IsTemporaryFileName(const std::string& name, const std::string& base)
{
    if (name.size() != base.size() + 7 || name.compare(0, base.size(), base) != 0 || name[base.size()] != '.')
        return false;
    for (size_t index = base.size() + 1; index < name.size(); ++index)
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

StoreFile::LoadResult StoreFile::Load(const Decoder& decode) const
{
    // Held until the read and a damaged file's renaming are done: no save of
    // another process runs meanwhile, so every temporary file left is one of
    // an interrupted save.
    const StoreFileLock lock(m_Path, m_Name);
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
    switch (read)
    {
    case kReadMissing:
        return kLoadMissing;
    case kReadFailed:
        KeepAside(Format("Could not read the %s file '%s' (%s)", m_Name.c_str(), m_Path.c_str(), reason.c_str()));
        return kLoadFailed;
    case kReadOK:
        break;
    }
    if (decode(bytes, reason))
        return kLoadDecoded;
    KeepAside(Format("The %s file '%s' is damaged (%s)", m_Name.c_str(), m_Path.c_str(), reason.c_str()));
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
    for (const std::string& leftover : leftovers)
        unlink(leftover.c_str());
}

bool StoreFile::Save(const std::vector<UInt8>& bytes) const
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
    const StoreFileLock lock(m_Path, m_Name);
    if (!lock.IsHeld())
    {
        ErrorString(Format("Could not save the %s to '%s': locking '%s%s' failed (%s).", m_Name.c_str(), m_Path.c_str(),
                           m_Path.c_str(), kLockFileSuffix, lock.GetReason().c_str()));
        return false;
    }

    // A temporary file in the same folder, so that the rename stays on one
    // file system and replaces the old file in one step.
    std::string pattern = m_Path + ".XXXXXX";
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

void StoreFile::SetLockWaitLimit(double seconds)
{
    gLockWaitSeconds.store(seconds);
}

void StoreFile::SetBeforeRenameHookForTests(RenameHook hook)
{
    gBeforeRenameHook.store(hook);
}
