// Small-block allocation cost of the memory manager's three hot paths against
// the platform heap and the floors their contracts set:
//   - malloc/free, the raw baseline;
//   - malloc/free plus two uncontended lock/unlock pairs of the engine's
//     recursive mutex: the floor of the default allocator, whose bookkeeping
//     runs under its mutex once on allocation and once on release;
//   - malloc/free plus two atomic read-modify-writes: the floor of exact
//     lock-free ownership (set a bit on allocation, test-and-clear it on
//     release), the new/delete allocator's;
//   - the default allocator (labelled entry point, a base label), global
//     new/delete, and the thread's temporary allocator (a temporary label on a
//     thread with its own block).
// Each iteration allocates a batch of blocks of one size and releases them
// newest first, the order temporary memory is used in. Every case runs five
// repetitions; the table printed at the end compares the medians.
// A second group runs malloc, the default allocator and new/delete on four
// threads at once, each allocating and releasing its own blocks.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kBatch = 64;
constexpr int kRepetitions = 5;
constexpr int kThreads = 4;

// One block's allocation and release; the cases below differ only in these.
struct MallocPair
{
    void* Allocate(size_t size, int) { return malloc(size); }
    void Release(void* p, int) { free(p); }
};

// What the default allocator's locking costs at least.
struct MallocLockedPair
{
    Mutex mutex;
    void* Allocate(size_t size, int)
    {
        void* p = malloc(size);
        mutex.Lock();
        benchmark::DoNotOptimize(p);
        mutex.Unlock();
        return p;
    }
    void Release(void* p, int)
    {
        mutex.Lock();
        benchmark::DoNotOptimize(p);
        mutex.Unlock();
        free(p);
    }
};

// What exact lock-free ownership costs at least: one bit set per allocation,
// one test-and-clear per release.
struct MallocAtomicPair
{
    std::atomic<uint64_t> words[kBatch] = {};
    void* Allocate(size_t size, int slot)
    {
        void* p = malloc(size);
        words[slot].fetch_or(uint64_t(1) << (reinterpret_cast<uintptr_t>(p) >> 4 & 63), std::memory_order_acq_rel);
        return p;
    }
    void Release(void* p, int slot)
    {
        const uint64_t bit = uint64_t(1) << (reinterpret_cast<uintptr_t>(p) >> 4 & 63);
        if ((words[slot].fetch_and(~bit, std::memory_order_acq_rel) & bit) != 0)
            free(p);
    }
};

struct DefaultAllocatorPair
{
    void* Allocate(size_t size, int)
    {
        return AllocateWithLabel(size, 16, kMemUtility, kAllocateOptionNone, __FILE__, __LINE__);
    }
    void Release(void* p, int) { FreeWithLabel(p, kMemUtility); }
};

struct NewDeletePair
{
    void* Allocate(size_t size, int) { return ::operator new(size); }
    void Release(void* p, int) { ::operator delete(p); }
};

struct TempAllocatorPair
{
    void* Allocate(size_t size, int)
    {
        return AllocateWithLabel(size, 16, kMemUtilityTemp, kAllocateOptionNone, __FILE__, __LINE__);
    }
    void Release(void* p, int) { FreeWithLabel(p, kMemUtilityTemp); }
};

