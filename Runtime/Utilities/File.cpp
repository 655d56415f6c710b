/*
 * Reads, writes and locks a file through a stdio stream, opened with optional retries. The object
 * tracks the stream's offset and whether the last transfer was a read or a write, so that
 * positioned calls seek only when the offset differs or the direction changes. An offset of -1
 * means unknown: it matches no real position, so the next positioned call seeks first.
 */
#include "Runtime/Utilities/File.h"

#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"

#include <atomic>
#include <cerrno>
#include <sys/file.h>

namespace
{
// With retries on, a file that never opens costs five attempts and four sleeps of 0.2 seconds,
// about 0.8 seconds on the calling thread.
const int kOpenAttempts = 5;
const double kOpenRetryDelaySeconds = 0.2;

std::atomic<File::OpenRetryHook> gOpenRetryHook{nullptr};
} // namespace

File::File() : m_Handle(nullptr), m_Position(0), m_LastOperation(kLastNone)
{
}

File::~File()
{
    Close();
}

bool File::Open(const std::string& path, FilePermission permission, int options)
{
    Close();
    m_Path = path;
    for (int attempt = 1;; ++attempt)
    {
        m_Handle = OpenFileWithPermission(path, permission);
        if (m_Handle != nullptr)
        {
            m_Position = 0;
            m_LastOperation = kLastNone;
            if (permission == kAppendPermission)
            {
                // Appending streams report their end only once positioned there.
                if (fseeko(m_Handle, 0, SEEK_END) == 0)
                    m_Position = ftello(m_Handle);
                else
                    m_Position = -1;
            }
            return true;
        }
        if ((options & kRetryOnOpenFail) == 0 || attempt >= kOpenAttempts)
            break;
        // Runs after failed attempts 1 to 4; the fifth failure leaves the loop above.
        if (OpenRetryHook hook = gOpenRetryHook.load())
            hook(path, attempt);
        Thread::Sleep(kOpenRetryDelaySeconds);
    }
    if ((options & kSilentReturnOnOpenFail) == 0)
        ErrorString("Failed to open file at path: " + path);
    return false;
}

void File::SetOpenRetryHookForTests(OpenRetryHook hook)
{
    gOpenRetryHook.store(hook);
}

bool File::Close()
{
    if (m_Handle != nullptr)
    {
        if (fclose(m_Handle) != 0)
            ErrorString("Closing file " + m_Path);
    }
    // The stream is gone even when fclose fails, so the handle is dropped either way.
    m_Handle = nullptr;
    m_Path.clear();
    return true;
}

// Needs an open handle, which the callers check. The seek also serves as the positioning call that
// stdio requires between a write and a read, so Read and WriteAt come here on a change of
// direction even when the offset already matches.
bool File::SeekTo(SInt64 position)
{
    if (fseeko(m_Handle, position, SEEK_SET) != 0)
    {
        m_Position = -1;
        return false;
    }
    m_Position = position;
    return true;
}

size_t File::Read(SInt64 position, void* buffer, size_t length)
{
    if (m_Handle == nullptr)
    {
        ErrorString("Reading failed because the file was not opened");
        return 0;
    }
    if ((position != m_Position || m_LastOperation == kLastWrite) && !SeekTo(position))
        return 0;
    m_LastOperation = kLastRead;
    // Drops an end-of-file or error mark left by an earlier call, so that ferror below speaks for
    // this read alone.
    clearerr(m_Handle);
    size_t count = fread(buffer, 1, length, m_Handle);
    // A short count without an error is the end of the file: asking for 100 bytes with 30 left
    // returns 30 and advances the position by 30.
    if (count < length && ferror(m_Handle))
    {
        m_Position = -1;
        return 0;
    }
    m_Position += static_cast<SInt64>(count);
    return count;
}

bool File::Write(const void* data, size_t length)
{
    if (m_Handle == nullptr)
    {
        ErrorString("Writing failed because the file was not opened");
        return false;
    }
    // Switching from reading to writing needs a positioning call.
    if (m_LastOperation == kLastRead && fseeko(m_Handle, 0, SEEK_CUR) != 0)
    {
        m_Position = -1;
        return false;
    }
    m_LastOperation = kLastWrite;
    size_t count = fwrite(data, 1, length, m_Handle);
    if (count != length)
    {
        // Part of the data may have gone out: the stream's offset is unknown.
        m_Position = -1;
        return false;
    }
    // An unknown position stays unknown, so the next positioned call seeks.
    if (m_Position >= 0)
        m_Position += static_cast<SInt64>(length);
    return true;
}

bool File::WriteAt(SInt64 position, const void* data, size_t length)
{
    if (m_Handle == nullptr)
    {
        ErrorString("Writing failed because the file was not opened");
        return false;
    }
    if ((position != m_Position || m_LastOperation == kLastRead) && !SeekTo(position))
        return false;
    m_LastOperation = kLastWrite;
    size_t count = fwrite(data, 1, length, m_Handle);
    if (count != length)
    {
        m_Position = -1;
        return false;
    }
    m_Position += static_cast<SInt64>(length);
    return true;
}

bool File::Lock(FileLockKind kind, bool block)
{
    if (m_Handle == nullptr)
        return false;
    // A kind that is neither shared nor exclusive releases the lock.
    int operation = kind == kFileLockShared ? LOCK_SH : kind == kFileLockExclusive ? LOCK_EX : LOCK_UN;
    if (!block)
        operation |= LOCK_NB;
    int result;
    do
    {
        result = flock(fileno(m_Handle), operation);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}
