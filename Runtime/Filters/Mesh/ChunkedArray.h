#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstddef>

// A growable store of 32-bit values that never moves what it holds: a chain
// of chunks, the first of 4096 bytes and each next one twice the size of the
// one before. Collapse copies everything, in order, into one buffer the array
// owns.
class ChunkedArray
{
public:
    ChunkedArray() = default;
    ~ChunkedArray();
    ChunkedArray(const ChunkedArray&) = delete;
    ChunkedArray& operator=(const ChunkedArray&) = delete;

    // False when a new chunk could not be allocated (the value is not stored).
    bool Store(UInt32 value);
    // The values in one contiguous buffer, valid until the array is cleared or
    // destroyed; null when the buffer could not be allocated. An empty array
    // gives a buffer of no values (not null).
    const UInt32* Collapse();

    std::size_t GetCount() const { return m_Count; }
    // Frees every chunk and the collapsed buffer.
    void Clear();

private:
    struct Chunk
    {
        Chunk* next;
        std::size_t capacity;
        std::size_t used;
        UInt32* Values() { return reinterpret_cast<UInt32*>(this + 1); }
    };

    Chunk* m_First = nullptr;
    Chunk* m_Last = nullptr;
    std::size_t m_Count = 0;
    UInt32* m_Collapsed = nullptr;
};
