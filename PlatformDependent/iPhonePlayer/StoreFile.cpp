#include "PlatformDependent/iPhonePlayer/StoreFile.h"

#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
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
    bytes.clear();
    // Opened without waiting: a blocking open of a FIFO without a writer in
    // the file's place would never return. The type is checked before any
    // read, and a regular file reads as without the flag.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
    {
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
// An exclusive advisory lock (flock) on the lock file beside a store file,
// held for its scope; the kernel also drops it when the process ends. Every
// process that reads or writes the file takes it around its file operations,
// which are short, so taking it waits for the other process.
class StoreFileLock
{
public:
    explicit StoreFileLock(const std::string& storePath)
    {
        // Appending creates the file and never changes it.
        if (!m_File.Open(storePath + kLockFileSuffix, kAppendPermission, kSilentReturnOnOpenFail))
        {
            m_Error = errno;
            return;
        }
        if (!m_File.Lock(kFileLockExclusive, true))
        {
            m_Error = errno;
            m_File.Close();
        }
    }
    // Closing the file (File's destructor) releases the lock.

    bool IsHeld() const { return m_File.IsOpen(); }
    // The errno of the failed step when the lock is not held.
    int GetError() const { return m_Error; }

private:
    File m_File;
    int m_Error = 0;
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

// Whether anything has that name: a file of any type, or a link, also one
// that leads nowhere (a rename would replace it).
bool IsNameTaken(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 || errno != ENOENT;
}

// A name beside path that nothing has: "<path>.damaged", then
// "<path>.damaged-2", "<path>.damaged-3", ...
std::string FreeDamagedFileName(const std::string& path)
{
    std::string candidate = path + ".damaged";
    for (int number = 2; IsNameTaken(candidate); ++number)
        candidate = path + ".damaged-" + std::to_string(number);
    return candidate;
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
    const StoreFileLock lock(m_Path);
    if (lock.IsHeld())
        RemoveInterruptedSaves();
    else if (lock.GetError() != ENOENT)
        WarningString(Format("Could not lock the %s file '%s' (%s); temporary files of interrupted saves are left in "
                             "place.",
                             m_Name.c_str(), m_Path.c_str(), std::strerror(lock.GetError())));
    std::vector<UInt8> bytes;
    std::string reason;
    switch (ReadWholeFile(m_Path, m_MaximumSize, bytes, reason))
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
    const std::string keptPath = FreeDamagedFileName(m_Path);
    if (rename(m_Path.c_str(), keptPath.c_str()) == 0)
        ErrorString(Format("%s; it was kept as '%s' and %s.", problem.c_str(), keptPath.c_str(), m_EmptyState.c_str()));
    else
        ErrorString(Format("%s; it could not be kept as '%s' (%s) and %s.", problem.c_str(), keptPath.c_str(),
                           std::strerror(errno), m_EmptyState.c_str()));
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
    const StoreFileLock lock(m_Path);
    if (!lock.IsHeld())
    {
        ErrorString(Format("Could not save the %s to '%s': locking '%s%s' failed (%s).", m_Name.c_str(), m_Path.c_str(),
                           m_Path.c_str(), kLockFileSuffix, std::strerror(lock.GetError())));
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

void StoreFile::SetBeforeRenameHookForTests(RenameHook hook)
{
    gBeforeRenameHook.store(hook);
}
