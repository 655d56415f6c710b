#pragma once

#include <cstddef>

// A byte buffer that a render loop owns for a whole loop: records of
// different sizes are appended to it, each starting on an 8-byte boundary,
// and addressed by offset (a growth moves the bytes, so pointers into it last
// only until the next append). Clearing keeps the memory. An append that
// does not fit grows the buffer to twice its capacity, or to twice the
// appended size when that is larger (never less than the append needs).
class GrowableByteBuffer
{
public:
    enum
    {
        kRecordAlignment = 8,
    };

    GrowableByteBuffer() = default;
    // Exactly capacity bytes up front.
    explicit GrowableByteBuffer(size_t capacity);
    ~GrowableByteBuffer();
    GrowableByteBuffer(const GrowableByteBuffer&) = delete;
    GrowableByteBuffer& operator=(const GrowableByteBuffer&) = delete;

    // Pads the size to the next 8-byte boundary, then adds bytes (not
    // initialised); returns the offset of the new bytes.
    size_t Append(size_t bytes);
    // Sets the size to at most the current size; the memory stays.
    void Shrink(size_t size);
    // Size 0; the memory stays.
    void Clear() { m_Size = 0; }
    // Makes room for at least capacity bytes (exactly that when it grows).
    void Reserve(size_t capacity);

    size_t GetSize() const { return m_Size; }
    size_t GetCapacity() const { return m_Capacity; }
    unsigned char* GetData() { return m_Data; }
    const unsigned char* GetData() const { return m_Data; }
    template <class T> T* At(size_t offset) { return reinterpret_cast<T*>(m_Data + offset); }
    template <class T> const T* At(size_t offset) const { return reinterpret_cast<const T*>(m_Data + offset); }

private:
    unsigned char* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};
