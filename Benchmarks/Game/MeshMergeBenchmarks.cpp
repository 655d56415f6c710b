// MeshMergeTools.MergeParts on groups of 1 000, 10 000 and 60 000 vertices
// (parts of 250 vertices with every channel, each moved, turned and scaled,
// joined as one strip) beside the bare copy of the same work in the same
// run: the same channel and strip reads, bare loops copying them into arrays
// of the merged size and the same mesh assignments, without the transforms,
// normalisation and joins. Each merged mesh is destroyed in a frame run
// outside the timing.
#include "Benchmarks/Game/GameBenchmarkRun.h"
#include "Tests/Game/Support/GameBench.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
// Merges between two frames (which destroy the merged meshes).
const int kMergesPerFrame = 8;

void RunMerges(benchmark::State& state, const char* method)
{
    GameBench& bench = GameBench::Get();
    int vertices = int(state.range(0));
    bench.Call("MergeBench", "MakeGroup", {&vertices});
    int merges = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(bench.Call("MergeBench", method));
        if (++merges % kMergesPerFrame == 0)
        {
            state.PauseTiming();
            bench.StepFrames(1);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * vertices);
    bench.StepFrames(1);
}

void BM_MergePartsBareCopyBaseline(benchmark::State& state)
{
    RunMerges(state, "BareCopy");
}

void BM_MergeParts(benchmark::State& state)
{
    RunMerges(state, "Merge");
}
} // namespace

BENCHMARK(BM_MergePartsBareCopyBaseline)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeParts)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return RunGameBenchmarks(argc, argv, GameBenchOptions());
}
