/*
 * Transforms strided vertices by a matrix into tightly packed records, and computes vertex normals
 * from triangles. TransformVerticesStrided picks a kernel from three tables by the attributes
 * present and the number of colour and uv words, and leaves combinations the kernels cannot handle
 * to the generic loop. Both routes write position, normal, colour, uv0, uv1 and tangent in that
 * order, skipping absent ones. The normal calculation stands apart and shares no state with them.
 */
#include "Runtime/Filters/Mesh/VertexTransform.h"

#include <cmath>
#include <cstring>

namespace
{
inline Vector3f ReadVector3(const UInt8* source)
{
    Vector3f v;
    // Copying the bytes puts no alignment demand on the source pointer.
    std::memcpy(&v, source, sizeof(v));
    return v;
}

inline void TransformPoint(const Matrix4x4f& matrix, const UInt8* source, UInt8* destination)
{
    Vector3f out;
    matrix.MultiplyPoint3(ReadVector3(source), out);
    std::memcpy(destination, &out, sizeof(out));
}

inline void TransformDirection(const Matrix4x4f& matrix, const UInt8* source, UInt8* destination)
{
    Vector3f out;
    matrix.MultiplyVector3(ReadVector3(source), out);
    std::memcpy(destination, &out, sizeof(out));
}

// One record: xyz, normal when withNormal, extraWords words, tangent when
// tangent is set. Returns the destination past the record.
template <bool withNormal, int extraWords>
inline UInt8* TransformRecord(const Matrix4x4f& matrix, const UInt8* position, const UInt8* extra, const UInt8* tangent,
                              UInt8* destination)
{
    TransformPoint(matrix, position, destination);
    destination += 12;
    if constexpr (withNormal)
    {
        // The normal is read straight after the position, not through a pointer of its own, so the
        // source must store the two side by side.
        TransformDirection(matrix, position + 12, destination);
        destination += 12;
    }
    if constexpr (extraWords > 0)
    {
        // Colour and uvs are copied as one run, which requires them to be adjacent in the source.
        // Three words, for example, are a colour and uv0.
        std::memcpy(destination, extra, 4 * extraWords);
        destination += 4 * extraWords;
    }
    if (tangent != nullptr)
    {
        TransformDirection(matrix, tangent, destination);
        // The tangent's fourth component is no part of the direction and is copied unchanged.
        std::memcpy(destination + 12, tangent + 12, 4);
        destination += 16;
    }
    return destination;
}

template <bool withNormal, int extraWords>
void TransformKernel(const UInt8* position, const UInt8* end, const UInt8* extra, const Matrix4x4f* matrix,
                     UInt8* destination, int stride)
{
    // Writes through a byte pointer may alias the matrix, so a local copy spares reading it again
    // after each store.
    const Matrix4x4f m = *matrix;
    // The loop ends on equality, so end must lie a whole number of strides after position. The
    // destination advances by the packed record size instead.
    for (; position != end; position += stride, extra += stride)
        destination = TransformRecord<withNormal, extraWords>(m, position, extra, nullptr, destination);
}

template <int extraWords>
void TransformTangentKernel(const UInt8* position, const UInt8* end, const UInt8* extra, const Matrix4x4f* matrix,
                            UInt8* destination, int stride, const UInt8* tangent)
{
    const Matrix4x4f m = *matrix;
    for (; position != end; position += stride, extra += stride, tangent += stride)
        destination = TransformRecord<true, extraWords>(m, position, extra, tangent, destination);
}
} // namespace

// In all three tables the entry's place must equal its extraWords argument: 0 for none, 1 for
// colour, 2 for one uv, 3 for colour and uv0, 4 for both uvs, 5 for all.
const TransformVerticesKernel s_TransformVertices_Strided_XYZ[6] = {
    TransformKernel<false, 0>, TransformKernel<false, 1>, TransformKernel<false, 2>,
    TransformKernel<false, 3>, TransformKernel<false, 4>, TransformKernel<false, 5>};
const TransformVerticesKernel s_TransformVertices_Strided_XYZN[6] = {
    TransformKernel<true, 0>, TransformKernel<true, 1>, TransformKernel<true, 2>,
    TransformKernel<true, 3>, TransformKernel<true, 4>, TransformKernel<true, 5>};
const TransformVerticesTangentKernel s_TransformVertices_Strided_XYZNT[6] = {
    TransformTangentKernel<0>, TransformTangentKernel<1>, TransformTangentKernel<2>,
    TransformTangentKernel<3>, TransformTangentKernel<4>, TransformTangentKernel<5>};

