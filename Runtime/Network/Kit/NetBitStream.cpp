/*
 * Packs and unpacks bit fields over one byte vector with two positions. m_BitCount is both the
 * write position and the end of the data, and m_ReadOffset stays at or below it. Writers reserve
 * room first, then copy whole bytes when aligned or shift them in through WriteHighBits. Readers
 * check the unread count before they move, then mirror those steps through ReadHighBits.
 */
#include "Runtime/Network/Kit/NetBitStream.h"

#include <algorithm>

NetBitStream::NetBitStream(const void* data, size_t byteCount)
{
    const UInt8* bytes = static_cast<const UInt8*>(data);
    if (byteCount != 0)
        m_Bytes.assign(bytes, bytes + byteCount);
    m_BitCount = byteCount * 8;
}

void NetBitStream::Reset()
{
    // The bytes stay allocated for the next message; every write masks the
    // bits it does not own, so what they held does not matter.
    m_BitCount = 0;
    m_ReadOffset = 0;
}

void NetBitStream::Reserve(size_t bitCount)
{
    // Rounds up to whole bytes, so 9 bits need 2.
    const size_t bytesNeeded = (bitCount + 7) / 8;
    // The vector's size, not its capacity, is the usable room. At least doubling it keeps a run of
    // small writes from resizing each time.
    if (m_Bytes.size() < bytesNeeded)
        m_Bytes.resize(std::max(bytesNeeded, m_Bytes.size() * 2), 0);
}

// Bits already written in the first byte are kept and the rest replaced. With 6 bits used, the
// four bits 1011 (value 0xB0) put 10 at the end of the first byte and 11 at the top of the next,
// which becomes 0xC0.
void NetBitStream::WriteHighBits(unsigned value, size_t bitCount)
{
    // value holds the bits in its top bitCount bits of 8 (the rest zero).
    UInt8* target = &m_Bytes[m_BitCount / 8];
    const unsigned offset = static_cast<unsigned>(m_BitCount % 8);
    target[0] = static_cast<UInt8>((target[0] & ~(0xFFu >> offset)) | (value >> offset));
    // The second byte is touched only when the field crosses into it, as it may lie outside the
    // reserved room otherwise.
    if (offset + bitCount > 8)
        target[1] = static_cast<UInt8>(value << (8 - offset));
    m_BitCount += bitCount;
}

void NetBitStream::WriteBitsUnaligned(const void* data, size_t bitCount)
{
    if (bitCount == 0)
        return;
    // Room for the whole field is made once, because WriteHighBits does no check of its own.
    Reserve(m_BitCount + bitCount);
    const UInt8* source = static_cast<const UInt8*>(data);
    const size_t wholeBytes = bitCount / 8;
    const size_t restBits = bitCount % 8;
    if (m_BitCount % 8 == 0)
    {
        if (wholeBytes != 0)
            std::memcpy(&m_Bytes[m_BitCount / 8], source, wholeBytes);
        m_BitCount += wholeBytes * 8;
    }
    else
    {
        for (size_t index = 0; index < wholeBytes; ++index)
            WriteHighBits(source[index], 8);
    }
    // The leftover low bits move to the top of a byte. A 12-bit 0xABC lies in memory as BC 0A, so
    // BC goes first and 0A becomes A0.
    if (restBits != 0)
        WriteHighBits((source[wholeBytes] << (8 - restBits)) & 0xFFu, restBits);
}

void NetBitStream::WriteSystemAddress(const SystemAddress& address)
{
    Write32(~address.binaryAddress);
    Write16(address.port);
}

void NetBitStream::WriteRest(NetBitStream& other)
{
    // Goes bit by bit because the two streams may stand at different offsets within a byte. other
    // must not be this stream, or each bit written would extend what is left to read.
    while (other.m_ReadOffset < other.m_BitCount)
    {
        bool bit = false;
        other.ReadBit(bit);
        WriteBit(bit);
    }
}

