// The device base's draw-call batching (slots 66 to 71): the process-wide
// static and dynamic batch state and the gathering of indices and vertices.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kStaticBatchIndexBufferBytes = 0x18000;
constexpr int kMaxStaticBatchIndices = kStaticBatchIndexBufferBytes / int(sizeof(UInt16));

struct StaticBatchState
{
    bool open = false;
    UInt64 startTicks = 0;
    ChannelBinding channels;
    // 32-byte aligned, made at the first BeginStaticBatching, never freed.
    UInt16* indexBuffer = nullptr;
    int indexCount = 0;
    int vertexTotal = 0;
    int meshCount = 0;
    bool strip = false;
    UInt32 lowestFirstVertex = 0xFFFFFFFFU;
    UInt32 highestVertexEnd = 0;
};

struct DynamicBatchState
{
    bool open = false;
    // Whether the dynamic buffer lent the chunk; without it the batch's
    // calls do nothing (there is nowhere to write).
    bool chunkAcquired = false;
    UInt64 startTicks = 0;
    ChannelBinding channels;
    UInt32 channelMask = 0;
    UInt32 vertexCapacity = 0;
    UInt32 indexCapacity = 0;
    UInt32 verticesWritten = 0;
    UInt32 indicesWritten = 0;
    int meshCount = 0;
    bool strip = false;
    UInt32 stride = 0;
    UInt8* vertexPointer = nullptr;
    UInt16* indexPointer = nullptr;
};

StaticBatchState gStaticBatch;
DynamicBatchState gDynamicBatch;

int TrianglesOfIndices(int indexCount, bool strip)
{
    return strip ? indexCount - 2 : indexCount / 3;
}

const UInt16* IndexSource(const IndexBufferData& indices, UInt32 firstByte)
{
    return reinterpret_cast<const UInt16*>(static_cast<const UInt8*>(indices.indices) + firstByte);
}

// Writes n indices, each plus offset (16-bit arithmetic), at destination;
// written is how many the batch holds already. Strips are joined by two
// degenerate triangles (the last index again, then the first new one), and an
// odd strip repeats its last index so the next starts with the same winding.
// Returns how many were written.
UInt32 AppendDynamicBatchIndices(UInt16* destination, UInt32 written, const UInt16* source, int n, UInt16 offset,
                                 bool strip, bool joinStrips)
{
    if (n <= 0)
        return 0;
    UInt16* out = destination;
    if (strip && joinStrips && written > 0)
    {
        out[0] = destination[-1];
        out[1] = UInt16(source[0] + offset);
        out += 2;
    }
    for (int i = 0; i < n; ++i)
        out[i] = UInt16(source[i] + offset);
    out += n;
    if (strip && (n & 1) != 0)
    {
        out[0] = out[-1];
        ++out;
    }
    return UInt32(out - destination);
}

// Appends n indices behind the count already in buffer: the dynamic form
// with no offset, strips always joined.
void AppendStaticBatchIndices(UInt16* buffer, int& count, const UInt16* source, int n, bool strip)
{
    count += int(AppendDynamicBatchIndices(buffer + count, UInt32(count), source, n, 0, strip, true));
}

Vector3f LoadVector3(const UInt8* source)
{
    Vector3f value;
    std::memcpy(&value, source, sizeof(value));
    return value;
}

