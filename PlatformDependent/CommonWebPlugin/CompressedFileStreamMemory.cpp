#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamMemory.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <algorithm>

CompressedFileStreamMemory::CompressedFileStreamMemory() : m_Blocks(nullptr), m_BlockCount(0)
{
}

CompressedFileStreamMemory::~CompressedFileStreamMemory()
{
    FreeBlocks();
}

void CompressedFileStreamMemory::AddFile(const std::string& name, int start, int end)
{
    if (GetProcessedSize() < end)
        return;
    FileEntry entry;
    entry.name = name;
    entry.startOffset = start;
    entry.endOffset = end;
    entry.blocks = m_Blocks;
    m_Files.push_back(std::move(entry));
}

bool CompressedFileStreamMemory::MakeBlocks()
{
    const int totalSize = GetTotalSize();
    const int count = BlockCountForSize(totalSize);
    m_Blocks = static_cast<UInt8**>(AllocateWithLabel(sizeof(UInt8*) * size_t(count), 16, kMemFile,
                                                      kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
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
        m_Blocks[i] = static_cast<UInt8*>(AllocateWithLabel(
            kFileStreamBlockSize, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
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

void CompressedFileStreamMemory::FreeBlocks()
{
    if (m_Blocks == nullptr)
        return;
    for (int i = 0; i < m_BlockCount; ++i)
        FreeWithLabel(m_Blocks[i], kMemFile);
    FreeWithLabel(m_Blocks, kMemFile);
    m_Blocks = nullptr;
    m_BlockCount = 0;
}

void CompressedFileStreamMemory::ConsumeBlock(int count)
{
    if (m_Blocks == nullptr && !MakeBlocks())
        return;
    if (HasError())
        return;
    CopyIntoBlocks(m_Blocks, GetProcessedSize(), GetDecodeBuffer(), count);
}

bool CompressedFileStreamMemory::ReadDirectoryFromFirstBlock()
{
    // The processed size is read first: the blocks it covers were made and
    // filled before it was raised.
    const int stored = GetProcessedSize();
    if (stored <= 0 || m_Blocks == nullptr)
        return true;
    return ReadDirectory(m_Blocks[0], std::min(stored, kFileStreamBlockSize), true);
}
