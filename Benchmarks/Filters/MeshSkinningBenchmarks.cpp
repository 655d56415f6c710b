// CPU skinning per vertex, optimized and generic paths, for one, two and four
// bones in the 32- and 56-byte layouts, beside a plain loop of the same
// point and vector products with one given matrix per vertex.

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshSkinning.h"
#include "Runtime/GfxDevice/SkinMeshInfo.h"
#include "Runtime/Math/BoneInfluence.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// Compares two skinning routines with a hand-written loop that applies one ready matrix per
// vertex. SkinData owns the vertices, bone influences and poses, and Job describes them to the
// skinning functions through raw pointers, so the data must outlive the job. Each pass reads the
// same source and overwrites the same destination, which keeps the work equal from pass to pass.
// The benchmark arguments choose the bone count and the record size, and through the size whether
// tangents are skinned.
const int kSkinnedVertices = 4096;
const int kBones = 32;

// A record is position at 0, normal at 12 and plain copied data at 24. The 32-byte form ends after
// 8 copied bytes; the 56-byte form copies 16 and adds a 16-byte tangent at 40.
struct SkinData
{
    int stride;
    bool tangents;
    std::vector<UInt8> source, destination;
    std::vector<int> one;
    std::vector<BoneInfluence2> two;
    std::vector<BoneInfluence> four;
    std::vector<Matrix4x4f> poses;

    // Members are initialised in the order they are declared, so source must stay ahead of
    // destination, which takes its size from it. Any size other than 56 is treated as having no
    // tangents.
    explicit SkinData(int recordSize)
        : stride(recordSize), tangents(recordSize == 56), source(std::size_t(kSkinnedVertices) * recordSize),
          destination(source.size()), poses(kBones, Matrix4x4f::identity)
    {
        for (std::size_t i = 0; i < source.size() / 4; ++i)
        {
            // Values run from -5 to 19 in steps of 0.25, so all inputs are small and finite.
            const float value = float(i % 97) * 0.25F - 5.0F;
            std::memcpy(source.data() + 4 * i, &value, 4);
        }
        for (int v = 0; v < kSkinnedVertices; ++v)
        {
            one.push_back(v % kBones);
            BoneInfluence2 b2;
            // The weights of a vertex add up to 1, here 0.25 + 0.75 and below four times 0.25, so
            // blending does not scale the result.
            b2.weight[0] = 0.25F;
            b2.weight[1] = 0.75F;
            b2.boneIndex[0] = v % kBones;
            b2.boneIndex[1] = (v * 7) % kBones;
            two.push_back(b2);
            BoneInfluence b4;
            for (int k = 0; k < 4; ++k)
            {
                b4.weight[k] = 0.25F;
                // The modulo keeps every index below the pose count while spreading the bones:
                // vertex 10 uses 30, 8, 18 and 28. Repeats are possible, as vertex 0 uses bone 0
                // four times.
                b4.boneIndex[k] = (v * (k + 3)) % kBones;
            }
            four.push_back(b4);
        }
        for (int b = 0; b < kBones; ++b)
        {
            // Bone b moves x by b and adds 0.125 * b * y to it, so bone 8 maps x to x + y + 8 and
            // bone 0 changes nothing. Normals and tangents take the shear but not the shift.
            poses[b].Get(0, 3) = float(b);
            poses[b].Get(0, 1) = 0.125F * float(b);
        }
    }

    SkinMeshInfo Job(int bones)
    {
        SkinMeshInfo job;
        job.bonesPerVertex = bones;
        // The pointer loses its type here, so bonesPerVertex alone tells which layout it has; the
        // two must agree. Any count other than 1 or 2 selects the four-bone array.
        job.compactSkin = bones == 1   ? static_cast<const void*>(one.data())
                          : bones == 2 ? static_cast<const void*>(two.data())
                                       : static_cast<const void*>(four.data());
        job.boneCount = kBones;
        job.inVertices = source.data();
        job.outVertices = destination.data();
        job.inStride = job.outStride = stride;
        job.normalOffset = 12;
        job.copyDataOffset = 24;
        // The copied block ends where the next part begins: 24 + 16 = 40, the tangent, or 24 + 8 =
        // 32, the end of the record.
        job.copyDataSize = tangents ? 16 : 8;
        // Set for both layouts but meaningful only with skinTangents on, since 40 lies beyond a
        // 32-byte record.
        job.tangentOffset = 40;
        job.skinNormals = true;
        job.skinTangents = tangents;
        job.vertexCount = kSkinnedVertices;
        job.cachedPose = poses.data();
        return job;
    }
};

// Arguments: bones per vertex, record size (32 or 56).
void BM_SkinOptimized(benchmark::State& state)
{
    SkinData data(int(state.range(1)));
    SkinMeshInfo job = data.Job(int(state.range(0)));
    for (auto _ : state)
    {
        SkinMeshOptimized(job);
        benchmark::DoNotOptimize(data.destination.data());
    }
    state.SetItemsProcessed(state.iterations() * kSkinnedVertices);
}

void BM_SkinGeneric(benchmark::State& state)
{
    SkinData data(int(state.range(1)));
    SkinMeshInfo job = data.Job(int(state.range(0)));
    for (auto _ : state)
    {
        SkinMeshGeneric(job);
        benchmark::DoNotOptimize(data.destination.data());
    }
    state.SetItemsProcessed(state.iterations() * kSkinnedVertices);
}

// Baseline: one matrix per vertex, given; the same products and copies, no
// blending.
void BM_SkinBaselinePlainLoop(benchmark::State& state)
{
    SkinData data(int(state.range(1)));
    const int stride = data.stride;
    const int copyBytes = data.tangents ? 16 : 8;
    for (auto _ : state)
    {
        const UInt8* in = data.source.data();
        UInt8* out = data.destination.data();
        for (int v = 0; v < kSkinnedVertices; ++v, in += stride, out += stride)
        {
            // The single-bone index picks the matrix directly, with no weights to read or matrices
            // to blend.
            const Matrix4x4f& m = data.poses[data.one[v]];
            Vector3f p, r;
            std::memcpy(&p, in, 12);
            m.MultiplyPoint3(p, r);
            std::memcpy(out, &r, 12);
            std::memcpy(&p, in + 12, 12);
            m.MultiplyVector3(p, r);
            std::memcpy(out + 12, &r, 12);
            std::memcpy(out + 24, in + 24, std::size_t(copyBytes));
            if (data.tangents)
            {
                // Only the tangent's x, y and z are transformed; its fourth component, at offset
                // 52, is copied unchanged.
                std::memcpy(&p, in + 40, 12);
                m.MultiplyVector3(p, r);
                std::memcpy(out + 40, &r, 12);
                std::memcpy(out + 52, in + 52, 4);
            }
        }
        benchmark::DoNotOptimize(data.destination.data());
    }
    state.SetItemsProcessed(state.iterations() * kSkinnedVertices);
}

void SkinArguments(benchmark::internal::Benchmark* b)
{
    for (int size : {32, 56})
        for (int bones : {1, 2, 4})
            b->Args({bones, size});
}
} // namespace

BENCHMARK(BM_SkinBaselinePlainLoop)->Args({1, 32})->Args({1, 56});
BENCHMARK(BM_SkinOptimized)->Apply(SkinArguments);
BENCHMARK(BM_SkinGeneric)->Apply(SkinArguments);
