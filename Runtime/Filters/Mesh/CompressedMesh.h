#pragma once

#include "Runtime/Filters/Mesh/PackedFloatVector.h"
#include "Runtime/Filters/Mesh/PackedIntVector.h"

class Mesh;

// A mesh's data quantised into bit-packed vectors: the stored form of a mesh
// with a compression level other than 0. A new record has every vector empty.
class CompressedMesh
{
public:
    // The packing and unpacking arithmetic, installed by the code that owns
    // it. Both answer whether they succeeded.
    struct Codec
    {
        bool (*compress)(CompressedMesh& record, Mesh& mesh, int level) = nullptr;
        bool (*decompress)(CompressedMesh& record, Mesh& mesh) = nullptr;
    };
    // Installs codec (null: none) and returns the one installed before.
    static const Codec* SetCodec(const Codec* codec);

    // Fills the record from mesh at level; false, leaving it empty, when no
    // codec is installed or it fails.
    bool Compress(Mesh& mesh, int level);
    // Rebuilds mesh's vertex data, index buffer, bind poses and skin from the
    // record; false when no codec is installed or it fails.
    bool Decompress(Mesh& mesh);

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_BindPoses, "m_BindPoses");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_Colors, "m_Colors");
    }
    static const char* GetTypeString() { return "CompressedMesh"; }

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_BindPoses;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntVector m_Weights;
    PackedIntVector m_NormalSigns;
    PackedIntVector m_TangentSigns;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    PackedIntVector m_Colors;
};
