#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A set of GL buffers of one target used in turn, so that writing the next
// piece of dynamic geometry does not wait for the GPU to finish reading the
// last one. The caller writes through GetWritePointer and hands the bytes to
// GL with Commit; the buffer written is then the current one, to draw from.
//
// A mapped ring has one buffer that is mapped for each write (with buffer
// mapping) or specified anew from the staging area (without); an unmapped
// ring copies the staging area into its next buffer. Sizes are in bytes,
// raised to a multiple of 8. Main thread only.
class GLBufferRing
{
public:
    // target is GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER.
    GLBufferRing(uint32_t target, size_t bufferSize, int bufferCount, bool mapped);
    ~GLBufferRing();
    GLBufferRing(const GLBufferRing&) = delete;
    GLBufferRing& operator=(const GLBufferRing&) = delete;

    // Memory for byteCount bytes, remembered as the pending count; null when
    // the driver maps no memory.
    void* GetWritePointer(size_t byteCount);
    // Hands byteCount bytes (the pending count when 0) to GL and answers the
    // name of the buffer that holds them.
    uint32_t Commit(size_t byteCount = 0);
    // The buffer the last commit wrote; 0 before the first.
    uint32_t GetCurrentBuffer() const;
    // After a context loss: new names, specified as at construction.
    void Recreate();

    // The small ring, or the large one (when there is one) for byteCount.
    static GLBufferRing* Choose(GLBufferRing* small, GLBufferRing* large, size_t byteCount);

    bool IsMapped() const { return m_Mapped; }
    int GetBufferCount() const { return static_cast<int>(m_Buffers.size()); }
    size_t GetNextBufferSize() const { return m_Sizes[m_Next]; }
    size_t GetStagingCapacity() const { return m_StagingCapacity; }

private:
    void MakeBuffers();

    uint32_t m_Target;
    std::vector<uint32_t> m_Buffers;
    std::vector<size_t> m_Sizes;
    bool m_Mapped;
    int m_Next = 0;
    int m_Current = -1;
    unsigned char* m_Staging = nullptr;
    size_t m_StagingCapacity = 0;
    size_t m_Pending = 0;
};
