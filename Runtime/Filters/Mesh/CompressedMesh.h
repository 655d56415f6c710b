#pragma once

#include "Runtime/Filters/Mesh/PackedFloatVector.h"
#include "Runtime/Filters/Mesh/PackedIntVector.h"

class Mesh;

// A mesh's data quantised into bit-packed vectors: the stored form of a mesh
// with a compression level other than 0. A new record has every vector empty.
// Stored records are read back bit for bit, so the widths and the order of
// the packed values are fixed.
class CompressedMesh
{
public:
    // Fills the record from mesh. Every level uses the same widths: positions
    // 20 bits, UVs 16 adjusted to their range, normal and tangent x and y 8.
    void Compress(const Mesh& mesh, int level);
    // Null when the record can be unpacked into mesh (whose submeshes are
    // already read); else what is wrong with it.
    const char* CheckData(const Mesh& mesh) const;
    // Rebuilds mesh's index buffer, vertices (default layout), bind poses
    // (when stored) and skin; false, leaving mesh untouched, when CheckData
    // fails.
    bool Decompress(Mesh& mesh) const;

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
