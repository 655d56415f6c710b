// ForceWell.ApplyTo for one body in the ranges of 20 wells, one fixed step's
// worth of applications per item, beside the same arithmetic and engine calls
// written inline in C# in the same run. Each reports its managed allocations
// per step, counted through the runtime's allocation profiling, which both
// sides run under; none are expected.
#include "Tests/Game/Support/GameBench.h"
#include "Tests/Game/Support/ManagedAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

namespace
{
const int kStepsPerCall = 100;

void RunSteps(benchmark::State& state, const char* method)
{
    GameBench& bench = GameBench::Get();
    bench.Call("WellBench", "ResetBody");
    int steps = kStepsPerCall;
    ManagedAllocationCounter::Start();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.Call("WellBench", method, {&steps}));
    ManagedAllocationCounter::Stop();
    const double total = double(state.iterations()) * kStepsPerCall;
    state.SetItemsProcessed(std::int64_t(total));
    state.counters["managed_allocations_per_step"] = double(ManagedAllocationCounter::Total()) / total;
}

void BM_ForceWellApplyTo(benchmark::State& state)
{
    RunSteps(state, "ApplySteps");
}

void BM_ForceWellInlineBaseline(benchmark::State& state)
{
    RunSteps(state, "InlineSteps");
}
} // namespace

BENCHMARK(BM_ForceWellInlineBaseline);
BENCHMARK(BM_ForceWellApplyTo);

int main(int argc, char** argv)
{
    GameBenchOptions options;
    options.countManagedAllocations = true;
    if (!GameBench::Start(options))
    {
        std::fprintf(stderr, "the game bench did not start\n");
        return 1;
    }
    GameBench& bench = GameBench::Get();
    bench.Call("WellBench", "MakeScene");
    // The wells' starts find their colliders.
    bench.StepFrames(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