// Writes count packed vertices of the channels in mask: position as a
// point, normal and the tangent's xyz through the upper 3 × 3 (not
// renormalised), colour, texture coordinates and the tangent's w copied.
// Every channel advances by the position stride when it is non-zero (one
// interleaved stream), else by its own element size.
void TransformBatchVertices(const Matrix4x4f& matrix, const VertexBufferData& data, UInt32 mask, UInt32 firstVertex,
                            UInt32 count, UInt8* destination)
{
    const int positionStride = data.channels[kShaderChannelVertex].stride;
    const bool interleaved = positionStride != 0;
    const UInt8* sources[kShaderChannelCount] = {};
    int strides[kShaderChannelCount] = {};
    bool complete = true;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((mask & (1U << channel)) == 0)
            continue;
        strides[channel] = interleaved ? positionStride : GetVertexChannelSize(channel);
        if (data.channels[channel].data == nullptr)
        {
            complete = false;
            continue;
        }
        sources[channel] = data.channels[channel].data + size_t(firstVertex) * size_t(strides[channel]);
    }

    void (*strided)(const UInt8*, const UInt8*, const UInt8*, const UInt8*, const UInt8*, const UInt8*, UInt8*,
                    const Matrix4x4f&, int, int) = GetGfxDeviceSeams().transformVerticesStrided;
    if (interleaved && complete && strided != nullptr && sources[kShaderChannelVertex] != nullptr)
    {
        strided(sources[kShaderChannelVertex], sources[kShaderChannelNormal], sources[kShaderChannelColor],
                sources[kShaderChannelTexCoord0], sources[kShaderChannelTexCoord1], sources[kShaderChannelTangent],
                destination, matrix, int(count), positionStride);
        return;
    }

    // One channel at a time over every vertex: the choice of work is made
    // once per channel, not once per vertex.
    const size_t stride = DynamicVBO::GetChannelMaskStride(mask);
    size_t offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        if ((mask & (1U << channel)) == 0)
            continue;
        const size_t size = size_t(GetVertexChannelSize(channel));
        const UInt8* source = sources[channel];
        const size_t sourceStride = size_t(strides[channel]);
        UInt8* out = destination + offset;
        offset += size;
        if (source == nullptr)
        {
            // A channel the caller promised but the mesh lacks: zeros keep
            // the packed layout intact.
            for (UInt32 vertex = 0; vertex < count; ++vertex, out += stride)
                std::memset(out, 0, size);
            continue;
        }
        switch (channel)
        {
        case kShaderChannelVertex:
            for (UInt32 vertex = 0; vertex < count; ++vertex, out += stride, source += sourceStride)
            {
                const Vector3f position = matrix.MultiplyPoint3(LoadVector3(source));
                std::memcpy(out, &position, sizeof(position));
            }
            break;
        case kShaderChannelNormal:
        case kShaderChannelTangent:
            // The tangent's w (after its xyz) is copied unchanged.
            for (UInt32 vertex = 0; vertex < count; ++vertex, out += stride, source += sourceStride)
            {
                const Vector3f direction = matrix.MultiplyVector3(LoadVector3(source));
                std::memcpy(out, &direction, sizeof(direction));
                if (channel == kShaderChannelTangent)
                    std::memcpy(out + sizeof(direction), source + sizeof(direction), sizeof(float));
            }
            break;
        default:
            for (UInt32 vertex = 0; vertex < count; ++vertex, out += stride, source += sourceStride)
                std::memcpy(out, source, size);
            break;
        }
    }
}

void AddBatchStats(int meshCount, int triangles, int vertices, UInt64 startTicks)
{
    GfxDeviceStats& stats = GetGfxDevice().GetFrameStats();
    stats.batches += 1;
    stats.batchedDrawCalls += meshCount;
    stats.batchedTriangles += triangles;
    stats.batchedVertices += vertices;
    stats.batchTicks += GetGfxTicks() - startTicks;
}
} // namespace

int GetMaxStaticBatchIndexCount()
{
    return kMaxStaticBatchIndices;
}

bool IsStaticBatchIndexBufferAllocated()
{
    return gStaticBatch.indexBuffer != nullptr;
}

void GfxDevice::BeginStaticBatching(const ChannelBinding& channels, bool strip)
{
    StaticBatchState& batch = gStaticBatch;
    if (batch.indexBuffer == nullptr)
        batch.indexBuffer = static_cast<UInt16*>(AllocateWithLabel(
            kStaticBatchIndexBufferBytes, 32, kMemBatchedGeometry, kAllocateOptionNone, __FILE__, __LINE__));
    batch.startTicks = GetGfxTicks();
    batch.channels = channels;
    batch.indexCount = 0;
    batch.vertexTotal = 0;
    batch.meshCount = 0;
    batch.lowestFirstVertex = 0xFFFFFFFFU;
    batch.highestVertexEnd = 0;
    batch.strip = strip;
    batch.open = true;
}

void GfxDevice::StaticBatchMesh(UInt32 firstVertex, UInt32 vertexCount, const IndexBufferData& indices,
                                UInt32 firstByte, int indexCount)
{
    StaticBatchState& batch = gStaticBatch;
    batch.vertexTotal += int(vertexCount);
    batch.lowestFirstVertex = std::min(batch.lowestFirstVertex, firstVertex);
    batch.highestVertexEnd = std::max(batch.highestVertexEnd, firstVertex + vertexCount);
    AppendStaticBatchIndices(batch.indexBuffer, batch.indexCount, IndexSource(indices, firstByte), indexCount,
                             batch.strip);
#ifndef NDEBUG
    // The caller's duty: the batch stays within the buffer.
    Assert(batch.indexCount <= kMaxStaticBatchIndices);
#endif
    batch.meshCount += 1;
}

