#pragma once

// The vertex and index records meshes hand to vertex buffers, the packed
// vertex layout, and drawing one sub-mesh of a mesh.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/GfxDevice/ChannelBinding.h"

#include <cstddef>

class Mesh;
class VBO;

enum
{
    kMaxVertexStreams = 4,
};

// One vertex channel of a VertexBufferData. data is an address when the
// record describes memory, or, in a buffer's own layout, a byte offset kept
// pointer-sized (never narrowed to an int).
struct ChannelInfo
{
    UInt8* data = nullptr;
    int stride = 0;
};

// One interleaved stream of a vertex block: its channels, the byte offset of
// its first vertex, bytes per vertex and the alignment of its start.
struct StreamInfo
{
    UInt32 channelMask = 0;
    UInt32 offset = 0;
    UInt32 stride = 0;
    UInt32 align = 16;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(channelMask, "channelMask");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(stride, "stride");
        transfer.Transfer(align, "align");
    }
    static const char* GetTypeString() { return "StreamInfo"; }
};

// Vertex data as a mesh hands it over: per channel a data pointer (null when
// absent) and a stride, the vertex size, per-channel format codes (7 for the
// colour channel, 0 for the others), four stream descriptions and the vertex
// count. With a non-zero position stride every channel is read with that
// stride (interleaved); otherwise each channel is its own array of elements.
struct VertexBufferData
{
    VertexBufferData();

    ChannelInfo channels[kShaderChannelCount];
    int vertexSize = 0;
    UInt8 channelFormats[kShaderChannelCount] = {};
    StreamInfo streams[kMaxVertexStreams];
    int vertexCount = 0;
};

// 16-bit indices.
struct IndexBufferData
{
    const void* indices = nullptr;
    int count = 0;
    int indexSize = 2;
};

// Bytes of one element of a channel: 12, 12, 4, 8, 8, 16; 0 outside 0..5.
int GetVertexChannelSize(int channel);
// The sum of the element sizes of the channels present.
int GetVertexStride(const VertexBufferData& data);
// Stride × vertex count.
size_t ComputeVertexDataSize(const VertexBufferData& data);
// Count × index size; 0 without an index pointer, whatever the count.
size_t GetIndexDataSize(const IndexBufferData& data);
// Writes every vertex in the packed layout (present channels in channel
// order, no padding) to destination; returns the stride.
int PackVertexData(const VertexBufferData& data, void* destination);

// Topology of a sub-mesh.
enum GfxTopology
{
    kTopologyTriangles = 0,
    kTopologyTriangleStrip = 1,
};

// What drawing one sub-mesh reads of it.
struct SubMeshDrawInfo
{
    UInt32 firstByte = 0;
    int indexCount = 0;
    int topology = kTopologyTriangles;
    int triangleCount = 0;
    int firstVertex = 0;
    int vertexCount = 0;
};

// Draws one sub-mesh of mesh through the buffer the mesh gives for the
// channels the binding reads; nothing without one. An index past the last
// sub-mesh draws the last.
void DrawMeshSubset(const ChannelBinding& binding, Mesh& mesh, int subMeshIndex);

// Draws one sub-mesh of mesh through vbo, the mesh's buffer for the channels
// the binding reads; missingChannels are those of them the mesh lacks. An
// index past the last sub-mesh draws the last (below the first, the first).
void DrawVBOSubset(VBO& vbo, Mesh& mesh, const ChannelBinding& binding, int subMeshIndex, UInt32 missingChannels);
