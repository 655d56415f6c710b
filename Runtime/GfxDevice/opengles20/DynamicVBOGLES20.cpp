/*
 * Streams short-lived geometry to the OpenGL ES 2.0 device, either from client memory or through
 * rings of GL buffers. A chunk passes through GetChunk, which lends write pointers, ReleaseChunk,
 * which commits the bytes written and turns the channel layout into addresses or offsets, and
 * DrawChunk, which binds and draws. A failed or empty chunk leaves the shader channel mask at 0,
 * and DrawChunk then does nothing. GetWriteBuffer and CommitWriteBuffer form a second, separate
 * pair over the same memory, so the two uses must not overlap.
 */
#include "Runtime/GfxDevice/opengles20/DynamicVBOGLES20.h"

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GLBufferRing.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"

#include <GLES2/gl2.h>

#include <vector>

namespace
{
// Works because 1024 is a power of two: 1 gives 1024, 1024 stays, 1025 gives 2048.
size_t RoundUpTo1024(size_t value)
{
    return (value + 1023) & ~size_t(1023);
}

const void* AsPointer(uintptr_t offset)
{
    return reinterpret_cast<const void*>(offset);
}

// Quad q of vertices 4q..4q+3 as two triangles.
std::vector<UInt16> MakeQuadIndices()
{
    std::vector<UInt16> indices(size_t(DynamicGLES2VBO::kQuadCount) * 6);
    for (int quad = 0; quad < DynamicGLES2VBO::kQuadCount; ++quad)
    {
        // The last quad, 16379, starts at 65516 and ends at vertex 65519, which still fits 16
        // bits.
        const UInt16 first = static_cast<UInt16>(quad * 4);
        // Quad 1 becomes 5, 6, 4 and 6, 7, 4.
        const UInt16 order[6] = {1, 2, 0, 2, 3, 0};
        for (int i = 0; i < 6; ++i)
            indices[size_t(quad) * 6 + size_t(i)] = static_cast<UInt16>(first + order[i]);
    }
    return indices;
}
} // namespace

DynamicGLES2VBO::DynamicGLES2VBO()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    m_ClientMemory = caps.gles2.dynamicInClientMemory;
    if (m_ClientMemory)
    {
        Grow(m_ClientVertices, m_ClientVertexCapacity, 8096);
        Grow(m_ClientIndices, m_ClientIndexCapacity, 4096);
    }
    else if (caps.rendererString.find("PowerVR") != std::string::npos)
    {
        // Slot 1 stays null here, so code that walks the rings has to allow for a missing one.
        m_VertexRings[0] = std::make_unique<GLBufferRing>(GL_ARRAY_BUFFER, 32768, 1, true);
        m_IndexRings[0] = std::make_unique<GLBufferRing>(GL_ELEMENT_ARRAY_BUFFER, 8096, 1, true);
    }
    else
    {
        m_VertexRings[0] = std::make_unique<GLBufferRing>(GL_ARRAY_BUFFER, 8096, 32, false);
        m_VertexRings[1] = std::make_unique<GLBufferRing>(GL_ARRAY_BUFFER, 32768, 32, false);
        m_IndexRings[0] = std::make_unique<GLBufferRing>(GL_ELEMENT_ARRAY_BUFFER, 4096, 16, false);
        m_IndexRings[1] = std::make_unique<GLBufferRing>(GL_ELEMENT_ARRAY_BUFFER, 16384, 32, false);
    }
}

DynamicGLES2VBO::~DynamicGLES2VBO()
{
    if (m_QuadIndexBuffer != 0)
        GetGlesApi().DeleteBuffers(1, &m_QuadIndexBuffer);
    if (m_ClientVertices != nullptr)
        ORVEX_FREE(kMemDynamicGeometry, m_ClientVertices);
    if (m_ClientIndices != nullptr)
        ORVEX_FREE(kMemDynamicGeometry, m_ClientIndices);
}

void* DynamicGLES2VBO::Grow(void*& memory, size_t& capacity, size_t byteCount)
{
    if (memory != nullptr && capacity >= byteCount)
        return memory;
    if (memory != nullptr)
        ORVEX_FREE(kMemDynamicGeometry, memory);
    // The old block is gone by now, so earlier pointers into it are invalid. A failed allocation
    // records capacity 0, and the next call tries again.
    memory = ORVEX_MALLOC_ALIGNED(kMemDynamicGeometry, byteCount, 32);
    capacity = memory != nullptr ? byteCount : 0;
    return memory;
}

