/*
 * Copies a byte range out of a block source by locking each block the range touches in turn, and
 * supplies the fallback for sources without contiguous memory.
 */
#include "Runtime/Serialize/CacheReaderBase.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

unsigned char* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

void ReadFromCacher(CacheReaderBase& reader, void* destination, std::size_t position, std::size_t byteCount)
{
    // Without this return, 0 bytes at position 0 would make position + byteCount - 1 wrap to a
    // huge last block.
    if (byteCount == 0)
        return;
    const std::size_t cacheSize = reader.GetCacheSize();
    const std::size_t firstBlock = position / cacheSize;
    const std::size_t lastBlock = (position + byteCount - 1) / cacheSize;
    unsigned char* out = static_cast<unsigned char*>(destination);
    for (std::size_t block = firstBlock; block <= lastBlock; ++block)
    {
        unsigned char* blockStart = nullptr;
        unsigned char* blockEnd = nullptr;
        reader.LockCacheBlock(block, &blockStart, &blockEnd);
        const std::size_t blockPosition = block * cacheSize;
        // Clips the range to this block: with 256-byte blocks, 10 bytes at position 250 take 6
        // from block 0 and 4 from block 1.
        const std::size_t from = std::max(position, blockPosition);
        const std::size_t to = std::min(position + byteCount, blockPosition + cacheSize);
        const std::size_t available = static_cast<std::size_t>(blockEnd - blockStart);
        const std::size_t offset = from - blockPosition;
        // Testing offset first keeps available - offset from wrapping when the block is short or
        // empty.
        if (offset < available)
        {
            const std::size_t count = std::min(to - from, available - offset);
            std::memcpy(out + (from - position), blockStart + offset, count);
        }
        reader.UnlockCacheBlock(block);
    }
}
