/*
 * Moves a cursor through a block source with at most one block locked, bounded to one object's
 * byte range. InitRead comes first and End last; between them, reads the current block cannot
 * satisfy arrive in ReadSlow, which mixes cached blocks with direct reads. The absolute position
 * is not stored but computed from block number, block size and cursor offset, so these must change
 * together. The out-of-bounds flag is sticky: once set, SetAbsolutePosition stops moving the
 * cursor and BeginCheckedRead refuses with zeros.
 */
#include "Runtime/Serialize/CachedReader.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <string>

namespace
{
std::size_t SaturatingAdd(std::size_t a, std::size_t b)
{
    // Testing against SIZE_MAX - a cannot wrap itself; a sum that would wrap sticks at SIZE_MAX
    // and so still looks too large to the range checks.
    return (b > SIZE_MAX - a) ? SIZE_MAX : a + b;
}
} // namespace

CachedReader::~CachedReader()
{
    UnlockBlock();
}

void CachedReader::LockBlock(std::size_t block)
{
    m_Block = block;
    m_Reader->LockCacheBlock(block, &m_BlockStart, &m_BlockEnd);
}

void CachedReader::UnlockBlock()
{
    // The destructor, InitRead and End can each arrive with no block held, so that case must do
    // nothing.
    if (m_Block != kNoBlock && m_Reader != nullptr)
        m_Reader->UnlockCacheBlock(m_Block);
    m_Block = kNoBlock;
    m_Cursor = m_BlockStart = m_BlockEnd = nullptr;
}

void CachedReader::InitRead(CacheReaderBase& reader, std::size_t position, std::size_t byteCount)
{
    UnlockBlock();
    m_Reader = &reader;
    m_CacheSize = reader.GetCacheSize();
    m_ObjectStart = position;
    m_ObjectEnd = SaturatingAdd(position, byteCount);

    const std::size_t block = position / m_CacheSize;
    LockBlock(block);
    // The first block ends where the object ends when the object ends in it.
    const std::size_t objectEndInBlock = m_ObjectEnd - block * m_CacheSize;
    // With 256-byte blocks and an object at [16, 100), the end moves from 256 to 100, so an inline
    // Read past 100 falls through to ReadSlow and its check.
    if (objectEndInBlock < static_cast<std::size_t>(m_BlockEnd - m_BlockStart))
        m_BlockEnd = m_BlockStart + objectEndInBlock;
    // The cursor needs a valid place first, because SetAbsolutePosition returns without moving it
    // when the position is refused.
    m_Cursor = m_BlockStart;
    SetAbsolutePosition(position);
}

std::size_t CachedReader::End()
{
    const std::size_t position = GetAbsolutePosition();
    // Reports a cursor that ran past the object end on the inline path. It must come before the
    // unlock, which clears the block fields.
    OutOfBoundsCheck(position, 0);
    UnlockBlock();
    return position;
}

std::size_t CachedReader::GetAbsolutePosition() const
{
    if (m_Block == kNoBlock)
        return m_ObjectStart;
    // Block 2 of 256 bytes with the cursor 10 bytes in gives 522.
    return m_Block * m_CacheSize + static_cast<std::size_t>(m_Cursor - m_BlockStart);
}

void CachedReader::OutOfBoundsCheck(std::size_t position, std::size_t byteCount)
{
    if (m_OutOfBounds || m_Reader == nullptr)
        return;
    const std::size_t end = SaturatingAdd(position, byteCount);
    // The comparisons are strict, so a range that ends exactly at the object end or the source's
    // length passes.
    const bool failures[3] = {end > m_Reader->GetFileLength(), end > m_ObjectEnd, position < m_ObjectStart};
    for (bool failed : failures)
    {
        if (!failed)
            continue;
        const std::string message = "The file '" + m_Reader->GetPathName() +
                                    "' is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]";
        LogMessageString(message, 0, __FILE__, __LINE__, kLogFatalError, 0, 0);
        m_OutOfBounds = true;
    }
}

std::size_t CachedReader::GetRemainingObjectBytes() const
{
    const std::size_t position = GetAbsolutePosition();
    return position < m_ObjectEnd ? m_ObjectEnd - position : 0;
}

bool CachedReader::CheckElementCount(std::int64_t count, std::size_t minimumBytesEach)
{
    // After a failure a count of 0 is the one answer still accepted.
    if (m_OutOfBounds)
        return count == 0;
    const std::size_t position = GetAbsolutePosition();
    std::size_t needed;
    // A negative count, or a product that does not fit, becomes SIZE_MAX. With a 64-bit size_t,
    // 2^61 elements of 8 bytes would otherwise wrap to 0 and pass.
    if (count < 0)
        needed = SIZE_MAX;
    else if (minimumBytesEach != 0 && static_cast<std::uint64_t>(count) > SIZE_MAX / minimumBytesEach)
        needed = SIZE_MAX;
    else
        needed = static_cast<std::size_t>(count) * minimumBytesEach;
    if (needed <= GetRemainingObjectBytes())
        return true;
    OutOfBoundsCheck(position, needed);
    // A reader already out of bounds logs nothing more but still refuses.
    m_OutOfBounds = true;
    return false;
}

