// One prediction of the aim line (32 points at 12 units a second) among 0, 10
// and 30 wells tagged as wells, beside the same steps written inline in C# in
// the same run: the tagged wells collected, their ranges and centres read,
// 31 steps of the plain well arithmetic with the contact messages. Each
// reports its managed allocations per prediction, counted through the
// runtime's allocation profiling, which both sides run under; none are
// expected once the aim line's lists have grown.
#include "Benchmarks/Game/GameBenchmarkRun.h"
#include "Tests/Game/Support/GameBench.h"
#include "Tests/Game/Support/ManagedAllocationCounter.h"

#include <benchmark/benchmark.h>

namespace
{
const int kPredictionsPerCall = 20;

// The scene of the well count; a new one when the count changes.
void UseScene(GameBench& bench, int wells)
{
    static int current = -1;
    if (wells == current)
        return;
    current = wells;
    bench.Call("BenchScene", "Clear");
    bench.StepFrames(1);
    bench.Call("AimBench", "MakeScene", {&wells});
    // The wells' and the aim line's starts.
    bench.StepFrames(1);
}

void RunPredictions(benchmark::State& state, const char* method)
{
    GameBench& bench = GameBench::Get();
    UseScene(bench, int(state.range(0)));
    int rounds = kPredictionsPerCall;
    // Grows the lists to the scene's wells first.
    bench.Call("AimBench", method, {&rounds});
    const double total = RunCountedRepetitions(state, "AimBench", method, kPredictionsPerCall);
    state.counters["managed_allocations_per_prediction"] = double(ManagedAllocationCounter::Total()) / total;
}

void BM_AimLinePredict(benchmark::State& state)
{
    RunPredictions(state, "Predict");
}

void BM_AimLineInlineBaseline(benchmark::State& state)
{
    RunPredictions(state, "InlinePredict");
}
} // namespace

BENCHMARK(BM_AimLineInlineBaseline)->Arg(0)->Arg(10)->Arg(30);
BENCHMARK(BM_AimLinePredict)->Arg(0)->Arg(10)->Arg(30);

int main(int argc, char** argv)
{
    GameBenchOptions options;
    options.countManagedAllocations = true;
    return RunGameBenchmarks(argc, argv, options);
}
