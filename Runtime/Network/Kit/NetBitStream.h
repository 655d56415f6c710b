#pragma once

// The kit's bit stream: fields written bit by bit and read back in the same
// order.
//
// Layout rules, which every peer and every stored stand-in relies on:
// - bits fill each byte from its most significant bit down;
// - an n-bit field is written from the value's bytes in memory order: every
//   whole byte as 8 bits, then the remaining n mod 8 low bits of the next
//   byte, most significant of them first (not plain big-endian packing);
// - 16-, 32- and 64-bit numbers and 32-bit floats are byte-swapped to network
//   order (most significant byte first) before being written;
// - a system address is the complement of its 32-bit address number (first
//   octet most significant, so 127.0.0.1 is 0x7F000001) then the 16-bit port.
// A read that asks for more bits than are left fails, leaves the read
// position where it was and leaves the target untouched.

#include "Runtime/Network/Kit/NetKitTypes.h"

#include <cstddef>
#include <cstring>
#include <vector>

class NetBitStream
{
public:
    NetBitStream() = default;
    // A stream holding a copy of the bytes, every bit unread.
    NetBitStream(const void* data, size_t byteCount);

    // Empties the stream (both positions back to 0).
    void Reset();
    // Back to the first bit for reading.
    void ResetReadPointer() { m_ReadOffset = 0; }

    // Writing.
    void WriteBit(bool bit);
    // bitCount bits of the bytes at data, laid out by the n-bit field rule.
    void WriteBits(const void* data, size_t bitCount);
    void WriteBytes(const void* data, size_t byteCount) { WriteBits(data, byteCount * 8); }
    void Write8(UInt8 value) { WriteBits(&value, 8); }
    void Write16(UInt16 value) { WriteSwapped(__builtin_bswap16(value)); }
    void Write32(UInt32 value) { WriteSwapped(__builtin_bswap32(value)); }
    void Write64(UInt64 value) { WriteSwapped(__builtin_bswap64(value)); }
    void WriteFloat(float value)
    {
        UInt32 bits;
        std::memcpy(&bits, &value, sizeof(bits));
        Write32(bits);
    }
    void WriteSystemAddress(const SystemAddress& address);
    // The unread bits of other, which is read to its end.
    void WriteRest(NetBitStream& other);
    // bitCount bits of a stream's bytes in stream order (each byte from its
    // most significant bit), as GetData holds them.
    void WriteStreamBits(const UInt8* data, size_t bitCount);
    // The lowest bitCount bits of a value's memory-order bytes, by the n-bit
    // field rule (bitCount at most 8 * sizeof(T)).
    template <class T> void WriteBitsOf(const T& value, size_t bitCount) { WriteBits(&value, bitCount); }

    // Reading. Each answers false, changing nothing, when fewer bits are left.
    bool ReadBit(bool& bit);
    // Fills the bytes at data by the n-bit field rule: whole bytes, then the
    // low bits of the next byte (its high bits cleared).
    bool ReadBits(void* data, size_t bitCount);
    bool ReadBytes(void* data, size_t byteCount) { return ReadBits(data, byteCount * 8); }
    bool Read8(UInt8& value) { return ReadBits(&value, 8); }
    bool Read16(UInt16& value)
    {
        return ReadSwapped(value, [](UInt16 swapped) { return __builtin_bswap16(swapped); });
    }
    bool Read32(UInt32& value)
    {
        return ReadSwapped(value, [](UInt32 swapped) { return __builtin_bswap32(swapped); });
    }
    bool Read64(UInt64& value)
    {
        return ReadSwapped(value, [](UInt64 swapped) { return __builtin_bswap64(swapped); });
    }
    bool ReadFloat(float& value)
    {
        UInt32 bits;
        if (!Read32(bits))
            return false;
        std::memcpy(&value, &bits, sizeof(value));
        return true;
    }
    bool ReadSystemAddress(SystemAddress& address);
    // A value of which bitCount bits were written; the bytes beyond them are
    // zero.
    template <class T> bool ReadBitsOf(T& value, size_t bitCount)
    {
        if (bitCount > sizeof(T) * 8)
            return false;
        T read{};
        if (!ReadBits(&read, bitCount))
            return false;
        value = read;
        return true;
    }
    // bitCount bits in stream order into data (as WriteStreamBits takes
    // them; the unused low bits of the last byte cleared).
    bool ReadStreamBits(UInt8* data, size_t bitCount);
    // Skips bits; false, changing nothing, past the end.
    bool IgnoreBits(size_t bitCount);
    // Moves the read position to the next whole byte (nothing when there).
    void AlignReadToByteBoundary();

