#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

// A growable in-memory byte stream that collision shapes are cooked into and
// created from. Values travel in the machine's byte order (little-endian). A
// read that would pass the capacity copies nothing, so a typed read gives 0.
class MemoryStream
{
public:
    // With a null buffer the stream allocates size bytes itself and owns
    // them; else it reads and writes buffer, and owns only what it grows into.
    MemoryStream(UInt8* buffer, UInt32 size);
    virtual ~MemoryStream();
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    virtual UInt8 ReadUInt8();
    virtual UInt16 ReadUInt16();
    virtual UInt32 ReadUInt32();
    virtual float ReadFloat32();
    virtual double ReadFloat64();
    virtual void ReadBytes(void* destination, UInt32 count);
    virtual MemoryStream& WriteUInt8(UInt8 value);
    virtual MemoryStream& WriteUInt16(UInt16 value);
    virtual MemoryStream& WriteUInt32(UInt32 value);
    virtual MemoryStream& WriteFloat32(float value);
    virtual MemoryStream& WriteFloat64(double value);
    // Grows the buffer when write position + count reaches the capacity: by
    // 4096 bytes for a count up to 4096, else by twice the count.
    virtual MemoryStream& WriteBytes(const void* source, UInt32 count);

    const UInt8* GetBuffer() const { return m_Buffer; }
    UInt32 GetCapacity() const { return m_Capacity; }
    UInt32 GetReadPosition() const { return m_ReadPosition; }
    // The bytes written so far.
    UInt32 GetWritePosition() const { return m_WritePosition; }
    // Reads start again from position (at most the capacity).
    void SetReadPosition(UInt32 position);

private:
    bool m_OwnsBuffer = true;
    UInt32 m_ReadPosition = 0;
    UInt32 m_WritePosition = 0;
    UInt32 m_Capacity = 0;
    // 16-byte aligned, under the physics label; bytes past the written ones
    // are zero in buffers the stream allocates.
    UInt8* m_Buffer = nullptr;
};
