#pragma once

// What every game benchmark shares: the bench started once for the process,
// a set-up of its scene, the registered benchmarks run; and the timed loop of
// one fixture method whose argument is its count of repetitions, under the
// managed allocation counter.
#include "Tests/Game/Support/GameBench.h"
#include "Tests/Game/Support/ManagedAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

// Calls the fixture's static method with `repetitions` as its one argument
// once per iteration, counting the managed allocations of the whole loop
// (ManagedAllocationCounter::Total and CountOf read them after the return).
// Gives the repetitions run, also set as the items processed.
inline double RunCountedRepetitions(benchmark::State& state, const char* fixture, const char* method, int repetitions)
{
    GameBench& bench = GameBench::Get();
    ManagedAllocationCounter::Start();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.Call(fixture, method, {&repetitions}));
    ManagedAllocationCounter::Stop();
    const double total = double(state.iterations()) * repetitions;
    state.SetItemsProcessed(std::int64_t(total));
    return total;
}

// The body of a game benchmark's main: starts the bench on the options, runs
// the set-up (none for null), then the registered benchmarks. 1 with a line
// on standard error when the bench does not start or the set-up fails.
inline int RunGameBenchmarks(int argc, char** argv, const GameBenchOptions& options,
                             bool (*setUp)(GameBench& bench) = nullptr)
{
    if (!GameBench::Start(options))
    {
        std::fprintf(stderr, "the game bench did not start\n");
        return 1;
    }
    if (setUp != nullptr && !setUp(GameBench::Get()))
    {
        std::fprintf(stderr, "the benchmark's scene was not set up\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
