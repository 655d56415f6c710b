/*
 * Turns the directory at the start of a web stream body into a file list and keeps the stream's
 * error state. ReadDirectory parses every entry into a local list before passing any to the
 * virtual AddFile; AddFileEntry is what appends to m_Files. The block helpers hand an error text
 * answered by FileStreamBlocks to SetErrorText, and an atomic flag mirrors whether the text is
 * empty, so HasError takes no lock.
 */
#include "PlatformDependent/CommonWebPlugin/FileStream.h"

#include "PlatformDependent/CommonWebPlugin/BigEndianReader.h"
#include "PlatformDependent/CommonWebPlugin/FileStreamBlocks.h"

#include <algorithm>
#include <climits>

namespace
{
const char kDirectoryError[] = "Invalid Orvex Web File (Can't read Directory).";

struct DirectoryEntry
{
    std::string name;
    int start;
    int end;
};

enum DirectoryStatus
{
    kDirectoryRead,
    // A read would pass the end of the given bytes.
    kDirectoryCut,
    // An entry cannot describe bytes of this body.
    kDirectoryInvalid,
};

DirectoryStatus ParseDirectory(const UInt8* bytes, int length, SInt64 totalSize, std::vector<DirectoryEntry>& entries)
{
    BigEndianReader reader = {bytes, bytes + std::max(length, 0)};
    UInt32 count = 0;
    if (!reader.ReadU32(count))
        return kDirectoryCut;
    // No reservation from the count: every entry is read before it is kept,
    // so a hostile count only runs into the end of the bytes.
    for (UInt32 i = 0; i < count; ++i)
    {
        DirectoryEntry entry;
        if (!reader.ReadString(entry.name))
            return kDirectoryCut;
        UInt32 offset = 0, size = 0;
        if (!reader.ReadU32(offset) || !reader.ReadU32(size))
            return kDirectoryCut;
        // Added in 64 bits so the sum cannot wrap: offset 4294967295 with size 2 gives 4294967297,
        // which is rejected, not 1. An entry may end exactly at totalSize.
        const UInt64 entryEnd = UInt64(offset) + UInt64(size);
        if (entryEnd > UInt64(INT_MAX) || SInt64(entryEnd) > totalSize)
            return kDirectoryInvalid;
        entry.start = int(offset);
        entry.end = int(entryEnd);
        entries.push_back(std::move(entry));
    }
    return kDirectoryRead;
}
} // namespace

FileStream::FileStream() : m_HasError(false)
{
}

FileStream::~FileStream() = default;

std::string FileStream::GetErrorText() const
{
    MutexAutoLock lock(m_ErrorMutex);
    return m_ErrorText;
}

void FileStream::SetErrorText(const std::string& text)
{
    MutexAutoLock lock(m_ErrorMutex);
    m_ErrorText = text;
    // Stored under the lock that guards the text, so concurrent setters cannot leave the two
    // disagreeing; an empty text clears the flag.
    m_HasError.store(!m_ErrorText.empty(), std::memory_order_release);
}

void FileStream::Fail(const std::string& text)
{
    MutexAutoLock lock(m_ErrorMutex);
    // Test and write share one lock, so of several Fail calls the first text stays.
    if (m_ErrorText.empty())
    {
        m_ErrorText = text;
        m_HasError.store(!m_ErrorText.empty(), std::memory_order_release);
    }
}

bool FileStream::ReadDirectory(const UInt8* bytes, int length, bool ignoreErrors)
{
    // A directory may be read again as more bytes arrive, so the old list goes first; after a
    // parse failure it stays empty.
    m_Files.clear();

    const SInt64 totalSize = GetTotalSize();
    std::vector<DirectoryEntry> entries;
    const DirectoryStatus status = ParseDirectory(bytes, length, totalSize, entries);
    if (status != kDirectoryRead)
    {
        // A cut directory may still be completed by later bytes, unless every
        // byte the directory may occupy is already here.
        const bool allBytesPresent = SInt64(length) >= std::min<SInt64>(totalSize, kFileStreamBlockSize);
        // With totalSize 250000, a directory cut at 50000 bytes is not final, but one cut at
        // 102400 is; with totalSize 3000, 3000 bytes settle it.
        const bool final = status == kDirectoryInvalid || allBytesPresent;
        if (!ignoreErrors || final)
            SetErrorText(kDirectoryError);
        return false;
    }

    for (const DirectoryEntry& entry : entries)
        AddFile(entry.name, entry.start, entry.end);
    // AddFile returns nothing, so its failure shows only in the error text; an error set before
    // this call also answers false.
    return !HasError();
}

void FileStream::AddFileEntry(const std::string& name, int start, int end, UInt8** blocks)
{
    FileEntry entry;
    entry.name = name;
    entry.startOffset = start;
    entry.endOffset = end;
    entry.blocks = blocks;
    m_Files.push_back(std::move(entry));
}

bool FileStream::MakeBlocks(FileStreamBlocks& blocks)
{
    const std::string error = blocks.MakeArray(GetTotalSize());
    if (error.empty())
        return true;
    SetErrorText(error);
    return false;
}

bool FileStream::StoreInBlocks(FileStreamBlocks& blocks, int offset, const UInt8* bytes, int count)
{
    const std::string error = blocks.Store(offset, bytes, count);
    if (error.empty())
        return true;
    SetErrorText(error);
    return false;
}

bool FileStream::ReadDirectoryFromBlocks(const FileStreamBlocks& blocks, int stored)
{
    if (stored <= 0 || !blocks.IsMade() || blocks.Get()[0] == nullptr)
        return true;
    // Blocks are separate allocations, so the read must stay within the first: 250000 stored bytes
    // are clamped to 102400.
    return ReadDirectory(blocks.Get()[0], std::min(stored, kFileStreamBlockSize), true);
}