void DynamicGLES2VBO::CancelChunk()
{
    m_LendedChunk = false;
    m_LastChunkShaderChannelMask = 0;
    m_ChosenVertexRing = nullptr;
    m_ChosenIndexRing = nullptr;
}

bool DynamicGLES2VBO::GetChunk(UInt32 channelMask, UInt32 maxVertices, UInt32 maxIndices, RenderMode renderMode,
                               void** outVertices, void** outIndices)
{
    // Quads index the shared table, which ends after kMaxQuadVertices.
    if (renderMode == kDrawQuads && maxVertices > kMaxQuadVertices)
        return false;
    if (!BeginChunk(channelMask, maxVertices, renderMode))
        return false;
    // The stride belongs to the chunk BeginChunk just opened. 100 vertices of 24 bytes make 2400,
    // rounded up to 3072.
    const size_t vertexBytes = RoundUpTo1024(size_t(maxVertices) * m_LastChunkStride);
    void* vertices = nullptr;
    if (m_ClientMemory)
        vertices = Grow(m_ClientVertices, m_ClientVertexCapacity, vertexBytes);
    else
    {
        m_ChosenVertexRing = GLBufferRing::Choose(m_VertexRings[0].get(), m_VertexRings[1].get(), vertexBytes);
        vertices = m_ChosenVertexRing->GetWritePointer(vertexBytes);
    }
    if (vertices == nullptr)
    {
        CancelChunk();
        return false;
    }
    void* indices = nullptr;
    m_ChosenIndexRing = nullptr;
    // Plain strips take vertices in order and quads use the shared table, so neither needs index
    // memory; the caller then gets a null index pointer.
    if (maxIndices != 0 && renderMode != kDrawTriangleStrip && renderMode != kDrawQuads)
    {
        const size_t indexBytes = RoundUpTo1024(size_t(maxIndices) * 2);
        if (m_ClientMemory)
            indices = Grow(m_ClientIndices, m_ClientIndexCapacity, indexBytes);
        else
        {
            m_ChosenIndexRing = GLBufferRing::Choose(m_IndexRings[0].get(), m_IndexRings[1].get(), indexBytes);
            indices = m_ChosenIndexRing->GetWritePointer(indexBytes);
        }
        if (indices == nullptr)
        {
            // The vertex ring has already handed out a write pointer, so that write is closed with
            // 0 bytes before CancelChunk forgets the ring.
            if (m_ChosenVertexRing != nullptr)
                m_ChosenVertexRing->Commit(0);
            CancelChunk();
            return false;
        }
    }
    *outVertices = vertices;
    if (outIndices != nullptr)
        *outIndices = indices;
    return true;
}

void DynamicGLES2VBO::ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices)
{
    EndChunk(actualVertices, actualIndices);
    // Commits the bytes in use, not the rounded reservation. This runs even for an empty chunk,
    // because the rings' write pointers are still out.
    if (!m_ClientMemory)
    {
        if (m_ChosenVertexRing != nullptr)
            m_ChosenVertexRing->Commit(size_t(actualVertices) * m_LastChunkStride);
        if (m_ChosenIndexRing != nullptr)
            m_ChosenIndexRing->Commit(size_t(actualIndices) * 2);
    }
    if (!HasChunkToDraw())
    {
        m_LastChunkShaderChannelMask = 0;
        return;
    }
    // Client memory needs real addresses; with a ring the vertex buffer is bound at draw time and
    // the channels are offsets from its start.
    const uintptr_t base = m_ClientMemory ? reinterpret_cast<uintptr_t>(m_ClientVertices) : 0;
    RebaseVertexChannels(m_LastChunkShaderChannelMask, base, static_cast<int>(m_LastChunkStride), m_Channels);
}

