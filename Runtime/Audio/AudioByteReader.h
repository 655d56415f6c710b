#pragma once

// A read cursor over [offset, offset + size) of a block of bytes the caller
// keeps alive. The range is checked against the block's real length in 64
// bits when the reader is made (an empty reader when it does not fit); every
// read and seek stays inside it. The codecs' I/O callbacks read through it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

class AudioByteReader
{
public:
    AudioByteReader() = default;
    AudioByteReader(const uint8_t* data, uint64_t length, uint64_t offset, uint64_t size)
    {
        if (data != nullptr && offset <= length && size <= length - offset)
        {
            m_Data = data + offset;
            m_Size = size;
        }
    }

    bool IsValid() const { return m_Data != nullptr; }
    uint64_t Size() const { return m_Size; }
    uint64_t Tell() const { return m_Position; }
    const uint8_t* Data() const { return m_Data; }

    // Copies up to count bytes; the bytes copied.
    size_t Read(void* out, size_t count)
    {
        const uint64_t left = m_Size - m_Position;
        const size_t take = static_cast<size_t>(std::min<uint64_t>(count, left));
        if (take > 0)
            std::memcpy(out, m_Data + m_Position, take);
        m_Position += take;
        return take;
    }

    // whence: SEEK_SET, SEEK_CUR or SEEK_END (0, 1, 2). False, without
    // moving, when the target falls outside [0, size].
    bool Seek(int64_t offset, int whence)
    {
        int64_t base = 0;
        if (whence == 1)
            base = static_cast<int64_t>(m_Position);
        else if (whence == 2)
            base = static_cast<int64_t>(m_Size);
        else if (whence != 0)
            return false;
        // Both operands are far from the limits: sizes come from memory.
        if (offset < -base || offset > static_cast<int64_t>(m_Size) - base)
            return false;
        m_Position = static_cast<uint64_t>(base + offset);
        return true;
    }

private:
    const uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
    uint64_t m_Position = 0;
};
