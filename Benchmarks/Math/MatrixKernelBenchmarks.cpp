// The skinning-matrix kernel: root x (bone world x bind pose) per bone, beside
// the same work as a loop of two single products.

#include "Runtime/Math/Matrix4x4.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
std::vector<Matrix4x4f> MakeBones(int count, float seed)
{
    std::vector<Matrix4x4f> bones(count);
    for (int i = 0; i < count; ++i)
        bones[i].SetTRS(Vector3f(seed * float(i), 1.0F, -float(i)),
                        EulerToQuaternion(Vector3f(0.1F * float(i), seed, 0.2F)), Vector3f(1.0F, 1.0F, 1.0F));
    return bones;
}

// Bone world matrices, bind poses, a root and the output of one skinning job.
struct SkinningJob
{
    explicit SkinningJob(int count)
        : world(MakeBones(count, 0.5F)), bindPoses(MakeBones(count, -0.25F)), root(MakeBones(1, 2.0F)[0]), out(count)
    {
    }
    std::vector<Matrix4x4f> world;
    std::vector<Matrix4x4f> bindPoses;
    Matrix4x4f root;
    std::vector<Matrix4x4f> out;
};
} // namespace

static void BM_MultiplyMatrixArrayWithBase4x4(benchmark::State& state)
{
    const int count = int(state.range(0));
    SkinningJob job(count);
    for (auto _ : state)
    {
        MultiplyMatrixArrayWithBase4x4(&job.root, job.world.data(), job.bindPoses.data(), job.out.data(), count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MultiplyMatrixArrayWithBase4x4)->Arg(32)->Arg(128);

// Baseline: the same products as two calls of the single product per bone.
static void BM_TwoProductsPerBoneLoop(benchmark::State& state)
{
    const int count = int(state.range(0));
    SkinningJob job(count);
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
        {
            Matrix4x4f product;
            MultiplyMatrices4x4(&job.world[i], &job.bindPoses[i], &product);
            MultiplyMatrices4x4(&job.root, &product, &job.out[i]);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TwoProductsPerBoneLoop)->Arg(32)->Arg(128);
