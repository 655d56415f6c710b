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
        bones[i].SetTRS(Vector3f(seed * float(i), 1.0F, -float(i)), EulerToQuaternion(Vector3f(0.1F * float(i), seed, 0.2F)),
                        Vector3f(1.0F, 1.0F, 1.0F));
    return bones;
}
} // namespace

static void BM_MultiplyMatrixArrayWithBase4x4(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::vector<Matrix4x4f> world = MakeBones(count, 0.5F);
    const std::vector<Matrix4x4f> bindPoses = MakeBones(count, -0.25F);
    const Matrix4x4f root = MakeBones(1, 2.0F)[0];
    std::vector<Matrix4x4f> out(count);
    for (auto _ : state)
    {
        MultiplyMatrixArrayWithBase4x4(&root, world.data(), bindPoses.data(), out.data(), count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MultiplyMatrixArrayWithBase4x4)->Arg(32)->Arg(128);

// Baseline: the same products as two calls of the single product per bone.
static void BM_TwoProductsPerBoneLoop(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::vector<Matrix4x4f> world = MakeBones(count, 0.5F);
    const std::vector<Matrix4x4f> bindPoses = MakeBones(count, -0.25F);
    const Matrix4x4f root = MakeBones(1, 2.0F)[0];
    std::vector<Matrix4x4f> out(count);
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
        {
            Matrix4x4f product;
            MultiplyMatrices4x4(&world[i], &bindPoses[i], &product);
            MultiplyMatrices4x4(&root, &product, &out[i]);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TwoProductsPerBoneLoop)->Arg(32)->Arg(128);
