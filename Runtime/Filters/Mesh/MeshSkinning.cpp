/*
 * Deforms a job's vertices on the processor by one, two or four bone matrices each.
 * DeformSkinnedMesh first offers the job to SkinMeshOptimized, which picks a compile-time kernel
 * when the record layout matches one exactly; a refused job goes to the generic loop, which takes
 * its offsets and strides from the job. Both blend a matrix per vertex, skin the position and any
 * selected normal and tangent with it, and copy the remaining words as they are.
 */
#include "Runtime/Filters/Mesh/MeshSkinning.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/SkinMeshInfo.h"
#include "Runtime/Math/BoneInfluence.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstddef>
#include <cstring>

// Every path goes through the same scalar functions below, built without
// floating-point contraction, so the kernels and the generic loop give the
// same bits.

namespace
{
// Vertex channels sit at arbitrary byte offsets, so memcpy is used instead of a cast, which would
// need float alignment.
inline Vector3f LoadVector3(const UInt8* source)
{
    Vector3f v;
    std::memcpy(&v, source, sizeof(v));
    return v;
}

inline void StoreVector3(UInt8* destination, const Vector3f& v)
{
    std::memcpy(destination, &v, sizeof(v));
}

// The matrix of one vertex's influences. One bone: the matrix itself.
template <int bones> struct BlendedMatrix;

// Entries are bare bone indices with an implied weight of 1. The pose matrix is returned by
// reference, so the scratch matrix stays unused and nothing is copied.
template <> struct BlendedMatrix<1>
{
    typedef int Entry;
    static const Matrix4x4f& Get(const Matrix4x4f* poses, const Entry& entry, Matrix4x4f&) { return poses[entry]; }
};

template <> struct BlendedMatrix<2>
{
    typedef BoneInfluence2 Entry;
    // The result lives in the caller's scratch matrix and holds until the next call with it.
    // Weights are used as given, without being normalised to a sum of 1.
    static const Matrix4x4f& Get(const Matrix4x4f* poses, const Entry& entry, Matrix4x4f& out)
    {
        const Matrix4x4f& m0 = poses[entry.boneIndex[0]];
        const Matrix4x4f& m1 = poses[entry.boneIndex[1]];
        const float w0 = entry.weight[0];
        const float w1 = entry.weight[1];
        for (int e = 0; e < 16; ++e)
            out[e] = w0 * m0[e] + w1 * m1[e];
        return out;
    }
};

template <> struct BlendedMatrix<4>
{
    typedef BoneInfluence Entry;
    static const Matrix4x4f& Get(const Matrix4x4f* poses, const Entry& entry, Matrix4x4f& out)
    {
        // All four matrices are read whatever their weights, so even an influence of weight 0
        // needs an index inside the pose array.
        const Matrix4x4f& m0 = poses[entry.boneIndex[0]];
        const Matrix4x4f& m1 = poses[entry.boneIndex[1]];
        const Matrix4x4f& m2 = poses[entry.boneIndex[2]];
        const Matrix4x4f& m3 = poses[entry.boneIndex[3]];
        const float w0 = entry.weight[0];
        const float w1 = entry.weight[1];
        const float w2 = entry.weight[2];
        const float w3 = entry.weight[3];
        for (int e = 0; e < 16; ++e)
        {
            // The sum is built strictly left to right; grouping the terms differently could round
            // differently and change the resulting bits.
            float sum = w0 * m0[e] + w1 * m1[e];
            sum = sum + w2 * m2[e];
            out[e] = sum + w3 * m3[e];
        }
        return out;
    }
};

inline void SkinPosition(const Matrix4x4f& m, const UInt8* source, UInt8* destination)
{
    Vector3f out;
    m.MultiplyPoint3(LoadVector3(source), out);
    StoreVector3(destination, out);
}

// No normalisation follows the multiplication, so a scale in the blended matrix also changes the
// length of the stored direction.
inline void SkinDirection(const Matrix4x4f& m, const UInt8* source, UInt8* destination)
{
    Vector3f out;
    m.MultiplyVector3(LoadVector3(source), out);
    StoreVector3(destination, out);
}

// The tangent's xyz are skinned, its w (handedness) copied.
inline void SkinTangent(const Matrix4x4f& m, const UInt8* source, UInt8* destination)
{
    SkinDirection(m, source, destination);
    std::memcpy(destination + 12, source + 12, 4);
}

// One fixed-layout kernel: position 12, normal 12 when normals, copyWords
// words, tangent 16 when tangents; the record size follows from them.
template <int bones, bool normals, bool tangents, int copyWords>
void SkinVerticesKernel(const Matrix4x4f* poses, const UInt8* source, const UInt8* sourceEnd, const void* influences,
                        UInt8* destination)
{
    typedef BlendedMatrix<bones> Blend;
    // With normals, tangents and two copied words the copy starts at 24, the tangent at 24 + 8 =
    // 32, and the record is 48 bytes long.
    constexpr std::size_t kCopyOffset = normals ? 24 : 12;
    constexpr std::size_t kTangentOffset = kCopyOffset + 4 * copyWords;
    constexpr std::size_t kStride = kTangentOffset + (tangents ? 16 : 0);
    // The influences arrive untyped so that all kernels share one signature; their real layout
    // must be the Entry type of this bone count.
    const typename Blend::Entry* entry = static_cast<const typename Blend::Entry*>(influences);
    Matrix4x4f blended;
    // The loop ends on equality, so the source range must be a whole number of kStride records. An
    // empty range writes nothing.
    for (; source != sourceEnd; source += kStride, destination += kStride, ++entry)
    {
        const Matrix4x4f& m = Blend::Get(poses, *entry, blended);
        SkinPosition(m, source, destination);
        if constexpr (normals)
            SkinDirection(m, source + 12, destination + 12);
        std::memcpy(destination + kCopyOffset, source + kCopyOffset, 4 * copyWords);
        if constexpr (tangents)
            SkinTangent(m, source + kTangentOffset, destination + kTangentOffset);
    }
}

typedef void (*SkinVerticesFunction)(const Matrix4x4f* poses, const UInt8* source, const UInt8* sourceEnd,
                                     const void* influences, UInt8* destination);

// The eighteen kernels by [bones 1, 2, 4][no normals, normals, tangents]
// [two copied words, four]; record sizes 20/28, 32/40, 48/56.
template <int bones> struct KernelRow
{
    static constexpr SkinVerticesFunction kTable[3][2] = {
        {SkinVerticesKernel<bones, false, false, 2>, SkinVerticesKernel<bones, false, false, 4>},
        {SkinVerticesKernel<bones, true, false, 2>, SkinVerticesKernel<bones, true, false, 4>},
        {SkinVerticesKernel<bones, true, true, 2>, SkinVerticesKernel<bones, true, true, 4>}};
};

// The generic loop over any interleaved layout.
template <int bones, bool normals, bool tangents> void SkinGeneric(SkinMeshInfo& job)
{
    typedef BlendedMatrix<bones> Blend;
    const Matrix4x4f* poses = job.cachedPose;
    const typename Blend::Entry* entry = static_cast<const typename Blend::Entry*>(job.compactSkin);
    const UInt8* source = static_cast<const UInt8*>(job.inVertices);
    UInt8* destination = static_cast<UInt8*>(job.outVertices);
    const std::size_t inStride = std::size_t(job.inStride);
    const std::size_t outStride = std::size_t(job.outStride);
    // Rounded down to whole words, as the kernels do: a size of 10 copies 8 bytes.
    const std::size_t copyBytes = std::size_t(job.copyDataSize / 4) * 4;
    Matrix4x4f blended;
    // Source and destination advance by their own strides, but each channel has the same offset in
    // both records. Output bytes outside the skinned channels and the copied range are left as
    // they were.
    for (int v = 0; v < job.vertexCount; ++v, source += inStride, destination += outStride, ++entry)
    {
        const Matrix4x4f& m = Blend::Get(poses, *entry, blended);
        SkinPosition(m, source, destination);
        if constexpr (normals)
            SkinDirection(m, source + job.normalOffset, destination + job.normalOffset);
        if constexpr (tangents)
            SkinTangent(m, source + job.tangentOffset, destination + job.tangentOffset);
        if (copyBytes != 0)
            std::memcpy(destination + job.copyDataOffset, source + job.copyDataOffset, copyBytes);
    }
}

// Turns the run-time bone count into a template argument, so the vertex loop need not test it. Any
// other count leaves the output unwritten.
template <bool normals, bool tangents> void SkinGenericByBones(SkinMeshInfo& job)
{
    switch (job.bonesPerVertex)
    {
    case 1:
        SkinGeneric<1, normals, tangents>(job);
        break;
    case 2:
        SkinGeneric<2, normals, tangents>(job);
        break;
    case 4:
        SkinGeneric<4, normals, tangents>(job);
        break;
    default:
        break;
    }
}
} // namespace

