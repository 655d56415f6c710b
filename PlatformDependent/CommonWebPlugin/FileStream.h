#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <string>
#include <vector>

class FileStreamBlocks;

// Memory streams keep the body in blocks of this many bytes; the directory
// must lie within the first block's worth of the body for every stream kind.
constexpr int kFileStreamBlockSize = 102400;

// What FileStream::GetKind answers.
enum FileStreamKind
{
    kFileStreamCompressedMemory = 0,
    kFileStreamCompressedDiskCache = 1,
    kFileStreamStoredMemory = 2,
    kFileStreamStoredDiskCache = 3,
};

// One named file of a web stream body. Offsets count from the start of the
// uncompressed body; the file's bytes are [startOffset, endOffset).
struct FileEntry
{
    std::string name;
    int endOffset = 0;
    // Block array of the memory stream that holds the bytes (block n holds
    // body bytes [n * kFileStreamBlockSize, (n + 1) * kFileStreamBlockSize));
    // null for the cache streams, whose files live on disk.
    UInt8** blocks = nullptr;
    int startOffset = 0;
};

// Receiver of a web stream body: takes the body's bytes in order, decodes and
// stores them, and lists the body's files. Failures are reported by a
// non-empty error text that the owner reads after each call; once set, later
// data is ignored.
//
// The worker thread of a web stream feeds the stream; the main thread may read
// the processed size, the error text and (memory kinds) the directory while it
// does. The error text is guarded, the sizes are atomic.
class FileStream
{
public:
    FileStream();
    virtual ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Adds a directory entry for body bytes [start, end).
    virtual void AddFile(const std::string& name, int start, int end) = 0;
    // No more data will come.
    virtual void Finish() = 0;
    // The next count bytes of the body.
    virtual void FeedData(const UInt8* bytes, int count) = 0;
    virtual int GetKind() const = 0;
    // Length of the uncompressed body.
    virtual int GetTotalSize() const = 0;
    // Uncompressed body bytes stored so far. Raised only after the bytes it
    // covers are stored (release); readers on other threads see them.
    virtual int GetProcessedSize() const = 0;

    // Rebuilds the file list from the directory at the start of the body:
    // u32 file count, then per file its NUL-terminated name, u32 offset and
    // u32 size (big-endian). An entry whose end overflows or lies beyond the
    // total body size makes the directory invalid. On failure the error text
    // becomes "Invalid Orvex Web File (Can't read Directory).", except that
    // with ignoreErrors a directory that is only cut short, while more of it
    // may still arrive, leaves the error text alone. Answers false on failure
    // or when adding the entries set an error text.
    bool ReadDirectory(const UInt8* bytes, int length, bool ignoreErrors);

    const std::vector<FileEntry>& GetFiles() const { return m_Files; }
    std::string GetErrorText() const;
    bool HasError() const { return m_HasError.load(std::memory_order_acquire); }
    // The owner found the body unusable: sets the error text unless one is
    // set already. A failed stream stores nothing more, and Finish commits
    // nothing.
    void Fail(const std::string& text);

protected:
    void SetErrorText(const std::string& text);
    // Lists body bytes [start, end) as a file; blocks is the memory stream's
    // block array, null for the cache streams.
    void AddFileEntry(const std::string& name, int start, int end, UInt8** blocks = nullptr);
    // Makes a memory stream's block array for the total body size; on failure
    // sets the error text and answers false.
    bool MakeBlocks(FileStreamBlocks& blocks);
    // Stores body bytes [offset, offset + count) in a memory stream's blocks,
    // making the blocks they reach; on failure sets the error text and
    // answers false. The caller raises the processed size only on success.
    bool StoreInBlocks(FileStreamBlocks& blocks, int offset, const UInt8* bytes, int count);
    // Re-reads the directory from the first of a memory stream's blocks over
    // the stored bytes (at most one block), ignoring a directory that is still
    // cut short. True without reading when nothing is stored.
    bool ReadDirectoryFromBlocks(const FileStreamBlocks& blocks, int stored);

    std::vector<FileEntry> m_Files;

private:
    mutable Mutex m_ErrorMutex;
    std::string m_ErrorText;
    std::atomic<bool> m_HasError;
};
