#pragma once

// CPU skinning: deforms a job's vertices by its bone matrices into the
// destination, in the same layout. Per vertex the influences' matrices are
// blended first (w0*M0 + w1*M1, then + w2*M2 + w3*M3, element by element; one
// bone uses its matrix as it is); the position goes through MultiplyPoint3,
// the normal and the tangent's xyz through MultiplyVector3 (not
// renormalised), the tangent's w and the copied block are copied. Bytes of a
// destination record outside those regions are not written, and exactly
// vertexCount records are processed. Weights and bone indices are used as
// given: the caller keeps every index below boneCount. Nothing is allocated.

struct SkinMeshInfo;

// The optimized path, then the generic one when it declines.
void DeformSkinnedMesh(SkinMeshInfo& job);
// Fixed-layout kernels: false (nothing written) unless the copied block is 8
// or 16 bytes, tangents come with normals, and the record is packed in
// channel order (stride and offsets those of the kernel's layout). A bonesPerVertex other than 1,
// 2 or 4 answers true and writes nothing.
bool SkinMeshOptimized(SkinMeshInfo& job);
// Any interleaved layout, the same results. Tangents without normals skin
// the positions only and leave the destination tangents as they were.
void SkinMeshGeneric(SkinMeshInfo& job);
