// Job throughput: one group of N small jobs per iteration, begun, filled with
// SubmitJob and waited for, against calling the same job function inline.
// Items per second is jobs per second. Arguments: jobs per group, workers,
// and the work inside each job (rounds of a cheap integer mix; 0 measures the
// scheduler's own cost per job).
//
// The scheduler's own cost per job beside the inline call, in one benchmark:
// BM_EmptyJobCost times a group of 256 empty jobs begun, filled and waited
// for, back to back, with 1, 3 and 7 workers, and the same empty function
// called 256 times inline, alternately in every iteration (wall time: the
// workers run part of the group).

#include "Benchmarks/Support/AlternatingBaseline.h"
#include "Runtime/Threads/JobScheduler.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
struct JobData
{
    uint64_t seed;
    int rounds;
};

void* MixJob(void* userData)
{
    const JobData* data = static_cast<const JobData*>(userData);
    uint64_t value = data->seed;
    for (int i = 0; i < data->rounds; ++i)
    {
        value ^= value >> 33;
        value *= 0xFF51AFD7ED558CCDull;
    }
    return reinterpret_cast<void*>(static_cast<uintptr_t>(value));
}

std::vector<JobData> MakeJobs(int count, int rounds)
{
    std::vector<JobData> jobs(count);
    for (int i = 0; i < count; ++i)
        jobs[i] = {static_cast<uint64_t>(i) + 1, rounds};
    return jobs;
}

void BM_Inline(benchmark::State& state)
{
    const int jobCount = static_cast<int>(state.range(0));
    std::vector<JobData> jobs = MakeJobs(jobCount, static_cast<int>(state.range(1)));
    std::vector<void*> results(jobCount);
    for (auto _ : state)
    {
        for (int i = 0; i < jobCount; ++i)
            results[i] = MixJob(&jobs[i]);
        benchmark::DoNotOptimize(results.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * jobCount);
}

void BM_Scheduler(benchmark::State& state)
{
    const int jobCount = static_cast<int>(state.range(0));
    const int workerCount = static_cast<int>(state.range(1));
    std::vector<JobData> jobs = MakeJobs(jobCount, static_cast<int>(state.range(2)));
    std::vector<void*> results(jobCount);
    JobScheduler scheduler(workerCount, 4);
    for (auto _ : state)
    {
        const JobGroupID group = scheduler.BeginGroup(0);
        for (int i = 0; i < jobCount; ++i)
            scheduler.SubmitJob(group, MixJob, &jobs[i], &results[i]);
        scheduler.WaitForGroup(group);
        benchmark::DoNotOptimize(results.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * jobCount);
}

// {jobs per group, rounds per job}
BENCHMARK(BM_Inline)->ArgNames({"jobs", "rounds"})->ArgsProduct({{16, 256}, {0, 1000, 20000}});
// {jobs per group, workers, rounds per job}
BENCHMARK(BM_Scheduler)
    ->ArgNames({"jobs", "workers", "rounds"})
    ->ArgsProduct({{16, 256}, {0, 1, 3, 7}, {0, 1000, 20000}})
    ->UseRealTime();

void* EmptyJob(void*)
{
    return nullptr;
}

// Argument: workers.
void BM_EmptyJobCost(benchmark::State& state)
{
    const int kJobs = 256;
    JobScheduler scheduler(static_cast<int>(state.range(0)), 4);
    JobFunction function = EmptyJob;
    // The call stays an indirect call the compiler cannot remove.
    benchmark::DoNotOptimize(function);
    std::vector<void*> results(kJobs);
    AlternatingBaseline passes(AlternatingBaseline::kWallTime);
    for (auto _ : state)
    {
        double groupSeconds = 0.0;
        passes.RunSelfTimed(
            [&]
            {
                const double start = AlternatingBaseline::WallSeconds();
                const JobGroupID group = scheduler.BeginGroup(0);
                for (int i = 0; i < kJobs; ++i)
                    scheduler.SubmitJob(group, function, nullptr, &results[i]);
                scheduler.WaitForGroup(group);
                benchmark::ClobberMemory();
                groupSeconds = AlternatingBaseline::WallSeconds() - start;
                return groupSeconds;
            },
            [&]
            {
                const double start = AlternatingBaseline::WallSeconds();
                for (int i = 0; i < kJobs; ++i)
                    results[i] = function(nullptr);
                benchmark::ClobberMemory();
                return AlternatingBaseline::WallSeconds() - start;
            });
        state.SetIterationTime(groupSeconds);
    }
    passes.Report(state, kJobs, "scheduler_ns_per_job", "inline_ns_per_job");
    state.SetItemsProcessed(state.iterations() * kJobs);
}
// The time column is the group's.
BENCHMARK(BM_EmptyJobCost)->ArgName("workers")->Arg(1)->Arg(3)->Arg(7)->UseManualTime();
} // namespace

BENCHMARK_MAIN();
