#pragma once

class Matrix4x4f;
class VBO;
class VertexData;

// One skinning job. The skinned-mesh update fills it; the device copies it,
// points outVertices at the mapped destination and sets destVBO, runs the
// skinning kernel and then releases the job's matrices.
//
// Vertices are one interleaved record per vertex in channel order: position
// at offset 0, then normal, colour, uv0, uv1 and tangent when present.
// Colour and the UV sets form the copied block between normal and tangent.
struct SkinMeshInfo
{
    // Influences per vertex: 1, 2 or 4 (any other value skins nothing).
    int bonesPerVertex = 0;
    // One entry per vertex: an int bone index (1), BoneInfluence2 (2) or
    // BoneInfluence (4).
    const void* compactSkin = nullptr;
    // Matrices in cachedPose.
    int boneCount = 0;
    const void* inVertices = nullptr;
    void* outVertices = nullptr;
    int inStride = 0;
    // Always equal to inStride.
    int outStride = 0;
    // The block copied unchanged: whole 32-bit words at this offset.
    int copyDataOffset = 0;
    int copyDataSize = 0;
    int normalOffset = 0;
    int tangentOffset = 0;
    bool skinNormals = false;
    bool skinTangents = false;
    int vertexCount = 0;
    // The source mesh's vertex data.
    const VertexData* vertexData = nullptr;
    // boneCount skinning matrices, 64-byte aligned, owned by the job.
    Matrix4x4f* cachedPose = nullptr;
    // The vertex buffer mapped as destination, or null.
    VBO* destVBO = nullptr;

    // Gives the job boneCount matrices (boneCount x 64 bytes, 64-byte aligned,
    // "Skinning" label); cachedPose is null when the memory cannot be had.
    static void AllocateBuffer(SkinMeshInfo& job, int boneCount);
    // Frees the job's matrices when it has any.
    static void ReleaseTempBuffer(SkinMeshInfo& job);
};
