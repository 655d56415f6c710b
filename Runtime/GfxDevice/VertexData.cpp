/*
 * Computes the packed vertex layout, copies mesh channels into it and draws sub-meshes through a
 * vertex buffer. The stride, the total size and the packing all use one size table and skip
 * channels with a null pointer, so a buffer sized by ComputeVertexDataSize fits what
 * PackVertexData writes. Drawing reaches the mesh only through the device seams, and nothing is
 * drawn when a needed seam is not set.
 */
#include "Runtime/GfxDevice/VertexData.h"

#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/GfxDevice/VBO.h"

#include <algorithm>
#include <cstring>

namespace
{
// Indexed by shader channel: position, normal, colour, uv0, uv1, tangent.
const int kChannelSizes[kShaderChannelCount] = {12, 12, 4, 8, 8, 16};

// Copies one channel of every vertex into its place in the packed layout.
// The element size is a template argument so that each copy is inline.
template <int Size>
void CopyChannel(const UInt8* source, size_t sourceAdvance, UInt8* out, int outStride, int vertexCount)
{
    for (int vertex = 0; vertex < vertexCount; ++vertex)
    {
        memcpy(out, source, Size);
        source += sourceAdvance;
        out += outStride;
    }
}
} // namespace

VertexBufferData::VertexBufferData()
{
    channelFormats[kShaderChannelColor] = 7;
}

int GetVertexChannelSize(int channel)
{
    return channel >= 0 && channel < kShaderChannelCount ? kChannelSizes[channel] : 0;
}

int GetVertexStride(const VertexBufferData& data)
{
    int stride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (data.channels[channel].data != nullptr)
            stride += kChannelSizes[channel];
    return stride;
}

size_t ComputeVertexDataSize(const VertexBufferData& data)
{
    // A negative count is taken as 0, which keeps the conversion to size_t from producing a huge
    // size.
    return size_t(GetVertexStride(data)) * size_t(std::max(data.vertexCount, 0));
}

size_t GetIndexDataSize(const IndexBufferData& data)
{
    if (data.indices == nullptr || data.count <= 0)
        return 0;
    return size_t(data.count) * size_t(data.indexSize);
}

// Copies channel by channel, not vertex by vertex. With position, normal and uv0 present the
// stride is 12 + 12 + 8 = 32 and the channels start at 0, 12 and 24 in each record. The
// destination must hold stride times vertexCount bytes.
int PackVertexData(const VertexBufferData& data, void* destination)
{
    const int stride = GetVertexStride(data);
    const int positionStride = data.channels[kShaderChannelVertex].stride;
    UInt8* out = static_cast<UInt8*>(destination);
    int offset = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        const UInt8* source = data.channels[channel].data;
        if (source == nullptr)
            continue;
        const int size = kChannelSizes[channel];
        // The position stride decides for every channel; the strides of the other channels are not
        // read.
        const size_t advance = positionStride != 0 ? size_t(positionStride) : size_t(size);
        switch (size)
        {
        case 4:
            CopyChannel<4>(source, advance, out + offset, stride, data.vertexCount);
            break;
        case 8:
            CopyChannel<8>(source, advance, out + offset, stride, data.vertexCount);
            break;
        case 12:
            CopyChannel<12>(source, advance, out + offset, stride, data.vertexCount);
            break;
        default:
            CopyChannel<16>(source, advance, out + offset, stride, data.vertexCount);
            break;
        }
        // Advances only for channels present, so an absent one leaves no gap.
        offset += size;
    }
    return stride;
}

void DrawMeshSubset(const ChannelBinding& binding, Mesh& mesh, int subMeshIndex)
{
    const GfxDeviceSeams& seams = GetGfxDeviceSeams();
    if (seams.getMeshVBO == nullptr || seams.getSubMeshCount == nullptr || seams.getSubMeshDrawInfo == nullptr)
        return;
    UInt32 missingChannels = 0;
    VBO* vbo = seams.getMeshVBO(mesh, binding.GetSourceMap(), &missingChannels);
    if (vbo == nullptr)
        return;
    DrawVBOSubset(*vbo, mesh, binding, subMeshIndex, missingChannels);
}

void DrawVBOSubset(VBO& vbo, Mesh& mesh, const ChannelBinding& binding, int subMeshIndex, UInt32 missingChannels)
{
    const GfxDeviceSeams& seams = GetGfxDeviceSeams();
    if (seams.getSubMeshCount == nullptr || seams.getSubMeshDrawInfo == nullptr)
        return;
    // With no sub-meshes the upper bound stays 0, because std::clamp needs its bounds in order.
    const int lastSubMesh = std::max(seams.getSubMeshCount(mesh) - 1, 0);
    const SubMeshDrawInfo subMesh = seams.getSubMeshDrawInfo(mesh, std::clamp(subMeshIndex, 0, lastSubMesh));
    vbo.DrawVBO(binding, subMesh.firstByte, UInt32(subMesh.indexCount), subMesh.topology == kTopologyTriangleStrip,
                UInt32(subMesh.triangleCount), UInt32(subMesh.firstVertex), UInt32(subMesh.vertexCount),
                missingChannels);
}
