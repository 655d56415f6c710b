#pragma once

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/VertexData.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class GLBufferRing;

// The OpenGL ES 2.0 device's streaming buffer. With dynamic geometry in
// client memory (what the probe sets) chunks live in memory of our own,
// grown in steps of 1,024 bytes, and draw with client pointers; otherwise
// they go through rings of GL buffers, small and large (one mapped ring on
// PowerVR). Quads draw through one shared table of 16,380 quads, so a quads
// chunk holds at most 65,520 vertices. Main thread only.
class DynamicGLES2VBO : public DynamicVBO
{
public:
    // The rings or the client memory, chosen by the capabilities now.
    DynamicGLES2VBO();
    ~DynamicGLES2VBO() override;

    bool GetChunk(UInt32 channelMask, UInt32 maxVertices, UInt32 maxIndices, RenderMode renderMode, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices) override;
    void DrawChunk(const ChannelBinding& binding, int triangleCount) override;
    void Recreate() override;

    // Memory for byteCount bytes of vertices (GL_ARRAY_BUFFER) or indices
    // (GL_ELEMENT_ARRAY_BUFFER): the client memory grown to the count, or the
    // write pointer of the ring chosen for it, remembered as pending.
    void* GetWriteBuffer(uint32_t target, size_t byteCount);
    // 0 in client-memory mode; else commits the pending ring and answers the
    // name of the GL buffer it wrote.
    uint32_t CommitWriteBuffer();

    bool IsInClientMemory() const { return m_ClientMemory; }
    size_t GetClientVertexCapacity() const { return m_ClientVertexCapacity; }
    size_t GetClientIndexCapacity() const { return m_ClientIndexCapacity; }
    GLBufferRing* GetVertexRing(int index) const { return m_VertexRings[index].get(); }
    GLBufferRing* GetIndexRing(int index) const { return m_IndexRings[index].get(); }
    const ChannelInfo* GetChunkChannels() const { return m_Channels; }
    uint32_t GetQuadIndexBuffer() const { return m_QuadIndexBuffer; }

    enum
    {
        kQuadCount = 16380,
        kMaxQuadVertices = kQuadCount * 4,
    };

private:
    // Free and allocate anew (contents are not kept), 32-byte aligned.
    static void* Grow(void*& memory, size_t& capacity, size_t byteCount);
    void CancelChunk();

    bool m_ClientMemory = false;
    std::unique_ptr<GLBufferRing> m_VertexRings[2];
    std::unique_ptr<GLBufferRing> m_IndexRings[2];
    GLBufferRing* m_ChosenVertexRing = nullptr;
    GLBufferRing* m_ChosenIndexRing = nullptr;
    GLBufferRing* m_PendingRing = nullptr;
    uint32_t m_QuadIndexBuffer = 0;
    void* m_ClientVertices = nullptr;
    size_t m_ClientVertexCapacity = 0;
    void* m_ClientIndices = nullptr;
    size_t m_ClientIndexCapacity = 0;
    // Addresses in client memory, offsets into the GL buffer otherwise.
    ChannelInfo m_Channels[kShaderChannelCount];
};

// The device's dynamic buffer's write memory, made on first use when nothing
// asked for the dynamic buffer yet (see DynamicGLES2VBO::GetWriteBuffer).
void* GetDynamicWriteBuffer(uint32_t target, size_t byteCount);
uint32_t CommitDynamicWriteBuffer();