void DynamicGLES2VBO::DrawChunk(const ChannelBinding& binding, int triangleCount)
{
    if (m_LastChunkShaderChannelMask == 0 || !HasChunkToDraw())
        return;
    const GlesApi& gl = GetGlesApi();
    GfxDevice& device = GetRealGfxDevice();
    const uint32_t vertexBuffer = m_ClientMemory ? 0 : m_ChosenVertexRing->GetCurrentBuffer();
    uint32_t indexBuffer = 0;
    const void* indices = nullptr;
    if (m_LastRenderMode == kDrawQuads)
    {
        // Built at the first quads draw and again after Recreate has zeroed the name. Quads use
        // this GL buffer in client-memory mode too, while their vertices still come from client
        // addresses.
        if (m_QuadIndexBuffer == 0)
        {
            const std::vector<UInt16> table = MakeQuadIndices();
            gl.GenBuffers(1, &m_QuadIndexBuffer);
            gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndexBuffer);
            gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<ptrdiff_t>(table.size() * sizeof(UInt16)), table.data(),
                          GL_STATIC_DRAW);
        }
        indexBuffer = m_QuadIndexBuffer;
    }
    else if (m_ClientMemory)
        indices = m_ClientIndices;
    else if (m_ChosenIndexRing != nullptr)
        indexBuffer = m_ChosenIndexRing->GetCurrentBuffer();

    // glVertexAttribPointer records the array buffer bound at that moment, so this bind has to
    // precede SetupVertexAttributes.
    gl.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    SetVertexColorsPresent((m_LastChunkShaderChannelMask & (1u << kShaderChannelColor)) != 0);
    device.BeforeDrawCall(false);
    // The last argument marks channels the binding reads but the chunk lacks: a source map of 1011
    // binary and a chunk mask of 0011 leave 1000.
    SetupVertexAttributes(binding, m_Channels, static_cast<int>(m_LastChunkStride),
                          binding.GetSourceMap() & ~m_LastChunkShaderChannelMask);

    const UInt64 start = GetGfxTicks();
    switch (m_LastRenderMode)
    {
    case kDrawIndexedTriangles:
        gl.DrawElements(GL_TRIANGLES, static_cast<int>(m_LastChunkIndices), GL_UNSIGNED_SHORT, indices);
        break;
    case kDrawTriangleStrip:
        gl.DrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<int>(m_LastChunkVertices));
        break;
    case kDrawQuads:
        // Four vertices need six indices: 8 vertices give 8 / 2 * 3 = 12.
        gl.DrawElements(GL_TRIANGLES, static_cast<int>(m_LastChunkVertices / 2 * 3), GL_UNSIGNED_SHORT, AsPointer(0));
        break;
    case kDrawIndexedTriangleStrip:
        gl.DrawElements(GL_TRIANGLE_STRIP, static_cast<int>(m_LastChunkIndices), GL_UNSIGNED_SHORT, indices);
        break;
    }
    device.GetFrameStats().AddDrawCall(triangleCount, static_cast<int>(m_LastChunkVertices), 0, false,
                                       GetGfxTicks() - start);
}

void DynamicGLES2VBO::Recreate()
{
    // The old names died with the context.
    m_QuadIndexBuffer = 0;
    // Client memory does not depend on the context and stays as it is.
    for (auto* rings : {m_VertexRings, m_IndexRings})
        for (int i = 0; i < 2; ++i)
            if (rings[i] != nullptr)
                rings[i]->Recreate();
}

void* DynamicGLES2VBO::GetWriteBuffer(uint32_t target, size_t byteCount)
{
    const bool vertices = target == GL_ARRAY_BUFFER;
    // Growing frees the old block, so a chunk still waiting to be drawn would lose its data; the
    // returned pointer is good until the next growth.
    if (m_ClientMemory)
        return vertices ? Grow(m_ClientVertices, m_ClientVertexCapacity, byteCount)
                        : Grow(m_ClientIndices, m_ClientIndexCapacity, byteCount);
    std::unique_ptr<GLBufferRing>* rings = vertices ? m_VertexRings : m_IndexRings;
    m_PendingRing = GLBufferRing::Choose(rings[0].get(), rings[1].get(), byteCount);
    return m_PendingRing->GetWritePointer(byteCount);
}

uint32_t DynamicGLES2VBO::CommitWriteBuffer()
{
    if (m_ClientMemory || m_PendingRing == nullptr)
        return 0;
    GLBufferRing* ring = m_PendingRing;
    // Cleared so that a second commit without a new GetWriteBuffer returns 0 rather than
    // committing the ring twice.
    m_PendingRing = nullptr;
    return ring->Commit(0);
}

void* GetDynamicWriteBuffer(uint32_t target, size_t byteCount)
{
    // The cast is unchecked: it relies on the active device having a DynamicGLES2VBO as its
    // dynamic buffer.
    return static_cast<DynamicGLES2VBO&>(GetRealGfxDevice().GetDynamicVBO()).GetWriteBuffer(target, byteCount);
}

uint32_t CommitDynamicWriteBuffer()
{
    return static_cast<DynamicGLES2VBO&>(GetRealGfxDevice().GetDynamicVBO()).CommitWriteBuffer();
}
