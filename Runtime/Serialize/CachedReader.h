#pragma once

// A cursor over a CacheReaderBase, bounded to one object's bytes. Small values
// are copied straight out of the current block; only block boundaries reach
// the source. Any read outside [object start, object end] or past the source's
// length logs a one-time corruption message and yields zeros from then on.

#include "Runtime/Serialize/CacheReaderBase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class CachedReader
{
public:
    CachedReader() = default;
    ~CachedReader();
    CachedReader(const CachedReader&) = delete;
    CachedReader& operator=(const CachedReader&) = delete;

    // Reading will cover [position, position + byteCount) of the source.
    void InitRead(CacheReaderBase& reader, std::size_t position, std::size_t byteCount);
    // Finishes and returns the absolute position reached.
    std::size_t End();

    void Read(void* destination, std::size_t byteCount)
    {
        if (byteCount == 0)
            return;
        if (m_Cursor != nullptr && byteCount <= static_cast<std::size_t>(m_BlockEnd - m_Cursor))
        {
            std::memcpy(destination, m_Cursor, byteCount);
            m_Cursor += byteCount;
        }
        else
            ReadSlow(destination, byteCount);
    }

    template <class T> void Read(T& value) { Read(&value, sizeof(T)); }

    // Slow path for a value that does not lie wholly in the current block.
    void ReadAcrossBlocks(void* destination, std::size_t byteCount);
    void Skip(std::size_t byteCount);
    void SetAbsolutePosition(std::size_t position);
    std::size_t GetAbsolutePosition() const;
    // Moves to the next multiple of 4 (counted from position 0 of the source).
    void Align();

    // Logs the corruption message (once per reader) and sets the out-of-bounds
    // flag when [position, position + byteCount) leaves the source or the
    // object. byteCount may be huge; the sum saturates.
    void OutOfBoundsCheck(std::size_t position, std::size_t byteCount);
    bool IsOutOfBounds() const { return m_OutOfBounds; }

    // Bytes from the cursor to the object end (0 when past it).
    std::size_t GetRemainingObjectBytes() const;
    // True when count elements of at least minimumBytesEach bytes can still
    // lie in the object. Otherwise (also for a negative count) the reader takes
    // its out-of-bounds path and the answer is false.
    bool CheckElementCount(std::int64_t count, std::size_t minimumBytesEach);

    CacheReaderBase* GetCacher() const { return m_Reader; }
    std::size_t GetObjectStart() const { return m_ObjectStart; }
    std::size_t GetObjectEnd() const { return m_ObjectEnd; }

private:
    static constexpr std::size_t kNoBlock = SIZE_MAX;

    void ReadSlow(void* destination, std::size_t byteCount);
    // Checks a read of byteCount bytes at the cursor: false, with the bytes at
    // out zeroed, when no block is loaded or the range leaves the source or
    // the object; otherwise true with the cursor's absolute position.
    bool BeginCheckedRead(unsigned char* out, std::size_t byteCount, std::size_t& position);
    void LockBlock(std::size_t block);
    void UnlockBlock();

    unsigned char* m_Cursor = nullptr;
    unsigned char* m_BlockStart = nullptr;
    unsigned char* m_BlockEnd = nullptr;
    CacheReaderBase* m_Reader = nullptr;
    std::size_t m_Block = kNoBlock;
    std::size_t m_CacheSize = 0;
    std::size_t m_ObjectStart = 0;
    std::size_t m_ObjectEnd = 0;
    bool m_OutOfBounds = false;
};
