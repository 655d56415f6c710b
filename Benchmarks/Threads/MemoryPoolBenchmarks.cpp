// Fixed-size block cost: MemoryPool allocate/free pairs against malloc/free of
// the same size. Each iteration takes a batch of blocks and returns them in
// the order taken, so the pool's free list is walked, not just its head.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
constexpr int kBatch = 64;

void BM_Malloc(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = malloc(size);
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < kBatch; ++i)
            free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MemoryPool(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    MemoryPool pool(false, "Benchmark", size, 64 * 1024, kMemDefault);
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = pool.Allocate(size);
        benchmark::DoNotOptimize(blocks);
        for (int i = 0; i < kBatch; ++i)
            pool.Deallocate(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

BENCHMARK(BM_Malloc)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(BM_MemoryPool)->Arg(16)->Arg(64)->Arg(256);
} // namespace

BENCHMARK_MAIN();
