/*
 * Allocates fixed-size blocks on demand as they are locked, trims the surplus when writing
 * completes and frees the rest on destruction.
 */
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"

#include "Runtime/Allocator/MemoryManager.h"

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabel label) : m_Label(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (unsigned char* block : m_Blocks)
        ORVEX_FREE(m_Label, block);
}

void BlockMemoryCacheWriter::LockCacheBlock(std::size_t blockIndex, unsigned char** blockStart,
                                            unsigned char** blockEnd)
{
    ++m_LockCount;
    // Fills every index up to the requested one; growing the vector moves only the pointers, so
    // block addresses handed out earlier stay valid.
    while (m_Blocks.size() <= blockIndex)
        m_Blocks.push_back(static_cast<unsigned char*>(ORVEX_MALLOC_ALIGNED(m_Label, kCacheSize, 16)));
    *blockStart = m_Blocks[blockIndex];
    *blockEnd = *blockStart + kCacheSize;
}

bool BlockMemoryCacheWriter::CompleteWriting(std::size_t finalSize)
{
    m_Size = finalSize;
    // A size of 512 keeps up to 3 blocks, and size 0 up to one.
    const std::size_t keep = finalSize / kCacheSize + 1;
    while (m_Blocks.size() > keep)
    {
        ORVEX_FREE(m_Label, m_Blocks.back());
        m_Blocks.pop_back();
    }
    return true;
}
