#pragma once

// A file opened through the C library's streams, read and written at explicit
// byte positions.

#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstddef>
#include <cstdio>
#include <string>

// How File::Open and OpenFileWithPermission open a file.
enum FilePermission
{
    kReadPermission = 0,      // "rb": the file must exist
    kWritePermission = 1,     // "wb": created, or truncated when it exists
    kReadWritePermission = 2, // "r+b": the file must exist
    kAppendPermission = 3,    // "ab": writes go to the end
};

// Bits of File::Open's options.
enum FileOpenOptions
{
    kNormalBehavior = 0,
    // No log line when the open fails.
    kSilentReturnOnOpenFail = 1,
    // Up to 5 attempts, 0.2 s apart, for files another process is replacing.
    kRetryOnOpenFail = 2,
};

// Advisory whole-file locks (flock semantics: held by the open file, shared
// with nobody else that opened the file separately).
enum FileLockKind
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockUnlock = 8,
};

// One thread uses a File at a time. The position is where the next Write
// starts and what Read compares its position with; it is -1 after a failed
// seek, read or write, which makes the next positioned call seek again.
class File
{
public:
    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens the path (made absolute against the engine's current directory)
    // after closing any open stream. In append mode the position starts at
    // the file's length. A failure is logged unless kSilentReturnOnOpenFail.
    bool Open(const std::string& path, FilePermission permission, int options = kNormalBehavior);
    // Always true; a failing close is logged.
    bool Close();

    // Reads up to length bytes starting at position; returns the count read.
    // A short count at the end of the file is no error; a failed seek or read
    // answers 0 and sets the position to -1.
    size_t Read(SInt64 position, void* buffer, size_t length);
    // Writes at the current position; true when every byte was written.
    bool Write(const void* data, size_t length);
    // Writes at the given position; true when every byte was written.
    bool WriteAt(SInt64 position, const void* data, size_t length);

    // Takes or releases an advisory lock on the whole file; not blocking
    // answers false at once when another holder is in the way.
    bool Lock(FileLockKind kind, bool block);

    // Tests only: a retrying Open calls hook with the path and the number of
    // the attempt that failed (from 1), before it waits for the next one, so
    // that a test can act between two attempts. Null (the default) calls
    // nothing.
    typedef void (*OpenRetryHook)(const std::string& path, int failedAttempt);
    static void SetOpenRetryHookForTests(OpenRetryHook hook);

    bool IsOpen() const { return m_Handle != nullptr; }
    const std::string& GetPath() const { return m_Path; }
    SInt64 GetPosition() const { return m_Position; }

private:
    bool SeekTo(SInt64 position);

    std::string m_Path;
    FILE* m_Handle;
    SInt64 m_Position;
    // The C library needs a positioning call between a write and a read on
    // the same stream (and back); this records the direction of the last one.
    enum LastOperation
    {
        kLastNone,
        kLastRead,
        kLastWrite
    };
    LastOperation m_LastOperation;
};
