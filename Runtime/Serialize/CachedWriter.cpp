/*
 * Writes a byte stream into a sink through one locked block at a time. InitWrite locks block 0,
 * writes advance the cursor and change blocks through SetPosition, and CompleteWriting gives the
 * sink the final size. The position is derived from block number and cursor, as in the reader.
 */
#include "Runtime/Serialize/CachedWriter.h"

#include <algorithm>

CachedWriter::~CachedWriter()
{
    // Gives back the lock without completing; the sink learns the final size from CompleteWriting
    // alone.
    if (m_Block != kNoBlock && m_Writer != nullptr)
        m_Writer->UnlockCacheBlock(m_Block);
}

void CachedWriter::InitWrite(CacheWriterBase& writer)
{
    if (m_Block != kNoBlock && m_Writer != nullptr)
        m_Writer->UnlockCacheBlock(m_Block);
    m_Writer = &writer;
    m_Block = 0;
    m_Writer->LockCacheBlock(0, &m_BlockStart, &m_BlockEnd);
    m_Cursor = m_BlockStart;
}

bool CachedWriter::CompleteWriting()
{
    if (m_Writer == nullptr)
        return false;
    // Taken before the block is dropped, since GetPosition answers 0 without one.
    const std::size_t position = GetPosition();
    if (m_Block != kNoBlock)
        m_Writer->UnlockCacheBlock(m_Block);
    m_Block = kNoBlock;
    m_Cursor = m_BlockStart = m_BlockEnd = nullptr;
    return m_Writer->CompleteWriting(position);
}

std::size_t CachedWriter::GetPosition() const
{
    if (m_Block == kNoBlock)
        return 0;
    return m_Block * m_Writer->GetCacheSize() + static_cast<std::size_t>(m_Cursor - m_BlockStart);
}

void CachedWriter::SetPosition(std::size_t position)
{
    const std::size_t cacheSize = m_Writer->GetCacheSize();
    const std::size_t block = position / cacheSize;
    if (block != m_Block)
    {
        if (m_Block != kNoBlock)
            m_Writer->UnlockCacheBlock(m_Block);
        m_Block = block;
        m_Writer->LockCacheBlock(block, &m_BlockStart, &m_BlockEnd);
    }
    // The remainder is below the block size, so a position on a boundary becomes the start of the
    // next block, not the end of the full one.
    m_Cursor = m_BlockStart + (position - block * cacheSize);
}

void CachedWriter::WriteAcrossBlocks(const void* source, std::size_t byteCount)
{
    const unsigned char* in = static_cast<const unsigned char*>(source);
    const std::size_t position = GetPosition();
    const std::size_t fits = std::min(byteCount, static_cast<std::size_t>(m_BlockEnd - m_Cursor));
    std::memcpy(m_Cursor, in, fits);
    // The old block is unlocked here when the end lies in another one, so the part that fits must
    // be copied before this call.
    SetPosition(position + byteCount);
    std::memcpy(m_BlockStart, in + fits, byteCount - fits);
}

void CachedWriter::WriteSlow(const void* source, std::size_t byteCount)
{
    if (m_Writer == nullptr)
        return;
    const unsigned char* in = static_cast<const unsigned char*>(source);
    const std::size_t cacheSize = m_Writer->GetCacheSize();
    while (byteCount > 0)
    {
        // Pieces end at block boundaries so that each fits WriteAcrossBlocks.
        const std::size_t room = static_cast<std::size_t>(m_BlockEnd - m_Cursor);
        // With 256-byte blocks, 10 bytes at 250 go as 6 and 4: the first piece fills block 0 and
        // moves the cursor to block 1.
        const std::size_t piece = std::min(byteCount, room == 0 ? cacheSize : room);
        WriteAcrossBlocks(in, piece);
        in += piece;
        byteCount -= piece;
    }
}

void CachedWriter::Align()
{
    static const unsigned char zeros[4] = {0, 0, 0, 0};
    if (m_Cursor == nullptr)
        return;
    const std::size_t offset = static_cast<std::size_t>(m_Cursor - m_BlockStart);
    // The outer mask turns 4 into 0: offset 5 needs 3 bytes, offset 8 none.
    const std::size_t padding = (4 - (offset & 3)) & 3;
    if (padding != 0)
        Write(zeros, padding);
}
