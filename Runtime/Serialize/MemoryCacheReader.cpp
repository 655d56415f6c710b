/*
 * Serves a byte array as 256-byte blocks or direct copies, giving empty extents or zero bytes past
 * its end.
 */
#include "Runtime/Serialize/MemoryCacheReader.h"

#include <algorithm>
#include <cstring>

void MemoryCacheReader::LockCacheBlock(std::size_t blockIndex, unsigned char** blockStart, unsigned char** blockEnd)
{
    // Counted for an empty extent too, so that lock also needs its unlock.
    ++m_LockCount;
    const std::size_t size = m_Data.size();
    const std::size_t blockPosition = blockIndex * kCacheSize;
    // The division also rejects an index whose product wrapped around. With 600 bytes, block 2 has
    // 88 bytes and block 3 is empty.
    if (blockIndex > size / kCacheSize || blockPosition >= size)
    {
        // Past the end of the data: an empty extent.
        *blockStart = *blockEnd = m_Data.data() + size;
        return;
    }
    *blockStart = m_Data.data() + blockPosition;
    *blockEnd = *blockStart + std::min(kCacheSize, size - blockPosition);
}

void MemoryCacheReader::DirectRead(void* destination, std::size_t position, std::size_t byteCount)
{
    const std::size_t size = m_Data.size();
    const std::size_t available = position < size ? std::min(byteCount, size - position) : 0;
    if (available > 0)
        std::memcpy(destination, m_Data.data() + position, available);
    std::memset(static_cast<unsigned char*>(destination) + available, 0, byteCount - available);
}