void TransformVerticesStrided(const UInt8* position, const UInt8* normal, const UInt8* color, const UInt8* uv0,
                              const UInt8* uv1, const UInt8* tangent, UInt8* destination, const Matrix4x4f& matrix,
                              int count, int stride)
{
    const int extraWords = (color ? 1 : 0) + (uv0 ? 2 : 0) + (uv1 ? 2 : 0);
    // Colour and uv1 without uv0 are not contiguous; a tangent kernel always
    // writes a normal.
    if ((color && uv1 && !uv0) || (tangent && !normal))
    {
        TransformVerticesStridedGeneric(position, normal, color, uv0, uv1, tangent, destination, matrix, count, stride);
        return;
    }
    // The run starts at the first attribute present; the kernel reaches the others by reading on
    // from there.
    const UInt8* extra = color ? color : (uv0 ? uv0 : uv1);
    // Without extras the kernel reads nothing here but still advances the pointer, which must
    // therefore not be null.
    if (extra == nullptr)
        extra = position;
    const UInt8* end = position + std::ptrdiff_t(count) * stride;
    if (tangent)
        s_TransformVertices_Strided_XYZNT[extraWords](position, end, extra, &matrix, destination, stride, tangent);
    else if (normal)
        s_TransformVertices_Strided_XYZN[extraWords](position, end, extra, &matrix, destination, stride);
    else
        s_TransformVertices_Strided_XYZ[extraWords](position, end, extra, &matrix, destination, stride);
}

// Reads each attribute through its own pointer, so they may lie anywhere as long as they share the
// stride. A vertex with every attribute takes 60 bytes in the destination: 12 + 12 + 4 + 8 + 8 +
// 16.
void TransformVerticesStridedGeneric(const UInt8* position, const UInt8* normal, const UInt8* color, const UInt8* uv0,
                                     const UInt8* uv1, const UInt8* tangent, UInt8* destination,
                                     const Matrix4x4f& matrix, int count, int stride)
{
    for (int i = 0; i < count; ++i)
    {
        const std::ptrdiff_t at = std::ptrdiff_t(i) * stride;
        TransformPoint(matrix, position + at, destination);
        destination += 12;
        if (normal)
        {
            TransformDirection(matrix, normal + at, destination);
            destination += 12;
        }
        if (color)
        {
            std::memcpy(destination, color + at, 4);
            destination += 4;
        }
        if (uv0)
        {
            std::memcpy(destination, uv0 + at, 8);
            destination += 8;
        }
        if (uv1)
        {
            std::memcpy(destination, uv1 + at, 8);
            destination += 8;
        }
        if (tangent)
        {
            TransformDirection(matrix, tangent + at, destination);
            std::memcpy(destination + 12, tangent + at + 12, 4);
            destination += 16;
        }
    }
}

float FastInvSqrt(float x)
{
    // Zero maps to zero instead of infinity, which lets a zero vector pass through NormalizeFast
    // as zero.
    return x == 0.0F ? 0.0F : 1.0F / std::sqrt(x);
}

Vector3f NormalizeFast(const Vector3f& v)
{
    // For (3, 0, 4) the dot product is 25 and the factor 0.2, giving (0.6, 0, 0.8).
    return v * FastInvSqrt(Dot(v, v));
}

// Adds each triangle's cross product to its three corners, then normalises the sums. Indices must
// lie in 0 to vertexCount - 1. Positions and normals may be interleaved but must not share bytes,
// since the normals are cleared before the positions are read. A vertex no triangle uses ends with
// a zero normal.
void CalculateNormals(StrideIterator<Vector3f> positions, const int* triangles, int vertexCount, int triangleCount,
                      StrideIterator<Vector3f> normals)
{
    const UInt32 positionStride = positions.GetStride();
    const UInt32 normalStride = normals.GetStride();
    UInt8* const normalBase = normals.GetPointer();
    const UInt8* const positionBase = positions.GetPointer();
    auto normalAt = [&](int i) -> Vector3f&
    { return *reinterpret_cast<Vector3f*>(normalBase + std::size_t(i) * normalStride); };
    auto positionAt = [&](int i) -> const Vector3f&
    { return *reinterpret_cast<const Vector3f*>(positionBase + std::size_t(i) * positionStride); };
    for (int i = 0; i < vertexCount; ++i)
        normalAt(i) = Vector3f::zero;
    for (int t = 0; t < triangleCount; ++t)
    {
        const int a = triangles[3 * t];
        const int b = triangles[3 * t + 1];
        const int c = triangles[3 * t + 2];
        const Vector3f& pa = positionAt(a);
        // Left unnormalised, the product is twice the triangle's area long, so larger triangles
        // weigh more. Corners (0, 0, 0), (2, 0, 0) and (0, 2, 0) give (0, 0, 4) for an area of 2.
        // Reversing the winding flips the sign.
        const Vector3f raw = Cross(positionAt(b) - pa, positionAt(c) - pa);
        normalAt(a) += raw;
        normalAt(b) += raw;
        normalAt(c) += raw;
    }
    // This waits until all triangles are added, because normalising earlier would lose the area
    // weights.
    for (int i = 0; i < vertexCount; ++i)
        normalAt(i) = NormalizeFast(normalAt(i));
}