template <class Pair> void RunBatches(benchmark::State& state, Pair& pair)
{
    const size_t size = size_t(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = pair.Allocate(size, i);
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; --i)
            pair.Release(blocks[i], i);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

template <class Pair> void BM_Pairs(benchmark::State& state)
{
    Pair pair;
    RunBatches(state, pair);
}

void BM_DefaultAllocator(benchmark::State& state)
{
    DefaultAllocatorPair pair;
    RunBatches(state, pair);
}

void BM_TempAllocator(benchmark::State& state)
{
    // The main thread's block size.
    GetMemoryManager().ThreadInitialize(262144);
    TempAllocatorPair pair;
    RunBatches(state, pair);
    GetMemoryManager().ThreadCleanup();
}

// Four threads, each with its own batch: the shared parts (the heap's arenas,
// an allocator's mutex, the ownership sets) are what is measured.
void BM_Threads_Malloc(benchmark::State& state)
{
    MallocPair pair;
    RunBatches(state, pair);
}

void BM_Threads_DefaultAllocator(benchmark::State& state)
{
    DefaultAllocatorPair pair;
    RunBatches(state, pair);
}

void BM_Threads_GlobalNewDelete(benchmark::State& state)
{
    NewDeletePair pair;
    RunBatches(state, pair);
}

void SingleThreaded(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(16)->Arg(64)->Arg(256)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
}

void FourThreads(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(64)->Threads(kThreads)->UseRealTime()->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
}

// Collects the medians while the console shows every result, then prints
// nanoseconds per allocate+release pair and the ratios the targets name.
class MedianTable : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            const auto items = run.counters.find("items_per_second");
            if (items != run.counters.end() && items->second.value > 0)
                m_NanosecondsPerPair[run.run_name.function_name + "/" + run.run_name.args] = 1e9 / items->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        printf("\nMedians of %d repetitions, ns per allocate+release pair (lower is better)\n", kRepetitions);
        printf("%-6s %8s %8s %8s | %8s %6s | %8s %6s | %8s %6s\n", "size", "malloc", "+locks", "+atomic", "default",
               "/locks", "new", "/atomic", "temp", "/malloc");
        for (int size : {16, 64, 256})
        {
            const double malloc = Get("BM_Pairs<MallocPair>", size);
            const double locked = Get("BM_Pairs<MallocLockedPair>", size);
            const double atomic = Get("BM_Pairs<MallocAtomicPair>", size);
            const double defaults = Get("BM_DefaultAllocator", size);
            const double newDelete = Get("BM_Pairs<NewDeletePair>", size);
            const double temp = Get("BM_TempAllocator", size);
            printf("%-6d %8.2f %8.2f %8.2f | %8.2f %6.2f | %8.2f %6.2f | %8.2f %6.2f\n", size, malloc, locked, atomic,
                   defaults, defaults / locked, newDelete, newDelete / atomic, temp, temp / malloc);
        }
        const double threadedMalloc = GetThreaded("BM_Threads_Malloc");
        const double threadedDefault = GetThreaded("BM_Threads_DefaultAllocator");
        const double threadedNew = GetThreaded("BM_Threads_GlobalNewDelete");
        printf("\n%d threads, 64 B, ns per pair of all threads together: malloc %.2f | default %.2f (%.2fx) | new "
               "%.2f (%.2fx)\n",
               kThreads, threadedMalloc, threadedDefault, threadedDefault / threadedMalloc, threadedNew,
               threadedNew / threadedMalloc);
    }

private:
    double Get(const std::string& name, int size) const
    {
        const auto found = m_NanosecondsPerPair.find(name + "/" + std::to_string(size));
        return found != m_NanosecondsPerPair.end() ? found->second : 0.0;
    }

    double GetThreaded(const std::string& name) const
    {
        const auto found = m_NanosecondsPerPair.find(name + "/64");
        return found != m_NanosecondsPerPair.end() ? found->second : 0.0;
    }

    std::map<std::string, double> m_NanosecondsPerPair;
};
} // namespace

BENCHMARK_TEMPLATE(BM_Pairs, MallocPair)->Apply(SingleThreaded);
BENCHMARK_TEMPLATE(BM_Pairs, MallocLockedPair)->Apply(SingleThreaded);
BENCHMARK_TEMPLATE(BM_Pairs, MallocAtomicPair)->Apply(SingleThreaded);
BENCHMARK(BM_DefaultAllocator)->Apply(SingleThreaded);
BENCHMARK_TEMPLATE(BM_Pairs, NewDeletePair)->Apply(SingleThreaded);
BENCHMARK(BM_TempAllocator)->Apply(SingleThreaded);
BENCHMARK(BM_Threads_Malloc)->Apply(FourThreads);
BENCHMARK(BM_Threads_DefaultAllocator)->Apply(FourThreads);
BENCHMARK(BM_Threads_GlobalNewDelete)->Apply(FourThreads);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // A running engine always has live blocks in the default allocator, so
    // the upper nodes of its live-block set stay; without one, every batch
    // would build and free the whole set.
    void* resident = AllocateWithLabel(16, 16, kMemUtility, kAllocateOptionNone, __FILE__, __LINE__);
    MedianTable reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    FreeWithLabel(resident, kMemUtility);
    benchmark::Shutdown();
    return 0;
}
