#pragma once

// The plain way to pack bits, as the baseline the kit's bit stream and the
// state packer are measured against: fields most significant bit first
// through a 64-bit accumulator into a byte buffer, read back the same way.

#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstddef>
#include <cstring>

class PlainBitPacker
{
public:
    void Reset()
    {
        m_Size = 0;
        m_Accumulator = 0;
        m_Pending = 0;
        m_ReadBit = 0;
    }
    // At most 32 bits at a time.
    void Write(UInt32 value, unsigned bits)
    {
        m_Accumulator = (m_Accumulator << bits) | (UInt64(value) & ((UInt64(1) << bits) - 1));
        m_Pending += bits;
        while (m_Pending >= 8)
        {
            m_Pending -= 8;
            m_Bytes[m_Size++] = UInt8(m_Accumulator >> m_Pending);
        }
    }
    void WriteFloat(float value)
    {
        UInt32 bits;
        std::memcpy(&bits, &value, sizeof(bits));
        Write(bits, 32);
    }
    // Pads the last byte; reading may start.
    void Finish()
    {
        if (m_Pending != 0)
            m_Bytes[m_Size++] = UInt8(m_Accumulator << (8 - m_Pending));
        m_Pending = 0;
    }
    UInt32 Read(unsigned bits)
    {
        UInt64 window = 0;
        const size_t first = m_ReadBit / 8;
        for (size_t byte = 0; byte < 8; ++byte)
            window = window << 8 | (first + byte < m_Size ? m_Bytes[first + byte] : 0);
        const UInt32 value = UInt32((window << (m_ReadBit % 8)) >> (64 - bits));
        m_ReadBit += bits;
        return value;
    }
    float ReadFloat()
    {
        const UInt32 bits = Read(32);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

private:
    UInt8 m_Bytes[256] = {};
    size_t m_Size = 0;
    UInt64 m_Accumulator = 0;
    unsigned m_Pending = 0;
    size_t m_ReadBit = 0;
};
