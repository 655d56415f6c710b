/*
 * Stores a body in fixed-size blocks reached through an array of pointers. MakeArray must succeed
 * before Store, which allocates a block when the first byte reaches it; a null slot marks a block
 * not made yet. Failures come back as text, and Free, which the destructor also runs, returns the
 * object to its unmade state.
 */
#include "PlatformDependent/CommonWebPlugin/FileStreamBlocks.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <algorithm>
#include <cstring>

FileStreamBlocks::~FileStreamBlocks()
{
    Free();
}

std::string FileStreamBlocks::MakeArray(int totalSize)
{
    const int count = CountForSize(totalSize);
    m_Blocks = static_cast<UInt8**>(AllocateWithLabel(sizeof(UInt8*) * size_t(count), 16, kMemFile,
                                                      kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (m_Blocks == nullptr)
    {
        PrintConsole("Could not allocate decompress buffer blocks array (size %d)\n", totalSize);
        return Format("Could not allocate decompress buffer blocks array (size %d)", totalSize);
    }
    // Store takes a non-null slot for an existing block and Free releases through every slot, so
    // none may start with garbage.
    std::fill(m_Blocks, m_Blocks + count, nullptr);
    m_Count = count;
    m_MadeCount = 0;
    return std::string();
}

void FileStreamBlocks::Free()
{
    if (m_Blocks == nullptr)
        return;
    for (int i = 0; i < m_Count; ++i)
        FreeWithLabel(m_Blocks[i], kMemFile);
    FreeWithLabel(m_Blocks, kMemFile);
    m_Blocks = nullptr;
    m_Count = 0;
    m_MadeCount = 0;
}

std::string FileStreamBlocks::Store(int offset, const UInt8* bytes, int count)
{
    while (count > 0)
    {
        const int block = offset / kFileStreamBlockSize;
        const int position = offset % kFileStreamBlockSize;
        // Offset 102000 with count 1000 copies 400 bytes to the end of block 0, then 600 to the
        // start of block 1.
        const int piece = std::min(count, kFileStreamBlockSize - position);
        if (m_Blocks[block] == nullptr)
        {
            // Made at full size even for a short piece, so later calls can fill the rest in place.
            m_Blocks[block] = static_cast<UInt8*>(AllocateWithLabel(
                kFileStreamBlockSize, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
            // Nothing is stored through a missing block: the body cannot be kept.
            if (m_Blocks[block] == nullptr)
            {
                PrintConsole("Could not allocate small decompress buffer block (size %d)\n", kFileStreamBlockSize);
                return Format("Could not allocate small decompress buffer block (size %d)", kFileStreamBlockSize);
            }
            ++m_MadeCount;
        }
        std::memcpy(m_Blocks[block] + position, bytes, size_t(piece));
        offset += piece;
        bytes += piece;
        count -= piece;
    }
    return std::string();
}

int FileStreamBlocks::CountForSize(int totalSize)
{
    // 102399 bytes give one slot and 102400 give two, so an exact multiple has a spare slot and an
    // empty body still has one.
    return totalSize >= 0 ? totalSize / kFileStreamBlockSize + 1 : 1;
}
