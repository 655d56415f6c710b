/*
 * Streams short-lived geometry from client memory. GetChunk lends the vertex and index memory, the
 * caller fills it, ReleaseChunk records the counts used and works out the channel addresses, and
 * DrawChunk draws from them. The calls must come in that order, since each new chunk overwrites
 * the same memory. A channel mask of 0 after release means there is nothing to draw.
 */
#include "Runtime/GfxDevice/opengles11/DynamicGLESVBO.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"

#include <GLES/gl.h>

#include <cstdlib>
#include <cstring>

namespace
{
const size_t kInitialVertexBytes = 32768;
const size_t kInitialIndexBytes = 8096;

// Grows memory to exactly size bytes with the given alignment, keeping
// nothing (a chunk is written anew); false leaves memory as it was.
bool Grow(void*& memory, size_t& capacity, size_t size, size_t alignment)
{
    // aligned_alloc needs a multiple of the alignment: 100 bytes at alignment 32 become 128, while
    // the capacity still records 100.
    const size_t rounded = (size + alignment - 1) / alignment * alignment;
    void* fresh = std::aligned_alloc(alignment, rounded);
    if (fresh == nullptr)
        return false;
    // The old block is freed only once the new one exists, so a failure keeps both pointer and
    // capacity valid.
    std::free(memory);
    memory = fresh;
    capacity = size;
    return true;
}
} // namespace

DynamicGLESVBO::DynamicGLESVBO()
{
    // If this fails the capacity stays 0, and GetChunk tries again when a chunk needs memory.
    Grow(m_Vertices, m_VertexCapacity, kInitialVertexBytes, 32);
    Grow(m_Indices, m_IndexCapacity, kInitialIndexBytes, 4);
}

DynamicGLESVBO::~DynamicGLESVBO()
{
    std::free(m_Vertices);
    std::free(m_Indices);
}

bool DynamicGLESVBO::GetChunk(UInt32 channelMask, UInt32 maxVertices, UInt32 maxIndices, RenderMode renderMode,
                              void** outVertices, void** outIndices)
{
    // The quad table holds 16 380 quads; a larger quads chunk would draw
    // past it.
    if (renderMode == kDrawQuads && maxVertices > kMaxQuadVertices)
        return false;
    if (!BeginChunk(channelMask, maxVertices, renderMode))
        return false;
    // Channel sizes are multiples of 4, so adding 4 is enough to reach a multiple of 8: three
    // vertices of 12 bytes take 36, raised to 40.
    size_t vertexBytes = static_cast<size_t>(maxVertices) * m_LastChunkStride;
    if (vertexBytes % 8 != 0)
        vertexBytes += 4;
    if (m_VertexCapacity < vertexBytes && !Grow(m_Vertices, m_VertexCapacity, vertexBytes, 32))
    {
        // Closes the chunk that BeginChunk opened, with nothing in it.
        EndChunk(0, 0);
        return false;
    }
    *outVertices = m_Vertices;
    // Strips and quads need no caller indices; outIndices is then left untouched.
    if (maxIndices == 0 || renderMode == kDrawTriangleStrip || renderMode == kDrawQuads)
        return true;
    const size_t indexBytes = static_cast<size_t>(maxIndices) * 2;
    if (m_IndexCapacity < indexBytes && !Grow(m_Indices, m_IndexCapacity, indexBytes, 4))
    {
        EndChunk(0, 0);
        return false;
    }
    *outIndices = m_Indices;
    return true;
}

void DynamicGLESVBO::ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices)
{
    EndChunk(actualVertices, actualIndices);
    if (!HasChunkToDraw())
    {
        m_LastChunkShaderChannelMask = 0;
        return;
    }
    // Channels are interleaved in channel order: position, colour and uv0 start at 0, 12 and 16.
    size_t offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if (m_LastChunkShaderChannelMask & (1u << channel))
        {
            m_Channels.channels[channel] = static_cast<const UInt8*>(m_Vertices) + offset;
            offset += static_cast<size_t>(GetVertexChannelSize(channel));
        }
        else
            m_Channels.channels[channel] = nullptr;
    }
}

// Splits each quad into two triangles that share its first and third corners: quad 1 gives 5, 6, 4
// and 6, 7, 4. The highest index is 65519, which fits 16 bits.
void DynamicGLESVBO::MakeQuadIndexTable()
{
    m_QuadIndices.resize(kMaxQuadVertices / 4 * 6);
    for (UInt32 quad = 0; quad < kMaxQuadVertices / 4; ++quad)
    {
        const uint16_t first = static_cast<uint16_t>(quad * 4);
        uint16_t* out = &m_QuadIndices[quad * 6];
        out[0] = static_cast<uint16_t>(first + 1);
        out[1] = static_cast<uint16_t>(first + 2);
        out[2] = first;
        out[3] = static_cast<uint16_t>(first + 2);
        out[4] = static_cast<uint16_t>(first + 3);
        out[5] = first;
    }
}

void DynamicGLESVBO::DrawChunk(const ChannelBinding& binding, int triangleCount)
{
    if (m_LastChunkShaderChannelMask == 0)
        return;
    const GlesApi& gl = GetGlesApi();
    GfxDevice& device = GetRealGfxDevice();
    // With no array buffer bound, GL reads the channel pointers as client addresses, not as buffer
    // offsets.
    BindArrayBufferGLES(GetClientArrayStateGLES(), 0);
    SetupVertexArraysGLES(binding, m_Channels, static_cast<int>(m_LastChunkStride),
                          binding.GetSourceMap() & ~m_LastChunkShaderChannelMask);
    device.BeforeDrawCall(false);
    const UInt64 start = GetGfxTicks();
    switch (m_LastRenderMode)
    {
    case kDrawIndexedTriangles:
        gl.DrawElements(GL_TRIANGLES, static_cast<int>(m_LastChunkIndices), GL_UNSIGNED_SHORT, m_Indices);
        break;
    case kDrawTriangleStrip:
        gl.DrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<int>(m_LastChunkVertices));
        break;
    case kDrawQuads:
        if (m_QuadIndices.empty())
            MakeQuadIndexTable();
        // Six indices for every four vertices: 8 vertices draw 12 indices.
        gl.DrawElements(GL_TRIANGLES, static_cast<int>(m_LastChunkVertices / 2 * 3), GL_UNSIGNED_SHORT,
                        m_QuadIndices.data());
        break;
    case kDrawIndexedTriangleStrip:
        gl.DrawElements(GL_TRIANGLE_STRIP, static_cast<int>(m_LastChunkIndices), GL_UNSIGNED_SHORT, m_Indices);
        break;
    }
    device.GetFrameStats().AddDrawCall(triangleCount, static_cast<int>(m_LastChunkVertices), 0, false,
                                       GetGfxTicks() - start);
}
