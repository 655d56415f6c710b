// Hot matrix paths: the 4x4 product every transform and render path runs, the
// affine and general inverses of TRS matrices, and TRS construction.

#include "Runtime/Math/Matrix4x4.h"

#include <benchmark/benchmark.h>

namespace
{
Matrix4x4f MakeTRS(float seed)
{
    // Only position and rotation depend on seed. The scale is fixed, uneven and never zero, so the
    // upper 3x3 has determinant 1.5 * 0.5 * 2 = 1.5 and both inverse benchmarks get an invertible
    // matrix.
    Matrix4x4f m;
    m.SetTRS(Vector3f(seed, -2.0F * seed, 3.0F), EulerToQuaternion(Vector3f(0.3F * seed, 1.1F, -0.4F)),
             Vector3f(1.5F, 0.5F, 2.0F));
    return m;
}
} // namespace

static void BM_MultiplyMatrices4x4(benchmark::State& state)
{
    const Matrix4x4f a = MakeTRS(1.0F);
    const Matrix4x4f b = MakeTRS(2.0F);
    Matrix4x4f out;
    for (auto _ : state)
    {
        // Giving away the operands' addresses makes ClobberMemory count as a possible write to
        // them, so the product cannot be computed once and reused for later iterations.
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(&b);
        MultiplyMatrices4x4(&a, &b, &out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MultiplyMatrices4x4);

// A parent-to-child chain as the transform hierarchy builds it: each product
// writes into its own left operand.
static void BM_MultiplyMatrices4x4Chain(benchmark::State& state)
{
    // Must be at least 1, because locals[0] is read in every iteration.
    const int length = static_cast<int>(state.range(0));
    std::vector<Matrix4x4f> locals;
    for (int i = 0; i < length; ++i)
        locals.push_back(MakeTRS(static_cast<float>(i) * 0.01F));
    for (auto _ : state)
    {
        // Each iteration starts again from locals[0]. Every local has determinant 1.5, so a world
        // carried over would keep growing from one iteration to the next.
        Matrix4x4f world = locals[0];
        for (int i = 1; i < length; ++i)
            MultiplyMatrices4x4(&world, &locals[i], &world);
        benchmark::DoNotOptimize(world);
    }
    // A chain of n matrices takes n - 1 products: Arg(64) counts 63 items per iteration.
    state.SetItemsProcessed(state.iterations() * (length - 1));
}
BENCHMARK(BM_MultiplyMatrices4x4Chain)->Arg(64);

static void BM_MultiplyMatrices3x4(benchmark::State& state)
{
    const Matrix4x4f a = MakeTRS(1.0F);
    const Matrix4x4f b = MakeTRS(2.0F);
    Matrix4x4f out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&a);
        MultiplyMatrices3x4(a, b, out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MultiplyMatrices3x4);

static void BM_InvertAffineMatrix(benchmark::State& state)
{
    const Matrix4x4f m = MakeTRS(1.0F);
    Matrix4x4f out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&m);
        // The return value is consumed as well as out, so neither part of the inverse's work can
        // be dropped.
        benchmark::DoNotOptimize(InvertAffineMatrix(m, out));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InvertAffineMatrix);

static void BM_InvertMatrix4x4Full(benchmark::State& state)
{
    // The same matrix as in BM_InvertAffineMatrix, so the two timings differ by algorithm and not
    // by input.
    const Matrix4x4f m = MakeTRS(1.0F);
    Matrix4x4f out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&m);
        benchmark::DoNotOptimize(InvertMatrix4x4Full(m, out));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InvertMatrix4x4Full);

static void BM_SetTRS(benchmark::State& state)
{
    const Vector3f position(1, 2, 3);
    // Converted outside the loop, so the timing covers SetTRS without the Euler conversion.
    const Quaternionf rotation = EulerToQuaternion(Vector3f(0.3F, 1.1F, -0.4F));
    const Vector3f scale(1.5F, 0.5F, 2.0F);
    Matrix4x4f out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&rotation);
        out.SetTRS(position, rotation, scale);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SetTRS);

BENCHMARK_MAIN();
