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
//
// How the workers follow jobs whose cost changes, at a game's pace
// (BM_JobCostChange, below): eight jobs going from 2 us to 20 ms or to
// 300 us, from 20 ms to 2 us, or taking turns at 2 us and 2 ms frame by
// frame; two jobs of 2 us and 5 ms; 600 and 1 024 distinct jobs of 0.5 us.
// Its counters are frames and wake-ups, not times: which frame after the
// change a worker first helped in, the last that woke one, the share of
// jobs workers ran, the wake-ups a frame. BM_WorkerWakeUp gives how long a
// sleeping worker takes to start a job at that pace, beside a bare thread
// woken from a semaphore.

#include "Benchmarks/Support/AlternatingBaseline.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "Runtime/Threads/JobScheduler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <map>
#include <atomic>
#include <pthread.h>
#include <semaphore.h>
#include <string>
#include <thread>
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

int64_t MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A job that spins on the clock for its time and notes whether a worker ran
// it.
struct SpinJob
{
    int64_t nanoseconds = 0;
    pthread_t waiter{};
    bool onWorker = false;

    static void* Run(void* userData)
    {
        SpinJob& job = *static_cast<SpinJob*>(userData);
        const int64_t end = MonotonicNanoseconds() + job.nanoseconds;
        while (MonotonicNanoseconds() < end)
        {
        }
        job.onWorker = !pthread_equal(pthread_self(), job.waiter);
        return nullptr;
    }
};

// The frames of a job whose cost changes, at 30 frames a second with the
// player's workers (one fewer than the processors): each frame submits one
// group of the case's jobs and waits for it, then sleeps until the next
// tick, so that every frame begins with the workers asleep as a game's
// does. Each case runs its frames before the change, then after it.
enum CostCase
{
    kRisingTo20Milliseconds,
    kRisingTo300Microseconds,
    kFallingFrom20Milliseconds,
    kAlternating,
    kTwoJobs,
    kDistinct600,
    kDistinct1024,
    kCostCaseCount
};
const char* const kCostCaseNames[kCostCaseCount] = {"rising_2us_to_20ms", "rising_2us_to_300us",
                                                     "falling_20ms_to_2us", "alternating_2us_2ms",
                                                     "two_jobs_2us_5ms", "distinct_600_of_0.5us",
                                                     "distinct_1024_of_0.5us"};

struct CostFrameResult
{
    uint64_t wakeUps = 0;
    int onWorkers = 0;
    double seconds = 0.0;
};

