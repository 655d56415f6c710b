#include "PlatformDependent/CommonWebPlugin/UncompressedFileStream.h"

#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <algorithm>
#include <climits>
#include <new>

UncompressedFileStream::UncompressedFileStream()
    : m_TotalSize(0), m_ProcessedSize(0), m_StoredSize(0), m_BlockCount(0), m_Blocks(nullptr)
{
}

UncompressedFileStream::~UncompressedFileStream()
{
    FreeBlocks();
}

void UncompressedFileStream::AddFile(const std::string& name, int start, int end)
{
    if (GetStoredSize() < end)
        return;
    FileEntry entry;
    entry.name = name;
    entry.startOffset = start;
    entry.endOffset = end;
    entry.blocks = m_Blocks;
    m_Files.push_back(std::move(entry));
}

bool UncompressedFileStream::MakeBlocks()
{
    const int totalSize = GetTotalSize();
    const int count = BlockCountForSize(totalSize);
    m_Blocks = new (std::nothrow) UInt8*[count];
    if (m_Blocks == nullptr)
    {
        PrintConsole("Could not allocate decompress buffer blocks array (size %d)\n", totalSize);
        SetErrorText(Format("Could not allocate decompress buffer blocks array (size %d)", totalSize));
        return false;
    }
    m_BlockCount = count;
    bool complete = true;
    for (int i = 0; i < count; ++i)
    {
        m_Blocks[i] = new (std::nothrow) UInt8[kFileStreamBlockSize];
        if (m_Blocks[i] == nullptr)
        {
            PrintConsole("Could not allocate small decompress buffer block (size %d)\n", kFileStreamBlockSize);
            complete = false;
        }
    }
    // Nothing is stored through a missing block: the body cannot be kept.
    if (!complete)
        SetErrorText(Format("Could not allocate small decompress buffer block (size %d)", kFileStreamBlockSize));
    return complete;
}

void UncompressedFileStream::FreeBlocks()
{
    if (m_Blocks == nullptr)
        return;
    for (int i = 0; i < m_BlockCount; ++i)
        delete[] m_Blocks[i];
    delete[] m_Blocks;
    m_Blocks = nullptr;
    m_BlockCount = 0;
}

int UncompressedFileStream::AdvanceProcessedSize(int count)
{
    const int old = m_ProcessedSize.load(std::memory_order_relaxed);
    const int raised = count > INT_MAX - old ? INT_MAX : old + count;
    m_ProcessedSize.store(raised, std::memory_order_release);
    return raised;
}

void UncompressedFileStream::FeedData(const UInt8* bytes, int count)
{
    if (HasError() || count <= 0)
        return;
    if (m_Blocks == nullptr && !MakeBlocks())
        return;
    if (HasError())
        return;

    const int old = GetProcessedSize();
    const int totalSize = GetTotalSize();
    const SInt64 raised = SInt64(old) + count;
    if (raised > totalSize)
    {
        ErrorString(
            Format("Processing more than expected, %d < %d", int(std::min<SInt64>(raised, INT_MAX)), totalSize));
        AdvanceProcessedSize(count);
        return;
    }
    CopyIntoBlocks(m_Blocks, old, bytes, count);
    // Only a stream that never dropped bytes gets here, so the stored bytes
    // run up to the new processed size.
    m_StoredSize.store(AdvanceProcessedSize(count), std::memory_order_release);
}

bool UncompressedFileStream::ReadDirectoryFromFirstBlock()
{
    const int stored = GetStoredSize();
    if (stored <= 0 || m_Blocks == nullptr)
        return true;
    return ReadDirectory(m_Blocks[0], std::min(stored, kFileStreamBlockSize), true);
}
