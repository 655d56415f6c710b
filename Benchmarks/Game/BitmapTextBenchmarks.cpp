// BitmapText.Commit of a line of 16 and of 256 characters after a text
// change and after a colour change, and its full rebuild, each beside a bare
// loop in C# in the same run that fills the same arrays and uploads them to a
// mesh the same way (one glyph for every quad: no measuring, anchoring,
// style codes or kerning). Each reports its managed allocations per commit,
// counted through the runtime's allocation profiling: none are expected
// after a text or a colour change, which reuse the arrays.
#include "Benchmarks/Game/GameBenchmarkRun.h"
#include "Tests/Game/Support/GameBench.h"
#include "Tests/Game/Support/ManagedAllocationCounter.h"

#include <benchmark/benchmark.h>

namespace
{
const int kCommitsPerCall = 20;

// The text of the character count; a new one when the count changes.
void UseTextScene(GameBench& bench, int characters)
{
    static int current = -1;
    if (characters == current)
        return;
    current = characters;
    bench.Call("BenchScene", "Clear");
    bench.StepFrames(1);
    bench.Call("BitmapTextBench", "MakeScene", {&characters});
    bench.StepFrames(1);
}

void RunCommits(benchmark::State& state, const char* method)
{
    GameBench& bench = GameBench::Get();
    UseTextScene(bench, int(state.range(0)));
    int rounds = kCommitsPerCall;
    bench.Call("BitmapTextBench", method, {&rounds});
    const double total = RunCountedRepetitions(state, "BitmapTextBench", method, kCommitsPerCall);
    state.counters["managed_allocations_per_commit"] = double(ManagedAllocationCounter::Total()) / total;
}

void BM_BitmapTextBareTextBaseline(benchmark::State& state)
{
    RunCommits(state, "BareText");
}
void BM_BitmapTextCommitText(benchmark::State& state)
{
    RunCommits(state, "CommitText");
}
void BM_BitmapTextBareColorBaseline(benchmark::State& state)
{
    RunCommits(state, "BareColor");
}
void BM_BitmapTextCommitColor(benchmark::State& state)
{
    RunCommits(state, "CommitColor");
}
void BM_BitmapTextBareRebuildBaseline(benchmark::State& state)
{
    RunCommits(state, "BareRebuild");
}
void BM_BitmapTextFullRebuild(benchmark::State& state)
{
    RunCommits(state, "FullRebuild");
}
} // namespace

BENCHMARK(BM_BitmapTextBareTextBaseline)->Arg(16)->Arg(256);
BENCHMARK(BM_BitmapTextCommitText)->Arg(16)->Arg(256);
BENCHMARK(BM_BitmapTextBareColorBaseline)->Arg(16)->Arg(256);
BENCHMARK(BM_BitmapTextCommitColor)->Arg(16)->Arg(256);
BENCHMARK(BM_BitmapTextBareRebuildBaseline)->Arg(16)->Arg(256);
BENCHMARK(BM_BitmapTextFullRebuild)->Arg(16)->Arg(256);

int main(int argc, char** argv)
{
    GameBenchOptions options;
    options.countManagedAllocations = true;
    return RunGameBenchmarks(argc, argv, options);
}