void CachedReader::SetAbsolutePosition(std::size_t position)
{
    // Checking before locking keeps a refused position from reaching the source.
    OutOfBoundsCheck(position, 0);
    if (m_OutOfBounds || m_Reader == nullptr)
        return;
    const std::size_t block = position / m_CacheSize;
    // A position on a boundary belongs to the following block: 512 with 256-byte blocks is block
    // 2, offset 0, even when the object ends there. The source must therefore accept a lock on a
    // block with no bytes.
    if (block != m_Block)
    {
        UnlockBlock();
        LockBlock(block);
    }
    const std::size_t offset = position - block * m_CacheSize;
    if (offset > static_cast<std::size_t>(m_BlockEnd - m_BlockStart))
    {
        // The source delivered a shorter block than its length promised.
        OutOfBoundsCheck(position, SIZE_MAX);
        m_OutOfBounds = true;
        m_Cursor = m_BlockEnd;
        return;
    }
    m_Cursor = m_BlockStart + offset;
}

bool CachedReader::BeginCheckedRead(unsigned char* out, std::size_t byteCount, std::size_t& position)
{
    if (m_Reader == nullptr || m_Block == kNoBlock)
    {
        // The whole destination is cleared, so a refused read leaves none of it unset. The
        // position stays unwritten, and callers must return on false.
        std::memset(out, 0, byteCount);
        return false;
    }
    position = GetAbsolutePosition();
    OutOfBoundsCheck(position, byteCount);
    if (m_OutOfBounds)
    {
        std::memset(out, 0, byteCount);
        return false;
    }
    return true;
}

void CachedReader::ReadAcrossBlocks(void* destination, std::size_t byteCount)
{
    unsigned char* out = static_cast<unsigned char*>(destination);
    std::size_t position = 0;
    if (!BeginCheckedRead(out, byteCount, position))
        return;
    std::size_t remaining = byteCount;
    while (remaining > 0)
    {
        // This call changes blocks once the previous copy has reached a boundary. Reading 10 bytes
        // at 250 with 256-byte blocks takes 6 from block 0, then 4 from block 1.
        SetAbsolutePosition(position);
        const std::size_t available = m_Cursor < m_BlockEnd ? static_cast<std::size_t>(m_BlockEnd - m_Cursor) : 0;
        // Without this exit a count of 0 would repeat the loop for ever.
        if (available == 0)
        {
            // The source delivered a shorter block than its length promised.
            std::memset(out, 0, remaining);
            return;
        }
        const std::size_t count = std::min(available, remaining);
        std::memcpy(out, m_Cursor, count);
        m_Cursor += count;
        out += count;
        position += count;
        remaining -= count;
    }
}

// Splits a read into a cached head, direct whole blocks and a cached tail. With 256-byte blocks,
// 600 bytes at 200 become 56 through the cache, 512 direct and 32 through the cache.
void CachedReader::ReadSlow(void* destination, std::size_t byteCount)
{
    unsigned char* out = static_cast<unsigned char*>(destination);
    std::size_t position = 0;
    if (!BeginCheckedRead(out, byteCount, position))
        return;
    std::size_t remaining = byteCount;
    // Up to the next block boundary through the cache.
    if (position % m_CacheSize != 0)
    {
        const std::size_t count = std::min(remaining, m_CacheSize - position % m_CacheSize);
        ReadAcrossBlocks(out, count);
        out += count;
        position += count;
        remaining -= count;
    }
    // Whole blocks straight from the source.
    const std::size_t limit = std::min(position + remaining, m_Reader->GetFileLength());
    const std::size_t wholeBlocks = limit > position ? (limit - position) / m_CacheSize : 0;
    if (wholeBlocks > 0)
    {
        const std::size_t count = wholeBlocks * m_CacheSize;
        m_Reader->DirectRead(out, position, count);
        out += count;
        position += count;
        remaining -= count;
        // DirectRead does not touch the cursor, and the tail below starts from the cursor, so it
        // has to be moved past the copied bytes.
        SetAbsolutePosition(position);
    }
    while (remaining > 0)
    {
        const std::size_t count = std::min(remaining, m_CacheSize);
        ReadAcrossBlocks(out, count);
        out += count;
        remaining -= count;
    }
}

void CachedReader::Skip(std::size_t byteCount)
{
    // Landing exactly on the block end stays in this block; the next read changes blocks.
    if (m_Cursor != nullptr && byteCount <= static_cast<std::size_t>(m_BlockEnd - m_Cursor))
        m_Cursor += byteCount;
    else
        SetAbsolutePosition(SaturatingAdd(GetAbsolutePosition(), byteCount));
}

void CachedReader::Align()
{
    if (m_Cursor == nullptr)
        return;
    const std::size_t offset = static_cast<std::size_t>(m_Cursor - m_BlockStart);
    // Rounds up to a multiple of 4: 5 becomes 8 and 8 stays. Rounding the offset in the block
    // matches rounding the absolute position while the block size is a multiple of 4.
    const std::size_t aligned = (offset + 3) & ~static_cast<std::size_t>(3);
    if (aligned <= static_cast<std::size_t>(m_BlockEnd - m_BlockStart))
        m_Cursor = m_BlockStart + aligned;
    else
        SetAbsolutePosition(m_Block * m_CacheSize + aligned);
}
