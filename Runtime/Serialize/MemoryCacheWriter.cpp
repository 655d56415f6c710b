/*
 * Grows a byte array as blocks are locked for writing, then cuts it to the final size.
 */
#include "Runtime/Serialize/MemoryCacheWriter.h"

#include <utility>

void MemoryCacheWriter::LockCacheBlock(std::size_t blockIndex, unsigned char** blockStart, unsigned char** blockEnd)
{
    ++m_LockCount;
    // Locking block 2 needs 768 bytes. Growing can move the storage, so pointers from earlier
    // locks may go stale.
    const std::size_t needed = (blockIndex + 1) * kCacheSize;
    if (m_Data.size() < needed)
        m_Data.resize_uninitialized(static_cast<dynamic_array<UInt8>::size_type>(needed), true);
    *blockStart = m_Data.data() + blockIndex * kCacheSize;
    *blockEnd = *blockStart + kCacheSize;
}

bool MemoryCacheWriter::CompleteWriting(std::size_t finalSize)
{
    m_Data.resize_uninitialized(static_cast<dynamic_array<UInt8>::size_type>(finalSize));
    if (m_Data.owns_data() && m_Data.capacity() != m_Data.size())
    {
        // Excess capacity is given back by copying into a fresh array.
        dynamic_array<UInt8> shrunk(m_Data.get_memory_label());
        shrunk.assign(m_Data.begin(), m_Data.end());
        m_Data = std::move(shrunk);
    }
    return true;
}
