#pragma once

// A cursor over a CacheWriterBase. Small values are copied straight into the
// current block; a value that reaches the block end goes through the slow
// path, so after every write the cursor lies inside a locked block.

#include "Runtime/Serialize/CacheWriterBase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class CachedWriter
{
public:
    CachedWriter() = default;
    ~CachedWriter();
    CachedWriter(const CachedWriter&) = delete;
    CachedWriter& operator=(const CachedWriter&) = delete;

    // Locks block 0 and puts the cursor at position 0.
    void InitWrite(CacheWriterBase& writer);
    // Unlocks the current block and asks the sink to complete at the current
    // position; returns the sink's answer.
    bool CompleteWriting();

    void Write(const void* source, std::size_t byteCount)
    {
        if (byteCount == 0)
            return;
        if (m_Cursor != nullptr && byteCount < static_cast<std::size_t>(m_BlockEnd - m_Cursor))
        {
            std::memcpy(m_Cursor, source, byteCount);
            m_Cursor += byteCount;
        }
        else
            WriteSlow(source, byteCount);
    }

    template <class T> void Write(const T& value) { Write(&value, sizeof(T)); }

    // Slow path for at most one block: copies what fits, moves to the block
    // that holds the end position and copies the rest there.
    void WriteAcrossBlocks(const void* source, std::size_t byteCount);
    void SetPosition(std::size_t position);
    std::size_t GetPosition() const;
    // Zero bytes until the position is a multiple of 4.
    void Align();

    CacheWriterBase* GetCacheBase() const { return m_Writer; }

private:
    static constexpr std::size_t kNoBlock = SIZE_MAX;

    void WriteSlow(const void* source, std::size_t byteCount);

    unsigned char* m_Cursor = nullptr;
    unsigned char* m_BlockStart = nullptr;
    unsigned char* m_BlockEnd = nullptr;
    std::size_t m_Block = kNoBlock;
    CacheWriterBase* m_Writer = nullptr;
};
