/*
 * Reads and writes raw bytes in one buffer through two independent positions. The typed calls copy
 * values in the machine's own byte order through ReadBytes and WriteBytes, which check the range
 * and, for writes, grow the buffer. A read or write that cannot be done leaves its position where
 * it was.
 */
#include "Runtime/Dynamics/MemoryStream.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
const std::size_t kAlignment = 16;

UInt8* AllocateZeroed(std::size_t size)
{
    if (size == 0)
        return nullptr;
    UInt8* buffer = static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemPhysics, size, kAlignment));
    if (buffer != nullptr)
        std::memset(buffer, 0, size);
    return buffer;
}

template <class T> T ReadValue(MemoryStream& stream)
{
    // ReadBytes leaves the destination untouched when too few bytes remain, so the zero set here
    // is what a short read returns.
    T value{};
    stream.ReadBytes(&value, sizeof(value));
    return value;
}
} // namespace

// A null buffer makes the stream allocate and own its memory; a given one stays the caller's to
// free.
MemoryStream::MemoryStream(UInt8* buffer, UInt32 size) : m_OwnsBuffer(buffer == nullptr), m_Capacity(size)
{
    m_Buffer = buffer != nullptr ? buffer : AllocateZeroed(size);
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer && m_Buffer != nullptr)
        ORVEX_FREE(kMemPhysics, m_Buffer);
}

UInt8 MemoryStream::ReadUInt8()
{
    return ReadValue<UInt8>(*this);
}

UInt16 MemoryStream::ReadUInt16()
{
    return ReadValue<UInt16>(*this);
}

UInt32 MemoryStream::ReadUInt32()
{
    return ReadValue<UInt32>(*this);
}

float MemoryStream::ReadFloat32()
{
    return ReadValue<float>(*this);
}

double MemoryStream::ReadFloat64()
{
    return ReadValue<double>(*this);
}

void MemoryStream::ReadBytes(void* destination, UInt32 count)
{
    // The 64-bit sum keeps a large count from wrapping past the check. The bound is the capacity,
    // not the write position.
    if (std::uint64_t(m_ReadPosition) + count > m_Capacity)
        return;
    if (count != 0)
        std::memcpy(destination, m_Buffer + m_ReadPosition, count);
    m_ReadPosition += count;
}

MemoryStream& MemoryStream::WriteUInt8(UInt8 value)
{
    return WriteBytes(&value, sizeof(value));
}

MemoryStream& MemoryStream::WriteUInt16(UInt16 value)
{
    return WriteBytes(&value, sizeof(value));
}

MemoryStream& MemoryStream::WriteUInt32(UInt32 value)
{
    return WriteBytes(&value, sizeof(value));
}

MemoryStream& MemoryStream::WriteFloat32(float value)
{
    return WriteBytes(&value, sizeof(value));
}

MemoryStream& MemoryStream::WriteFloat64(double value)
{
    return WriteBytes(&value, sizeof(value));
}

MemoryStream& MemoryStream::WriteBytes(const void* source, UInt32 count)
{
    if (std::uint64_t(m_WritePosition) + count >= m_Capacity)
    {
        // A write that would exactly fill the buffer grows it as well.
        const std::uint64_t increment = count <= 4096 ? 4096 : 2 * std::uint64_t(count);
        // Either increment is at least count, so the write fits: capacity 100, position 90 and 20
        // bytes give 4196, while 5000 bytes would add 10000.
        const std::uint64_t capacity = m_Capacity + increment;
        UInt8* buffer = capacity <= 0xFFFFFFFFu ? AllocateZeroed(std::size_t(capacity)) : nullptr;
        if (buffer == nullptr)
        {
            ErrorString("A memory stream cannot grow past 4 GB; the write was dropped.");
            return *this;
        }
        if (m_WritePosition != 0)
            std::memcpy(buffer, m_Buffer, m_WritePosition);
        // A caller's buffer is not freed; it keeps the earlier writes, and later ones go to the
        // new block alone.
        if (m_OwnsBuffer && m_Buffer != nullptr)
            ORVEX_FREE(kMemPhysics, m_Buffer);
        m_Buffer = buffer;
        m_OwnsBuffer = true;
        m_Capacity = UInt32(capacity);
    }
    if (count != 0)
        std::memcpy(m_Buffer + m_WritePosition, source, count);
    m_WritePosition += count;
    return *this;
}

void MemoryStream::SetReadPosition(UInt32 position)
{
    // A position equal to the capacity is allowed; just empty reads succeed there.
    m_ReadPosition = std::min(position, m_Capacity);
}
