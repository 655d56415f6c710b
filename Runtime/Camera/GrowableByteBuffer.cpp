/*
 * Appending works in offsets: the size is rounded up, Reserve moves the bytes to a larger block
 * when the record does not fit, and the new record's offset goes back to the caller.
 */
#include "Runtime/Camera/GrowableByteBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

GrowableByteBuffer::GrowableByteBuffer(size_t capacity)
    : m_Data(static_cast<unsigned char*>(::operator new(capacity))), m_Capacity(capacity)
{
}

GrowableByteBuffer::~GrowableByteBuffer()
{
    ::operator delete(m_Data);
}

void GrowableByteBuffer::Reserve(size_t capacity)
{
    if (capacity <= m_Capacity)
        return;
    const size_t grown = capacity;
    // operator new aligns to at least 16 bytes, so every 8-byte record
    // boundary is one for pointers and floats alike.
    unsigned char* data = static_cast<unsigned char*>(::operator new(grown));
    if (m_Size != 0)
        std::memcpy(data, m_Data, m_Size);
    ::operator delete(m_Data);
    m_Data = data;
    m_Capacity = grown;
}

size_t GrowableByteBuffer::Append(size_t bytes)
{
    // With 13 bytes used and 8 asked for, the record starts at 16 and the size becomes 24; the
    // padding is left unwritten.
    const size_t offset = (m_Size + kRecordAlignment - 1) & ~size_t(kRecordAlignment - 1);
    if (offset + bytes > m_Capacity)
        Reserve(std::max({m_Capacity * 2, bytes * 2, offset + bytes}));
    m_Size = offset + bytes;
    return offset;
}

void GrowableByteBuffer::Shrink(size_t size)
{
    m_Size = std::min(m_Size, size);
}