// Counters, each case the worst of the iterations:
// - rising: first_helped_frame, the first frame from the change (0: the frame
//   of the change) in which a worker ran a job, and first_full_frame, the
//   first in which workers ran as many jobs as the work wants workers (7
//   for 8 jobs of 20 ms, 3 for 8 of 300 us); frame_ms, each frame's time
//   until then is in the log's median (changed_frame_ms: the frame of the
//   change);
// - falling: last_waking_frame, the last frame from the change that woke a
//   worker (-1: none), in 60 frames;
// - alternating: heavy_on_workers, the share of the heavy frames' jobs that
//   workers ran, over 40 heavy frames; wake_ups_per_light_frame;
// - two jobs and distinct jobs: most_wake_ups and wake_ups_per_frame, from
//   the third frame on.
void BM_JobCostChange(benchmark::State& state)
{
    const auto which = CostCase(state.range(0));
    state.SetLabel(kCostCaseNames[which]);
    JobScheduler scheduler(std::max(GetProcessorCount() - 1, 0), 4);
    const int workers = scheduler.GetWorkerCount();
    const int64_t kFrameNs = 33333333;
    std::map<std::string, double> worst;
    auto keepWorst = [&](const std::string& name, double value, bool higherIsWorse)
    {
        auto found = worst.find(name);
        if (found == worst.end() || (higherIsWorse ? value > found->second : value < found->second))
            worst[name] = value;
    };
    for (auto _ : state)
    {
        std::vector<SpinJob> jobs;
        switch (which)
        {
        case kTwoJobs:
            jobs.resize(2);
            break;
        case kDistinct600:
            jobs.resize(600);
            break;
        case kDistinct1024:
            jobs.resize(1024);
            break;
        default:
            jobs.resize(8);
            break;
        }
        for (SpinJob& job : jobs)
            job.waiter = pthread_self();
        int64_t tick = MonotonicNanoseconds();
        auto frame = [&](auto cost)
        {
            tick += kFrameNs;
            CostFrameResult result;
            for (std::size_t i = 0; i < jobs.size(); ++i)
            {
                jobs[i].nanoseconds = cost(i);
                jobs[i].onWorker = false;
            }
            const uint64_t wakeUps = scheduler.GetWakeUpCount();
            const int64_t start = MonotonicNanoseconds();
            const JobGroupID group = scheduler.BeginGroup(1);
            for (SpinJob& job : jobs)
                scheduler.SubmitJob(group, SpinJob::Run, &job, nullptr);
            scheduler.WaitForGroup(group);
            result.seconds = double(MonotonicNanoseconds() - start) * 1e-9;
            result.wakeUps = scheduler.GetWakeUpCount() - wakeUps;
            for (const SpinJob& job : jobs)
                result.onWorkers += job.onWorker ? 1 : 0;
            timespec wake{};
            wake.tv_sec = time_t(tick / 1000000000);
            wake.tv_nsec = long(tick % 1000000000);
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR)
            {
            }
            return result;
        };
        auto constant = [](int64_t nanoseconds) { return [=](std::size_t) { return nanoseconds; }; };
        switch (which)
        {
        case kRisingTo20Milliseconds:
        case kRisingTo300Microseconds:
        {
            const int64_t after = which == kRisingTo20Milliseconds ? 20000000 : 300000;
            const int full = which == kRisingTo20Milliseconds ? std::min(workers, 7) : std::min(workers, 3);
            for (int i = 0; i < 30; ++i)
                frame(constant(2000));
            int helped = -1;
            int fully = -1;
            for (int i = 0; i < 100 && fully < 0; ++i)
            {
                const CostFrameResult result = frame(constant(after));
                if (i == 0)
                    keepWorst("changed_frame_ms", result.seconds * 1e3, true);
                if (helped < 0 && result.onWorkers > 0)
                    helped = i;
                if (fully < 0 && result.onWorkers >= full)
                    fully = i;
            }
            keepWorst("first_helped_frame", helped < 0 ? 100 : helped, true);
            keepWorst("first_full_frame", fully < 0 ? 100 : fully, true);
            break;
        }
        case kFallingFrom20Milliseconds:
        {
            for (int i = 0; i < 10; ++i)
                frame(constant(20000000));
            int last = -1;
            for (int i = 0; i < 60; ++i)
                if (frame(constant(2000)).wakeUps > 0)
                    last = i;
            keepWorst("last_waking_frame", last, true);
            break;
        }
        case kAlternating:
        {
            int heavyOnWorkers = 0;
            uint64_t lightWakeUps = 0;
            for (int i = 0; i < 80; ++i)
            {
                const bool heavy = i % 2 == 1;
                const CostFrameResult result = frame(constant(heavy ? 2000000 : 2000));
                if (heavy)
                    heavyOnWorkers += result.onWorkers;
                else
                    lightWakeUps += result.wakeUps;
            }
            keepWorst("heavy_on_workers", double(heavyOnWorkers) / (40.0 * 8.0), false);
            keepWorst("wake_ups_per_light_frame", double(lightWakeUps) / 40.0, true);
            break;
        }
        default:
        {
            uint64_t total = 0;
            uint64_t most = 0;
            const int kFrames = 60;
            for (int i = 0; i < kFrames; ++i)
            {
                const CostFrameResult result =
                    which == kTwoJobs ? frame([](std::size_t index) { return index == 0 ? int64_t(2000) : int64_t(5000000); })
                                      : frame(constant(500));
                if (i < 2)
                    continue;
                total += result.wakeUps;
                most = std::max(most, result.wakeUps);
            }
            keepWorst("most_wake_ups", double(most), true);
            keepWorst("wake_ups_per_frame", double(total) / (kFrames - 2), true);
            break;
        }
        }
    }
    for (const auto& [name, value] : worst)
        state.counters[name] = value;
    state.counters["workers"] = workers;
}
BENCHMARK(BM_JobCostChange)
    ->ArgName("case")
    ->DenseRange(0, kCostCaseCount - 1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// What a wake-up costs in time at a game's pace: at 30 frames a second, with
// every worker asleep since the frame before, the time from a submission
// worth a worker to the start of its job on the worker; beside it, in the
// same run, frame by frame in turn, the raw baseline: a bare thread woken
// from a POSIX semaphore, from the post to its return. Counters: the median,
// 90th and 99th percentiles of each, in microseconds, and the frames in
// which no worker started the job within 5 ms (the waiting thread ran it).
struct WakeProbe
{
    std::atomic<int64_t> started{0};
    static void* Run(void* userData)
    {
        WakeProbe& probe = *static_cast<WakeProbe*>(userData);
        probe.started.store(MonotonicNanoseconds());
        const int64_t end = MonotonicNanoseconds() + int64_t(JobScheduler::kWorkPerWorkerNanoseconds) + 50000;
        while (MonotonicNanoseconds() < end)
        {
        }
        return nullptr;
    }
};

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t rank = std::size_t(double(values.size()) * fraction + 0.999999);
    return values[std::min(values.size(), std::max<std::size_t>(rank, 1)) - 1];
}

