#pragma once

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/opengles11/GLESVBO.h"

#include <cstdint>
#include <vector>

// The OpenGL ES 1.1 device's streaming chunk, always in client memory: the
// vertex memory (32-byte aligned, 32 768 bytes at first) and the index memory
// (8 096 bytes at first) only grow, each to exactly the size a chunk needs.
// Quads draw through a table of 16 380 quads made at the first quads draw.
class DynamicGLESVBO : public DynamicVBO
{
public:
    DynamicGLESVBO();
    ~DynamicGLESVBO() override;

    bool GetChunk(UInt32 channelMask, UInt32 maxVertices, UInt32 maxIndices, RenderMode renderMode, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices) override;
    void DrawChunk(const ChannelBinding& binding, int triangleCount) override;

    size_t GetVertexCapacity() const { return m_VertexCapacity; }
    size_t GetIndexCapacity() const { return m_IndexCapacity; }

    // The most vertices a quads chunk may hold: the table's quads × 4.
    static constexpr UInt32 kMaxQuadVertices = 16380 * 4;

private:
    void MakeQuadIndexTable();

    std::vector<uint16_t> m_QuadIndices;
    void* m_Vertices = nullptr;
    size_t m_VertexCapacity = 0;
    void* m_Indices = nullptr;
    size_t m_IndexCapacity = 0;
    ChannelPointersGLES m_Channels;
};
