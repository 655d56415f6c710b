// Small-block allocation cost: the default allocator (through the labelled entry
// point, a base label) and the thread's temporary allocator (a temporary label
// on a thread with its own block) against the platform's malloc and free. Each
// iteration allocates a batch of blocks of one size and releases them newest
// first, the order temporary memory is used in.

#include "Runtime/Allocator/MemoryManager.h"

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
        for (int i = kBatch - 1; i >= 0; --i)
            free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_DefaultAllocator(benchmark::State& state)
{
    // A running engine always has live blocks in the default allocator, so
    // the upper nodes of its live-block set stay; without one, every batch
    // would build and free the whole set.
    void* resident = AllocateWithLabel(16, 16, kMemUtility, kAllocateOptionNone, __FILE__, __LINE__);
    const size_t size = size_t(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = AllocateWithLabel(size, 16, kMemUtility, kAllocateOptionNone, __FILE__, __LINE__);
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; --i)
            FreeWithLabel(blocks[i], kMemUtility);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    FreeWithLabel(resident, kMemUtility);
}

void BM_TempAllocator(benchmark::State& state)
{
    // The main thread's block size.
    GetMemoryManager().ThreadInitialize(262144);
    const size_t size = size_t(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = AllocateWithLabel(size, 16, kMemUtilityTemp, kAllocateOptionNone, __FILE__, __LINE__);
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; --i)
            FreeWithLabel(blocks[i], kMemUtilityTemp);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    GetMemoryManager().ThreadCleanup();
}

void BM_GlobalNewDelete(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = ::operator new(size);
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; --i)
            ::operator delete(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
} // namespace

BENCHMARK(BM_Malloc)->RangeMultiplier(2)->Range(16, 256);
BENCHMARK(BM_DefaultAllocator)->RangeMultiplier(2)->Range(16, 256);
BENCHMARK(BM_TempAllocator)->RangeMultiplier(2)->Range(16, 256);
BENCHMARK(BM_GlobalNewDelete)->RangeMultiplier(2)->Range(16, 256);

BENCHMARK_MAIN();
