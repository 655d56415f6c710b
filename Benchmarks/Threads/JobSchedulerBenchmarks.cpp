// Job throughput: one group of N small jobs per iteration, begun, filled with
// SubmitJob and waited for, against calling the same job function inline.
// Items per second is jobs per second. Arguments: jobs per group, workers,
// and the work inside each job (rounds of a cheap integer mix; 0 measures the
// scheduler's own cost per job).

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
} // namespace

BENCHMARK_MAIN();