void BM_WorkerWakeUp(benchmark::State& state)
{
    JobScheduler scheduler(std::max(GetProcessorCount() - 1, 1), 4);
    sem_t bareWake;
    sem_init(&bareWake, 0, 0);
    std::atomic<int64_t> bareWoken{0};
    std::atomic<bool> quit{false};
    std::thread bare(
        [&]
        {
            for (;;)
            {
                while (sem_wait(&bareWake) != 0)
                {
                }
                if (quit.load())
                    return;
                bareWoken.store(MonotonicNanoseconds());
            }
        });
    const int64_t kFrameNs = 33333333;
    const int64_t kGiveUpNs = 5000000;
    std::vector<double> schedulerMicroseconds;
    std::vector<double> bareMicroseconds;
    int missed = 0;
    int64_t tick = MonotonicNanoseconds();
    auto nextFrame = [&]
    {
        tick += kFrameNs;
        timespec wake{};
        wake.tv_sec = time_t(tick / 1000000000);
        wake.tv_nsec = long(tick % 1000000000);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR)
        {
        }
    };
    // The probe job's first runs teach the scheduler that it is worth a
    // worker.
    for (auto _ : state)
    {
        WakeProbe probe;
        const JobGroupID group = scheduler.BeginGroup(0);
        const int64_t submitted = MonotonicNanoseconds();
        scheduler.SubmitJob(group, WakeProbe::Run, &probe, nullptr);
        while (probe.started.load() == 0 && MonotonicNanoseconds() - submitted < kGiveUpNs)
        {
        }
        const int64_t started = probe.started.load();
        scheduler.WaitForGroup(group);
        if (started != 0)
            schedulerMicroseconds.push_back(double(started - submitted) * 1e-3);
        else
            ++missed;
        nextFrame();

        bareWoken.store(0);
        const int64_t posted = MonotonicNanoseconds();
        sem_post(&bareWake);
        while (bareWoken.load() == 0)
        {
        }
        bareMicroseconds.push_back(double(bareWoken.load() - posted) * 1e-3);
        nextFrame();
    }
    quit.store(true);
    sem_post(&bareWake);
    bare.join();
    sem_destroy(&bareWake);
    state.counters["scheduler_median_us"] = Percentile(schedulerMicroseconds, 0.5);
    state.counters["scheduler_p90_us"] = Percentile(schedulerMicroseconds, 0.9);
    state.counters["scheduler_p99_us"] = Percentile(schedulerMicroseconds, 0.99);
    state.counters["bare_median_us"] = Percentile(bareMicroseconds, 0.5);
    state.counters["bare_p90_us"] = Percentile(bareMicroseconds, 0.9);
    state.counters["bare_p99_us"] = Percentile(bareMicroseconds, 0.99);
    state.counters["frames_missed"] = missed;
    state.counters["workers"] = scheduler.GetWorkerCount();
}
// 600 frames of each: 40 s.
BENCHMARK(BM_WorkerWakeUp)->Iterations(600)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