void GfxDevice::EndStaticBatching(VBO& vbo, const float matrix[16], int transformType, int triangleCount,
                                  UInt32 missingChannels, UInt32)
{
    StaticBatchState& batch = gStaticBatch;
    SetWorldMatrixAndType(matrix, transformType);
    vbo.DrawCustomIndexed(batch.channels, batch.indexBuffer, UInt32(batch.indexCount), batch.strip,
                          UInt32(triangleCount), batch.lowestFirstVertex, batch.highestVertexEnd,
                          UInt32(batch.vertexTotal), missingChannels);
    AddBatchStats(batch.meshCount, TrianglesOfIndices(batch.indexCount, batch.strip), batch.vertexTotal,
                  batch.startTicks);
    batch.open = false;
}

void GfxDevice::BeginDynamicBatching(const ChannelBinding& channels, UInt32 channelMask, UInt32 vertexCount,
                                     UInt32 indexCount, bool strip)
{
    DynamicBatchState& batch = gDynamicBatch;
    batch.startTicks = GetGfxTicks();
    batch.channels = channels;
    batch.channelMask = channelMask;
    batch.vertexCapacity = vertexCount;
    batch.indexCapacity = indexCount;
    batch.strip = strip;
    batch.verticesWritten = 0;
    batch.indicesWritten = 0;
    batch.meshCount = 0;
    batch.stride = DynamicVBO::GetChannelMaskStride(channelMask);
    void* vertices = nullptr;
    void* indices = nullptr;
    batch.chunkAcquired = GetDynamicVBO().GetChunk(
        channelMask, vertexCount, indexCount,
        strip ? DynamicVBO::kDrawIndexedTriangleStrip : DynamicVBO::kDrawIndexedTriangles, &vertices, &indices);
    batch.vertexPointer = batch.chunkAcquired ? static_cast<UInt8*>(vertices) : nullptr;
    batch.indexPointer = batch.chunkAcquired ? static_cast<UInt16*>(indices) : nullptr;
    batch.open = true;
}

UInt32 GfxDevice::DynamicBatchMesh(const float matrix[16], const VertexBufferData& vertices, UInt32 firstVertex,
                                   UInt32 vertexCount, const IndexBufferData& indices, UInt32 firstByte, int indexCount)
{
    DynamicBatchState& batch = gDynamicBatch;
    if (!batch.chunkAcquired)
        return batch.verticesWritten;
    const UInt16 offset = UInt16(batch.verticesWritten - firstVertex);
    const UInt32 written =
        AppendDynamicBatchIndices(batch.indexPointer, batch.indicesWritten, IndexSource(indices, firstByte), indexCount,
                                  offset, batch.strip, batch.verticesWritten > 0);
    const Matrix4x4f world(matrix);
    TransformBatchVertices(world, vertices, batch.channelMask, firstVertex, vertexCount, batch.vertexPointer);
    batch.indexPointer += written;
    batch.vertexPointer += size_t(vertexCount) * size_t(batch.stride);
    batch.indicesWritten += written;
    batch.verticesWritten += vertexCount;
    batch.meshCount += 1;
#ifndef NDEBUG
    // The caller's duty: the batch stays within the capacities it asked for.
    Assert(batch.verticesWritten <= std::max(batch.vertexCapacity, 8U));
    Assert(batch.indicesWritten <= batch.indexCapacity);
#endif
    return batch.verticesWritten;
}

void GfxDevice::EndDynamicBatching(int transformType, int triangleCount)
{
    DynamicBatchState& batch = gDynamicBatch;
    batch.open = false;
    if (!batch.chunkAcquired)
        return;
    batch.chunkAcquired = false;
    DynamicVBO& buffer = GetDynamicVBO();
    buffer.ReleaseChunk(batch.verticesWritten, batch.indicesWritten);
    const Matrix4x4f identity;
    SetWorldMatrixAndType(identity.GetPtr(), transformType);
    buffer.DrawChunk(batch.channels, triangleCount);
    AddBatchStats(batch.meshCount, TrianglesOfIndices(int(batch.indicesWritten), batch.strip),
                  int(batch.verticesWritten), batch.startTicks);
}