// Returns false only before anything is written, so the caller can still run the generic loop on
// the same job.
bool SkinMeshOptimized(SkinMeshInfo& job)
{
    const int copyWords = job.copyDataSize / 4;
    if (copyWords != 2 && copyWords != 4)
        return false;
    // The table has no kernel that skins tangents without normals.
    if (job.skinTangents && !job.skinNormals)
        return false;

    // The kernels walk records of their own fixed size from source to source
    // end: a job laid out otherwise (a padded stride, channels elsewhere)
    // would be skinned at the wrong bytes or run past its end.
    const int copyOffset = job.skinNormals ? 24 : 12;
    const int tangentOffset = copyOffset + 4 * copyWords;
    const int recordSize = tangentOffset + (job.skinTangents ? 16 : 0);
    if (job.inStride != recordSize || job.outStride != recordSize || job.copyDataOffset != copyOffset ||
        (job.skinNormals && job.normalOffset != 12) || (job.skinTangents && job.tangentOffset != tangentOffset))
        return false;

    // Row of the kernel table: 0 for positions only, 1 with normals, 2 with normals and tangents.
    // Tangents imply normals here, since the other case has already returned.
    const int channels = !job.skinNormals ? 0 : (job.skinTangents ? 2 : 1);
    const int copy = copyWords == 4 ? 1 : 0;
    SkinVerticesFunction kernel = nullptr;
    switch (job.bonesPerVertex)
    {
    case 1:
        kernel = KernelRow<1>::kTable[channels][copy];
        break;
    case 2:
        kernel = KernelRow<2>::kTable[channels][copy];
        break;
    case 4:
        kernel = KernelRow<4>::kTable[channels][copy];
        break;
    default:
        // Taken, with nothing written.
        return true;
    }
    const UInt8* source = static_cast<const UInt8*>(job.inVertices);
    // Both factors are widened before multiplying, so a large mesh does not overflow int. The
    // stride equals the kernel's record size by now, so the end falls on a record boundary: 100
    // vertices of 48 bytes end at byte 4800.
    const UInt8* sourceEnd = source + std::size_t(job.vertexCount) * std::size_t(job.inStride);
    kernel(job.cachedPose, source, sourceEnd, job.compactSkin, static_cast<UInt8*>(job.outVertices));
    return true;
}

// Picks the channel flags once per job, as template arguments, instead of testing them for each
// vertex.
void SkinMeshGeneric(SkinMeshInfo& job)
{
    if (job.skinNormals && job.skinTangents)
        SkinGenericByBones<true, true>(job);
    else if (job.skinNormals)
        SkinGenericByBones<true, false>(job);
    else
        SkinGenericByBones<false, false>(job);
}

void DeformSkinnedMesh(SkinMeshInfo& job)
{
    if (!SkinMeshOptimized(job))
        SkinMeshGeneric(job);
}
