// ForceWell.ApplyTo for one body in the ranges of 20 wells, one fixed step's
// worth of applications per item, beside the same arithmetic and engine calls
// written inline in C# in the same run. Each reports its managed allocations
// per step, counted through the runtime's allocation profiling, which both
// sides run under; none are expected.
#include "Benchmarks/Game/GameBenchmarkRun.h"
#include "Tests/Game/Support/GameBench.h"
#include "Tests/Game/Support/ManagedAllocationCounter.h"

#include <benchmark/benchmark.h>

namespace
{
const int kStepsPerCall = 100;

void RunSteps(benchmark::State& state, const char* method)
{
    GameBench::Get().Call("WellBench", "ResetBody");
    const double total = RunCountedRepetitions(state, "WellBench", method, kStepsPerCall);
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
// The wells' starts find their colliders in the first frame.
bool MakeWellScene(GameBench& bench)
{
    bench.Call("WellBench", "MakeScene");
    bench.StepFrames(1);
    return true;
}
} // namespace

BENCHMARK(BM_ForceWellInlineBaseline);
BENCHMARK(BM_ForceWellApplyTo);

int main(int argc, char** argv)
{
    GameBenchOptions options;
    options.countManagedAllocations = true;
    return RunGameBenchmarks(argc, argv, options, &MakeWellScene);
}