// Unlike WriteBits, this takes a partial last byte from its high end: 12 bits of AB C0 write AB
// and then C, where WriteBits would write AB and then 0.
void NetBitStream::WriteStreamBits(const UInt8* data, size_t bitCount)
{
    WriteBits(data, bitCount / 8 * 8);
    if (bitCount % 8 != 0)
    {
        Reserve(m_BitCount + bitCount % 8);
        // The last byte's high bits, in stream order.
        WriteHighBits(data[bitCount / 8] & (0xFFu << (8 - bitCount % 8)) & 0xFFu, bitCount % 8);
    }
}

bool NetBitStream::ReadStreamBits(UInt8* data, size_t bitCount)
{
    // Checked for the whole length up front, so the first read cannot succeed and leave the second
    // short.
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    ReadBits(data, bitCount / 8 * 8);
    if (bitCount % 8 != 0)
        data[bitCount / 8] = static_cast<UInt8>(ReadHighBits(bitCount % 8));
    return true;
}

unsigned NetBitStream::ReadHighBits(size_t bitCount)
{
    // The next bitCount bits (at most 8) in the top bits of a byte, the rest
    // zero.
    const UInt8* source = &m_Bytes[m_ReadOffset / 8];
    const unsigned offset = static_cast<unsigned>(m_ReadOffset % 8);
    // Two bytes form a 16-bit window. At offset 6, bytes 02 C0 give 0x02C0, which shifts to 0xB000
    // and then 0xB0, the four bits 1011; the masks drop bits already read and bits past the field.
    unsigned window = unsigned(source[0]) << 8;
    if (offset + bitCount > 8)
        window |= source[1];
    m_ReadOffset += bitCount;
    return (window << offset >> 8) & (0xFFu << (8 - bitCount)) & 0xFFu;
}

bool NetBitStream::ReadBitsUnaligned(void* data, size_t bitCount)
{
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    UInt8* target = static_cast<UInt8*>(data);
    const size_t wholeBytes = bitCount / 8;
    const size_t restBits = bitCount % 8;
    if (bitCount == 0)
        return true;
    if (m_ReadOffset % 8 == 0)
    {
        if (wholeBytes != 0)
            std::memcpy(target, &m_Bytes[m_ReadOffset / 8], wholeBytes);
        m_ReadOffset += wholeBytes * 8;
    }
    else
    {
        for (size_t index = 0; index < wholeBytes; ++index)
            target[index] = static_cast<UInt8>(ReadHighBits(8));
    }
    // Moves the bits back to the low end, undoing the write: A0 becomes 0A.
    if (restBits != 0)
        target[wholeBytes] = static_cast<UInt8>(ReadHighBits(restBits) >> (8 - restBits));
    return true;
}

bool NetBitStream::ReadSystemAddress(SystemAddress& address)
{
    // Covers the 32-bit address and 16-bit port together, so neither is consumed alone.
    if (GetNumberOfUnreadBits() < 48)
        return false;
    UInt32 complement = 0;
    UInt16 port = 0;
    Read32(complement);
    Read16(port);
    address = SystemAddress(~complement, port);
    return true;
}

bool NetBitStream::IgnoreBits(size_t bitCount)
{
    if (bitCount > GetNumberOfUnreadBits())
        return false;
    m_ReadOffset += bitCount;
    return true;
}

void NetBitStream::AlignReadToByteBoundary()
{
    // From bit 9 this moves to 16, or to 12 if only 12 bits were written.
    m_ReadOffset = std::min(m_BitCount, (m_ReadOffset + 7) / 8 * 8);
}

void NetBitStream::SetReadOffset(size_t bitOffset)
{
    m_ReadOffset = std::min(bitOffset, m_BitCount);
}

void NetBitStream::SetWriteOffset(size_t bitOffset)
{
    if (bitOffset > m_BitCount)
    {
        Reserve(bitOffset);
        // Zeros are written explicitly because bytes kept from earlier use may hold old bits.
        while (m_BitCount < bitOffset)
            WriteBit(false);
        return;
    }
    m_BitCount = bitOffset;
    // Truncation pulls the read position back too; otherwise the unread count would wrap below
    // zero.
    m_ReadOffset = std::min(m_ReadOffset, m_BitCount);
}