    // Positions and size, in bits.
    size_t GetReadOffset() const { return m_ReadOffset; }
    // Clamped to the bits written.
    void SetReadOffset(size_t bitOffset);
    size_t GetWriteOffset() const { return m_BitCount; }
    // Truncates or extends (with zero bits) the written bits.
    void SetWriteOffset(size_t bitOffset);
    size_t GetNumberOfBitsUsed() const { return m_BitCount; }
    size_t GetNumberOfBytesUsed() const { return (m_BitCount + 7) / 8; }
    size_t GetNumberOfUnreadBits() const { return m_BitCount - m_ReadOffset; }

    // The bytes written so far (the last one padded with zero bits).
    const UInt8* GetData() const { return m_Bytes.data(); }
    UInt8* GetData() { return m_Bytes.data(); }

private:
    // The byte-aligned case inline, the rest out of line.
    void WriteBitsUnaligned(const void* data, size_t bitCount);
    bool ReadBitsUnaligned(void* data, size_t bitCount);
    template <class T> void WriteSwapped(T swapped) { WriteBits(&swapped, sizeof(T) * 8); }
    template <class T, class Swap> bool ReadSwapped(T& value, Swap swap)
    {
        T swapped;
        if (!ReadBits(&swapped, sizeof(T) * 8))
            return false;
        value = swap(swapped);
        return true;
    }
    void Reserve(size_t bitCount);
    // bitCount (at most 8) bits held in the top of value, at the write
    // position (room reserved).
    void WriteHighBits(unsigned value, size_t bitCount);
    // The next bitCount (at most 8) bits in the top of a byte (enough left).
    unsigned ReadHighBits(size_t bitCount);

    std::vector<UInt8> m_Bytes;
    size_t m_BitCount = 0;
    size_t m_ReadOffset = 0;
};

inline void NetBitStream::WriteBit(bool bit)
{
    if (m_BitCount >= m_Bytes.size() * 8)
        Reserve(m_BitCount + 1);
    UInt8& byte = m_Bytes[m_BitCount / 8];
    const unsigned offset = static_cast<unsigned>(m_BitCount % 8);
    // The bits after this one are beyond the end: zero.
    byte = static_cast<UInt8>((byte & ~(0xFFu >> offset)) | ((bit ? 0x80u : 0u) >> offset));
    ++m_BitCount;
}

inline bool NetBitStream::ReadBit(bool& bit)
{
    if (m_ReadOffset >= m_BitCount)
        return false;
    bit = (m_Bytes[m_ReadOffset / 8] >> (7 - m_ReadOffset % 8)) & 1;
    ++m_ReadOffset;
    return true;
}

inline void NetBitStream::WriteBits(const void* data, size_t bitCount)
{
    if (((m_BitCount | bitCount) & 7) == 0 && bitCount != 0 && m_BitCount + bitCount <= m_Bytes.size() * 8)
    {
        std::memcpy(m_Bytes.data() + m_BitCount / 8, data, bitCount / 8);
        m_BitCount += bitCount;
        return;
    }
    WriteBitsUnaligned(data, bitCount);
}

inline bool NetBitStream::ReadBits(void* data, size_t bitCount)
{
    if (((m_ReadOffset | bitCount) & 7) == 0 && bitCount != 0 && bitCount <= m_BitCount - m_ReadOffset)
    {
        std::memcpy(data, m_Bytes.data() + m_ReadOffset / 8, bitCount / 8);
        m_ReadOffset += bitCount;
        return true;
    }
    return ReadBitsUnaligned(data, bitCount);
}
