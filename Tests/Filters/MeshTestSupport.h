#pragma once

// Shared pieces of the mesh tests: the object model with a probe class that
// records the mesh messages it receives, meshes filled with known data, and
// an independent description of the stored mesh layout used to write files
// the mesh's own writer would never produce.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <string>
#include <vector>

// Channel bits of the mesh tests.
inline constexpr UInt32 kVertex = 1u << kShaderChannelVertex;
inline constexpr UInt32 kNormal = 1u << kShaderChannelNormal;
inline constexpr UInt32 kColor = 1u << kShaderChannelColor;
inline constexpr UInt32 kUV0 = 1u << kShaderChannelTexCoord0;
inline constexpr UInt32 kUV1 = 1u << kShaderChannelTexCoord1;
inline constexpr UInt32 kTangent = 1u << kShaderChannelTangent;

// Class IDs of the filter tests' stand-ins for classes derived from the mesh
// renderer and from the mesh particle emitter (registered by
// InitializeMeshTests, without a factory).
inline constexpr ClassID kDerivedRendererStandInID = 213;
inline constexpr ClassID kDerivedEmitterStandInID = 214;

// Registers every class, the probe, the stand-ins, and the mesh messages the
// probe handles.
void InitializeMeshTests();

// Where the probe and any device under test write what they are told.
std::vector<std::string>& MeshEventLog();

// A component (messages reach components only) that records the mesh
// messages it receives in MeshEventLog.
class MeshUserProbe : public Orvex::Component
{
    DECLARE_OBJECT_CLASS(MeshUserProbe, Orvex::Component, 212, false)

public:
    MeshUserProbe(MemLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode) {}
    static void RegisterClass();
    std::string m_Label;
};

ObjectHandle<Mesh> MakeMesh();

// The layout and contents of the sample meshes.
struct MeshSample
{
    UInt32 vertexCount = 4;
    UInt32 channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal);
    // Null: the default single stream.
    const StreamInfo* streams = nullptr;
    bool skinned = false;
    int bindPoses = 0;
};

// Fills mesh: positions (i, 2i, 3i), normals, colours and UVs from the vertex
// number, three submeshes (the second a strip) over the vertices, skin and
// bind poses as asked.
void FillMesh(Mesh& mesh, const MeshSample& sample);

std::vector<UInt8> WriteMesh(Mesh& mesh);
// Reads bytes into mesh; returns the bytes consumed.
std::size_t ReadMesh(const std::vector<UInt8>& bytes, Mesh& mesh);

// The stored form of a mesh, field by field, as plain data.
struct StoredMesh
{
    struct Vertices
    {
        UInt32 channels = 0;
        UInt32 vertexCount = 0;
        StreamInfo streams[kMaxVertexStreams];
        std::vector<UInt8> bytes;
        template <class TransferFunction> void Transfer(TransferFunction& transfer);
    };

    std::string name;
    std::vector<SubMesh> subMeshes;
    UInt8 compression = 0;
    std::vector<UInt8> indexBuffer;
    std::vector<BoneInfluence> skin;
    std::vector<Matrix4x4f> bindPoses;
    Vertices vertexData;
    CompressedMesh compressed;
    AABB bounds;
    SInt32 usageFlags = 0;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // A valid two-channel mesh of vertexCount vertices, one list submesh over
    // indices.
    static StoredMesh Valid(UInt32 vertexCount, const std::vector<UInt16>& indices);
    std::vector<UInt8> Write();
};

template <class TransferFunction> void StoredMesh::Vertices::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(channels, "m_CurrentChannels");
    transfer.Transfer(vertexCount, "m_VertexCount");
    for (StreamInfo& stream : streams)
        transfer.Transfer(stream, "stream");
    SInt32 size = SInt32(bytes.size());
    transfer.TransferTypelessDataHeader(size, "m_DataSize");
    transfer.TransferTypelessData(size, bytes.data());
}

template <class TransferFunction> void StoredMesh::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "m_Name");
    transfer.Transfer(subMeshes, "m_SubMeshes");
    transfer.Transfer(compression, "m_MeshCompression");
    transfer.Align();
    transfer.Transfer(indexBuffer, "m_IndexBuffer");
    transfer.Align();
    transfer.Transfer(skin, "m_Skin");
    transfer.Transfer(bindPoses, "m_BindPose");
    transfer.Transfer(vertexData, "m_VertexData");
    transfer.Transfer(compressed, "m_CompressedMesh");
    transfer.Transfer(bounds, "m_LocalAABB");
    transfer.Transfer(usageFlags, "m_MeshUsageFlags");
}
