/*
 * Keeps what tests draw through a lent dynamic buffer, so it can be inspected after the buffer is
 * reused. A chunk passes through GetChunk, ReleaseChunk and DrawChunk in that order, and DrawChunk
 * copies the base class's last mask, stride and counts together with the written memory. The
 * device variant notes the view matrix before passing the draw on.
 */
#include "Tests/Filters/Support/RecordingDynamicVBO.h"

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

bool RecordingDynamicVBO::GetChunk(UInt32 channelMask, UInt32 maxVertices, UInt32 maxIndices, RenderMode renderMode,
                                   void** outVertices, void** outIndices)
{
    // Refusal comes before BeginChunk, so a refused request leaves the base class's chunk state
    // and the out pointers untouched.
    if (refuse)
    {
        ++refusedCount;
        return false;
    }
    if (!BeginChunk(channelMask, maxVertices, renderMode))
        return false;
    // Sized after BeginChunk because it needs the new chunk's stride. A 20-byte stride and 3
    // vertices give 5 * 3 = 15 floats, zeroed so nothing from the previous chunk shows through.
    m_Vertices.assign(size_t(m_LastChunkStride / sizeof(float)) * maxVertices, 0.0F);
    m_Indices.assign(maxIndices, 0);
    *outVertices = m_Vertices.data();
    if (outIndices != nullptr)
        *outIndices = maxIndices > 0 ? m_Indices.data() : nullptr;
    return true;
}

void RecordingDynamicVBO::ReleaseChunk(UInt32 actualVertices, UInt32 actualIndices)
{
    EndChunk(actualVertices, actualIndices);
}

void RecordingDynamicVBO::DrawChunk(const ChannelBinding&, int triangleCount)
{
    if (!HasChunkToDraw())
        return;
    lastTriangleCount = triangleCount;
    Chunk chunk;
    chunk.channelMask = m_LastChunkShaderChannelMask;
    chunk.renderMode = int(m_LastRenderMode);
    chunk.stride = m_LastChunkStride;
    chunk.vertexCount = m_LastChunkVertices;
    chunk.indexCount = m_LastChunkIndices;
    const size_t byteCount = size_t(m_LastChunkStride) * m_LastChunkVertices;
    const UInt8* bytes = reinterpret_cast<const UInt8*>(m_Vertices.data());
    // Copied because the next GetChunk overwrites m_Vertices. Just the used part is kept: 4
    // vertices of 20 bytes take 80 bytes even if 10 were lent, and the min stops the copy at the
    // end of the lent memory.
    chunk.bytes.assign(bytes, bytes + std::min(byteCount, m_Vertices.size() * sizeof(float)));
    chunk.indices.assign(m_Indices.begin(),
                         m_Indices.begin() + std::ptrdiff_t(std::min<size_t>(m_LastChunkIndices, m_Indices.size())));
    chunk.triangleCount = triangleCount;
    GfxDevice& device = GetGfxDevice();
    std::memcpy(chunk.view.GetPtr(), device.GetViewMatrix(), sizeof(float) * 16);
    std::memcpy(chunk.projection.GetPtr(), device.GetProjectionMatrix(), sizeof(float) * 16);
    chunks.push_back(std::move(chunk));

    const float* v = m_Vertices.data();
    char line[256];
    std::snprintf(line, sizeof(line), "DrawChunk mask %u mode %d vertices %u first (%g, %g, %g, %g, %g)",
                  m_LastChunkShaderChannelMask, int(m_LastRenderMode), m_LastChunkVertices, v[0], v[1], v[2], v[3],
                  v[4]);
    VisibilityLog().push_back(line);
}

void ChunkRecordingDevice::SetViewMatrix(const float matrix[16])
{
    GfxDeviceNull::SetViewMatrix(matrix);
    Matrix4x4f copy;
    std::memcpy(copy.GetPtr(), matrix, sizeof(float) * 16);
    viewMatrices.push_back(copy);
}

void ChunkRecordingDevice::SetMaterialProperties(const MaterialPropertyLists& properties)
{
    GfxDeviceNull::SetMaterialProperties(properties);
    propertyEntryCounts.push_back(properties.entryCount);
}

void ChunkRecordingDevice::DeviceChunks::DrawChunk(const ChannelBinding& binding, int triangleCount)
{
    // Taken from the owning device, whereas the base method reads its matrices through
    // GetGfxDevice().
    Matrix4x4f view;
    std::memcpy(view.GetPtr(), m_Device.GetViewMatrix(), sizeof(float) * 16);
    m_Device.drawViewMatrices.push_back(view);
    RecordingDynamicVBO::DrawChunk(binding, triangleCount);
}
