#pragma once

// Vertex utilities of the mesh code: moving one interleaved vertex stream
// through a matrix into a packed buffer (dynamic batching), and smooth vertex
// normals from triangles.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

// Writes count packed records: position (12 bytes), then each present channel
// of normal (12), colour (4), uv0 (8), uv1 (8), tangent (16). Positions go
// through MultiplyPoint3, normals and the tangent's xyz through
// MultiplyVector3 (not renormalised); colour, UVs and the tangent's w are
// copied. Source pointers are null when absent and advance by stride; the
// position is required. When the channels are one interleaved stream in
// channel order a kernel for the layout runs, else the generic loop.
void TransformVerticesStrided(const UInt8* position, const UInt8* normal, const UInt8* color, const UInt8* uv0,
                              const UInt8* uv1, const UInt8* tangent, UInt8* destination, const Matrix4x4f& matrix,
                              int count, int stride);
// The same result for any arrangement of the sources.
void TransformVerticesStridedGeneric(const UInt8* position, const UInt8* normal, const UInt8* color, const UInt8* uv0,
                                     const UInt8* uv1, const UInt8* tangent, UInt8* destination,
                                     const Matrix4x4f& matrix, int count, int stride);

// A kernel runs from position to end (one record per stride); the normal is
// read at position + 12 and the extra words from extra, one record apart.
typedef void (*TransformVerticesKernel)(const UInt8* position, const UInt8* end, const UInt8* extra,
                                        const Matrix4x4f* matrix, UInt8* destination, int stride);
typedef void (*TransformVerticesTangentKernel)(const UInt8* position, const UInt8* end, const UInt8* extra,
                                               const Matrix4x4f* matrix, UInt8* destination, int stride,
                                               const UInt8* tangent);
// Indexed by the extra words copied between normal and tangent: colour 1, uv0
// 2, uv1 2 (0 to 5).
extern const TransformVerticesKernel s_TransformVertices_Strided_XYZ[6];
extern const TransformVerticesKernel s_TransformVertices_Strided_XYZN[6];
extern const TransformVerticesTangentKernel s_TransformVertices_Strided_XYZNT[6];

// 1 / sqrt(x), and 0 for 0.
float FastInvSqrt(float x);
// v * FastInvSqrt(v . v): the zero vector stays zero.
Vector3f NormalizeFast(const Vector3f& v);

// Area-weighted smooth normals: every normal is zeroed, each triangle's raw
// cross product (p[b] - p[a]) x (p[c] - p[a]) is added to its three vertices,
// then each sum is normalised. Indices must be below vertexCount.
void CalculateNormals(StrideIterator<Vector3f> positions, const int* triangles, int vertexCount, int triangleCount,
                      StrideIterator<Vector3f> normals);
