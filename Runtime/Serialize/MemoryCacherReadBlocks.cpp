/*
 * Presents separate, equally sized memory blocks as one block source, with locks that point
 * straight into the blocks.
 */
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

#include <algorithm>

MemoryCacherReadBlocks::MemoryCacherReadBlocks(unsigned char** blocks, std::size_t length, std::size_t cacheSize)
    : m_Blocks(blocks), m_Length(length), m_CacheSize(cacheSize)
{
}

void MemoryCacherReadBlocks::LockCacheBlock(std::size_t blockIndex, unsigned char** blockStart,
                                            unsigned char** blockEnd)
{
    const std::size_t blockPosition = blockIndex * m_CacheSize;
    // With a length of 600 and a block size of 256, block 2 has an extent of 88 bytes and block 3
    // is empty.
    if (blockIndex > m_Length / m_CacheSize || blockPosition >= m_Length)
    {
        // Past the end of the data: an empty extent.
        *blockStart = *blockEnd = nullptr;
        return;
    }
    *blockStart = m_Blocks[blockIndex];
    *blockEnd = *blockStart + std::min(m_CacheSize, m_Length - blockPosition);
}

void MemoryCacherReadBlocks::DirectRead(void* destination, std::size_t position, std::size_t byteCount)
{
    ReadFromCacher(*this, destination, position, byteCount);
}

unsigned char* MemoryCacherReadBlocks::GetAddressOfMemory()
{
    // Only the first block can be reached from this address, as the blocks need not be adjacent.
    return m_Length > 0 ? m_Blocks[0] : nullptr;
}
