#include "Runtime/Threads/JobScheduler.h"

#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Semaphore.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/WaitUntil.h"
#include "Tests/Threads/LogRecorder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Spins on the clock for the given time.
void Spin(std::chrono::nanoseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
    {
    }
}

// A job that tells when it has started and then holds its worker until
// released: while it runs, that worker takes nothing else. It first works
// for a worker's share, so that it is always worth waking a worker for.
struct GateJob
{
    Semaphore started;
    Semaphore release;

    static void* Run(void* userData)
    {
        GateJob* gate = static_cast<GateJob*>(userData);
        Spin(std::chrono::nanoseconds(JobScheduler::kWorkPerWorkerNanoseconds + 20000));
        gate->started.Signal();
        gate->release.WaitForSignal();
        return reinterpret_cast<void*>(uintptr_t(7));
    }
};

// Records the order in which jobs ran and on which thread.
struct JobLog
{
    std::mutex mutex;
    std::string order;
    std::vector<pthread_t> threads;
    Semaphore finished;
};

struct LoggedJob
{
    JobLog* log;
    char name;
    uintptr_t result;

    static void* Run(void* userData)
    {
        LoggedJob* job = static_cast<LoggedJob*>(userData);
        {
            std::lock_guard<std::mutex> lock(job->log->mutex);
            job->log->order += job->name;
            job->log->threads.push_back(pthread_self());
        }
        job->log->finished.Signal();
        return reinterpret_cast<void*>(job->result);
    }
};

void* HoldUntilReleased(void* userData)
{
    const std::atomic<bool>& release = *static_cast<std::atomic<bool>*>(userData);
    while (!release.load())
        std::this_thread::yield();
    return nullptr;
}

void* Square(void* userData)
{
    const uintptr_t value = reinterpret_cast<uintptr_t>(userData);
    return reinterpret_cast<void*>(value * value);
}

void* RecordWorkerName(void* userData)
{
    char* name = static_cast<char*>(userData);
    pthread_getname_np(pthread_self(), name, 16);
    return nullptr;
}
} // namespace

// Both while the jobs are new to the scheduler and once it knows them as
// short enough to be claimed several at once: a claim of several jobs stops
// before the first job of another group of the same priority submitted
// earlier.
TEST(JobScheduler, WorkersTakeTheHighestPriorityGroupFirstThenSubmissionOrder)
{
    JobScheduler scheduler(1, 4);
    JobLog log;
    LoggedJob jobs[] = {{&log, 'a', 0}, {&log, 'c', 0}, {&log, 'x', 0}, {&log, 'd', 0}, {&log, 'b', 0}, {&log, 'y', 0}};
    for (const char* round : {"new jobs", "known short jobs"})
    {
        SCOPED_TRACE(round);
        if (log.order.size() != 0)
        {
            // Taught as short: run by this thread, with nobody waiting for
            // their signals (which then cost a thread's wake-up each).
            JobLog teaching;
            for (LoggedJob& job : jobs)
                job.log = &teaching;
            for (int frame = 0; frame < 3; ++frame)
            {
                const JobGroupID group = scheduler.BeginGroup(0);
                for (LoggedJob& job : jobs)
                    ASSERT_TRUE(scheduler.SubmitJob(group, LoggedJob::Run, &job, nullptr));
                scheduler.WaitForGroup(group);
            }
            for (LoggedJob& job : jobs)
                job.log = &log;
            ASSERT_LT(scheduler.GetEstimate(LoggedJob::Run, &jobs[1]), uint32_t(JobScheduler::kSharedJobNanoseconds));
        }
        log.order.clear();
        GateJob gate;
        const JobGroupID gateGroup = scheduler.BeginGroup(0);
        ASSERT_TRUE(scheduler.SubmitJob(gateGroup, GateJob::Run, &gate, nullptr));
        gate.started.WaitForSignal();

        // The only worker is held: everything below queues up. The jobs are
        // submitted from another thread than the one that began their
        // groups, which offers them to the workers however short they are.
        const JobGroupID low = scheduler.BeginGroup(1);
        const JobGroupID high = scheduler.BeginGroup(5);
        const JobGroupID otherHigh = scheduler.BeginGroup(5);
        const JobGroupID groups[] = {low, high, otherHigh, high, low, otherHigh};
        std::thread submitter(
            [&]
            {
                for (int i = 0; i < 6; ++i)
                    EXPECT_TRUE(scheduler.SubmitJob(groups[i], LoggedJob::Run, &jobs[i], nullptr));
            });
        submitter.join();

        gate.release.Signal();
        for (int i = 0; i < 6; ++i)
            log.finished.WaitForSignal();
        EXPECT_EQ("cxdyab", log.order);

        for (JobGroupID group : {gateGroup, low, high, otherHigh})
            scheduler.WaitForGroup(group);
    }
}

TEST(JobScheduler, WaitForGroupRunsItsOwnPendingJobsWhileWorkersAreBusy)
{
    JobScheduler scheduler(1, 4);
    GateJob gate;
    const JobGroupID gateGroup = scheduler.BeginGroup(10);
    void* gateResult = nullptr;
    ASSERT_TRUE(scheduler.SubmitJob(gateGroup, GateJob::Run, &gate, &gateResult));
    gate.started.WaitForSignal();

    const JobGroupID group = scheduler.BeginGroup(0);
    JobLog log;
    LoggedJob jobs[] = {{&log, 'a', 11}, {&log, 'b', 12}, {&log, 'c', 13}};
    void* results[3] = {};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(scheduler.SubmitJob(group, LoggedJob::Run, &jobs[i], &results[i]));
    // Returns although the only worker is held by the gate.
    scheduler.WaitForGroup(group);

    EXPECT_EQ("abc", log.order);
    for (pthread_t thread : log.threads)
        EXPECT_TRUE(pthread_equal(pthread_self(), thread));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(jobs[i].result, reinterpret_cast<uintptr_t>(results[i]));

    // The gate's job was started by the worker: waiting sleeps until it ends
    // and its result is in place on return.
    std::thread releaser([&] { gate.release.Signal(); });
    scheduler.WaitForGroup(gateGroup);
    EXPECT_EQ(7u, reinterpret_cast<uintptr_t>(gateResult));
    releaser.join();
}

TEST(JobScheduler, WorkersAreNamedAndRunOffTheCallingThread)
{
    JobScheduler scheduler(2, 4);
    EXPECT_EQ(2, scheduler.GetWorkerCount());

    GateJob gate;
    const JobGroupID group = scheduler.BeginGroup(0);
    ASSERT_TRUE(scheduler.SubmitJob(group, GateJob::Run, &gate, nullptr));
    // Only a worker can have started it: this thread is not running jobs.
    gate.started.WaitForSignal();
    char name[16] = {};
    JobLog log;
    LoggedJob probe = {&log, 'p', 0};
    ASSERT_TRUE(scheduler.SubmitJob(group, RecordWorkerName, name, nullptr));
    ASSERT_TRUE(scheduler.SubmitJob(group, LoggedJob::Run, &probe, nullptr));
    log.finished.WaitForSignal();
    gate.release.Signal();
    scheduler.WaitForGroup(group);

    EXPECT_STREQ("OrvexWorker", name);
    ASSERT_EQ(1u, log.threads.size());
    EXPECT_FALSE(pthread_equal(pthread_self(), log.threads[0]));
}

TEST(JobScheduler, WithoutWorkersJobsRunInsideSubmitJob)
{
    LogRecorder logRecorder;
    JobScheduler scheduler(0, 4);
    EXPECT_EQ(0, scheduler.GetWorkerCount());

    const JobGroupID group = scheduler.BeginGroup(0);
    JobLog log;
    LoggedJob job = {&log, 'a', 42};
    void* result = nullptr;
    ASSERT_TRUE(scheduler.SubmitJob(group, LoggedJob::Run, &job, &result));
    EXPECT_EQ("a", log.order);
    EXPECT_TRUE(pthread_equal(pthread_self(), log.threads[0]));
    EXPECT_EQ(42u, reinterpret_cast<uintptr_t>(result));
    // A null result pointer is allowed.
    EXPECT_TRUE(scheduler.SubmitJob(group, LoggedJob::Run, &job, nullptr));
    EXPECT_EQ("aa", log.order);

    // Waiting only frees the group.
    scheduler.WaitForGroup(group);
    EXPECT_EQ(group, scheduler.BeginGroup(0));
    scheduler.WaitForGroup(group);
    EXPECT_TRUE(logRecorder.GetMessages().empty());
}

TEST(JobScheduler, AFifthGroupIsRefusedAndInvalidGroupsAreRejected)
{
    LogRecorder logRecorder;
    JobScheduler scheduler(1, 4);
    for (JobGroupID expected = 0; expected < 4; ++expected)
        EXPECT_EQ(expected, scheduler.BeginGroup(0));
    EXPECT_EQ(-1, scheduler.BeginGroup(0));
    EXPECT_TRUE(logRecorder.Contains("JobScheduler: too many job groups"));

    void* result = nullptr;
    EXPECT_FALSE(scheduler.SubmitJob(-1, Square, reinterpret_cast<void*>(uintptr_t(3)), &result));
    EXPECT_FALSE(scheduler.SubmitJob(4, Square, reinterpret_cast<void*>(uintptr_t(3)), &result));
    EXPECT_EQ(nullptr, result);
    scheduler.WaitForGroup(-1);
    scheduler.WaitForGroup(4);
    const std::vector<std::string> messages = logRecorder.GetMessages();
    EXPECT_EQ(4, std::count(messages.begin(), messages.end(), std::string("Invalid job group ID")));

    // Freed groups are handed out again from the lowest index.
    scheduler.WaitForGroup(2);
    scheduler.WaitForGroup(1);
    EXPECT_EQ(1, scheduler.BeginGroup(0));
    EXPECT_EQ(2, scheduler.BeginGroup(0));
    for (JobGroupID group = 0; group < 4; ++group)
        scheduler.WaitForGroup(group);
}

TEST(JobScheduler, ManyJobsFromSeveralGroupsAllDeliverTheirResults)
{
    const int kJobsPerGroup = 500;
    JobScheduler scheduler(3, 4);
    std::vector<void*> results(4 * kJobsPerGroup, nullptr);
    JobGroupID groups[4];
    for (int g = 0; g < 4; ++g)
        groups[g] = scheduler.BeginGroup(static_cast<int16_t>(g));
    for (int i = 0; i < kJobsPerGroup; ++i)
        for (int g = 0; g < 4; ++g)
        {
            const int index = g * kJobsPerGroup + i;
            ASSERT_TRUE(
                scheduler.SubmitJob(groups[g], Square, reinterpret_cast<void*>(uintptr_t(index)), &results[index]));
        }
    for (int g = 3; g >= 0; --g)
        scheduler.WaitForGroup(groups[g]);

    for (int index = 0; index < 4 * kJobsPerGroup; ++index)
        EXPECT_EQ(uintptr_t(index) * uintptr_t(index), reinterpret_cast<uintptr_t>(results[index]));
}

// Jobs of next to nothing, enough of them to be worth workers: the workers
// claim them several at once, and every job still runs once and delivers
// its result.
TEST(JobScheduler, ShortJobsClaimedSeveralAtOnceAllDeliverTheirResults)
{
    const int kJobs = 40000;
    JobScheduler scheduler(3, 4);
    std::vector<void*> results(kJobs, nullptr);
    for (int round = 0; round < 3; ++round)
    {
        std::fill(results.begin(), results.end(), nullptr);
        const JobGroupID group = scheduler.BeginGroup(0);
        for (int i = 0; i < kJobs; ++i)
            ASSERT_TRUE(scheduler.SubmitJob(group, Square, reinterpret_cast<void*>(uintptr_t(i)), &results[i]));
        scheduler.WaitForGroup(group);
        for (int i = 0; i < kJobs; ++i)
            ASSERT_EQ(uintptr_t(i) * uintptr_t(i), reinterpret_cast<uintptr_t>(results[i])) << "round " << round;
    }
}

// Spins until poll answers true; false when the hang guard passed first.
bool SpinUntil(const std::function<bool()>& poll)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kTestHangGuardSeconds);
    while (!poll())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A job of at least a worker's share of work, however fast the machine,
// that tells when it has run.
struct Probe
{
    std::atomic<bool> ran{false};
    static void* Run(void* userData)
    {
        Spin(std::chrono::nanoseconds(JobScheduler::kWorkPerWorkerNanoseconds + 20000));
        static_cast<Probe*>(userData)->ran.store(true);
        return nullptr;
    }
};

// A frame that submits as many jobs as the frame before reuses the finished
// jobs' records: the steady frame of a player with workers allocates nothing,
// however far the workers lag behind in one frame or the other.
TEST(JobScheduler, ARepeatedGroupReusesTheJobRecordsOfTheLastOne)
{
    const int kJobs = 16;
    JobScheduler scheduler(2, 4);
    std::vector<void*> results(kJobs, nullptr);
    auto runGroup = [&]
    {
        const JobGroupID group = scheduler.BeginGroup(0);
        for (int i = 0; i < kJobs; ++i)
            ASSERT_TRUE(scheduler.SubmitJob(group, Square, reinterpret_cast<void*>(uintptr_t(i + 1)), &results[i]));
        scheduler.WaitForGroup(group);
    };
    // Every job outstanding at once: jobs that hold until all are submitted.
    std::atomic<bool> release{false};
    auto runHeldGroup = [&]
    {
        release.store(false);
        const JobGroupID group = scheduler.BeginGroup(0);
        for (int i = 0; i < kJobs; ++i)
            ASSERT_TRUE(scheduler.SubmitJob(group, HoldUntilReleased, &release, nullptr));
        release.store(true);
        scheduler.WaitForGroup(group);
    };
    // The first frame's workers keep up: each job has run before the next
    // is submitted, so one record would do for it. Each job is a worker's
    // share, so each wakes a worker.
    Probe probes[kJobs];
    const JobGroupID first = scheduler.BeginGroup(0);
    for (int i = 0; i < kJobs; ++i)
    {
        ASSERT_TRUE(scheduler.SubmitJob(first, Probe::Run, &probes[i], nullptr));
        ASSERT_TRUE(SpinUntil([&] { return probes[i].ran.load(); })) << "job " << i;
    }
    scheduler.WaitForGroup(first);
    const unsigned long before = GetThreadEngineAllocationCount();
    for (int frame = 0; frame < 10; ++frame)
    {
        runGroup();
        runHeldGroup();
    }
    EXPECT_EQ(GetThreadEngineAllocationCount(), before);
    for (int i = 0; i < kJobs; ++i)
        EXPECT_EQ(uintptr_t(i + 1) * uintptr_t(i + 1), reinterpret_cast<uintptr_t>(results[i]));
}

TEST(JobScheduler, ProcessSchedulerIsCreatedAndDestroyed)
{
    ASSERT_EQ(nullptr, GetJobScheduler());
    CreateJobScheduler();
    ASSERT_NE(nullptr, GetJobScheduler());
    EXPECT_EQ(GetProcessorCount() - 1, GetJobScheduler()->GetWorkerCount());
    EXPECT_EQ(4, GetJobScheduler()->GetGroupCount());
    DestroyJobScheduler();
    EXPECT_EQ(nullptr, GetJobScheduler());

    CreateJobScheduler(2);
    ASSERT_NE(nullptr, GetJobScheduler());
    EXPECT_EQ(2, GetJobScheduler()->GetWorkerCount());
    void* result = nullptr;
    const JobGroupID group = GetJobScheduler()->BeginGroup(0);
    ASSERT_TRUE(GetJobScheduler()->SubmitJob(group, Square, reinterpret_cast<void*>(uintptr_t(9)), &result));
    GetJobScheduler()->WaitForGroup(group);
    EXPECT_EQ(81u, reinterpret_cast<uintptr_t>(result));
    DestroyJobScheduler();
    EXPECT_EQ(nullptr, GetJobScheduler());
}

TEST(JobScheduler, ProcessSchedulerTakesItsWorkerCountFromTheProcessorCountOverride)
{
    ASSERT_EQ(nullptr, GetJobScheduler());
    // Clears the override and destroys the process scheduler however the test
    // ends.
    struct Guard
    {
        explicit Guard(int processorCount) { SetProcessorCountOverride(processorCount); }
        ~Guard()
        {
            DestroyJobScheduler();
            SetProcessorCountOverride(0);
        }
    } guard(5);

    CreateJobScheduler();
    ASSERT_NE(nullptr, GetJobScheduler());
    JobScheduler& scheduler = *GetJobScheduler();
    ASSERT_EQ(4, scheduler.GetWorkerCount());

    // All four workers run at once, whatever the machine's real core count:
    // each holds one gate job until every gate has started.
    GateJob gates[4];
    void* results[4] = {};
    const JobGroupID group = scheduler.BeginGroup(0);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(scheduler.SubmitJob(group, GateJob::Run, &gates[i], &results[i]));
    for (GateJob& gate : gates)
        gate.started.WaitForSignal();
    for (GateJob& gate : gates)
        gate.release.Signal();
    scheduler.WaitForGroup(group);
    for (void* result : results)
        EXPECT_EQ(7u, reinterpret_cast<uintptr_t>(result));
}

// A player started on two processors (taskset -c 0,1) makes one worker beside
// its main thread, and on one processor none, whatever the machine has.
TEST(JobScheduler, ProcessSchedulerMakesOneWorkerFewerThanTheProcessorsTheProcessMayRunOn)
{
    ASSERT_EQ(nullptr, GetJobScheduler());
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(allowed), &allowed));
    std::vector<int> processors;
    for (int processor = 0; processor < CPU_SETSIZE; ++processor)
        if (CPU_ISSET(processor, &allowed))
            processors.push_back(processor);
    ASSERT_FALSE(processors.empty());

    RunInFreshProcess(
        [&]
        {
            const struct
            {
                std::vector<int> processors;
                int workers;
            } cases[] = {
                {{processors.front(), processors.back()}, processors.size() >= 2 ? 1 : 0},
                {{processors.front()}, 0},
            };
            for (const auto& limit : cases)
            {
                cpu_set_t set;
                CPU_ZERO(&set);
                for (int processor : limit.processors)
                    CPU_SET(processor, &set);
                ASSERT_EQ(0, sched_setaffinity(0, sizeof(set), &set));
                CreateJobScheduler();
                ASSERT_NE(nullptr, GetJobScheduler());
                EXPECT_EQ(limit.workers, GetJobScheduler()->GetWorkerCount())
                    << "on " << limit.processors.size() << " processor(s)";
                DestroyJobScheduler();
            }
        });
}

// A job submitted while every worker sleeps, or while the last worker
// looking for one gives up and goes to sleep, is taken by a worker without
// the submitting thread waiting for the group: no wake-up is lost. The job
// is worth a worker. Each round submits a job as soon as the previous one
// has run, after a stretch of busy work that grows from round to round in
// small steps, so that the submissions meet the worker that ran the
// previous job in every phase: looking for the next one, giving up and
// going to sleep, asleep.
TEST(JobScheduler, AJobSubmittedAsWorkersFallAsleepIsStillTakenByAWorker)
{
    const int kRounds = 5000;
    const int kSteps = 600;
    JobScheduler scheduler(1, 4);
    for (int round = 0; round < kRounds; ++round)
    {
        // From none to a few tens of microseconds of busy work.
        volatile unsigned spin = 0;
        for (int i = 0; i < (round % kSteps) * 50; ++i)
            spin = spin + 1;
        Probe probe;
        const JobGroupID group = scheduler.BeginGroup(0);
        ASSERT_TRUE(scheduler.SubmitJob(group, Probe::Run, &probe, nullptr));
        // The group is waited for only once a worker has run the job.
        ASSERT_TRUE(SpinUntil([&] { return probe.ran.load(); })) << "round " << round;
        scheduler.WaitForGroup(group);
    }
}

// A job that spins for its time, or, once held, tells that it has started
// and holds its thread until released. It notes the thread that ran it.
struct TaughtJob
{
    std::chrono::nanoseconds duration{0};
    std::atomic<bool> hold{false};
    std::atomic<bool> started{false};
    Semaphore release;
    std::atomic<bool> ran{false};
    pthread_t thread{};

    static void* Run(void* userData)
    {
        TaughtJob& job = *static_cast<TaughtJob*>(userData);
        job.thread = pthread_self();
        if (job.hold.load())
        {
            job.started.store(true);
            job.release.WaitForSignal();
        }
        else
            Spin(job.duration);
        job.ran.store(true);
        return nullptr;
    }
};

// Runs the jobs in a group as often as it takes the scheduler to learn what
// they take, then leaves the workers time to fall asleep.
void Teach(JobScheduler& scheduler, std::vector<TaughtJob>& jobs)
{
    for (uint32_t round = 0; round < 3; ++round)
    {
        const JobGroupID group = scheduler.BeginGroup(0);
        for (TaughtJob& job : jobs)
            ASSERT_TRUE(scheduler.SubmitJob(group, TaughtJob::Run, &job, nullptr));
        scheduler.WaitForGroup(group);
    }
    for (TaughtJob& job : jobs)
        job.ran.store(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// A group whose estimated work is worth three workers wakes three sleeping
// workers as it is filled, each of which takes a job of it before anyone
// waits for the group.
TEST(JobScheduler, AGroupWakesTheWorkersItsEstimatedWorkIsWorth)
{
    JobScheduler scheduler(4, 4);
    std::vector<TaughtJob> jobs(3);
    for (TaughtJob& job : jobs)
        job.duration = std::chrono::nanoseconds(JobScheduler::kWorkPerWorkerNanoseconds + 50000);
    Teach(scheduler, jobs);

    for (TaughtJob& job : jobs)
        job.hold.store(true);
    const JobGroupID group = scheduler.BeginGroup(0);
    for (TaughtJob& job : jobs)
        ASSERT_TRUE(scheduler.SubmitJob(group, TaughtJob::Run, &job, nullptr));
    // Each held job holds the worker that took it: three workers took one.
    const bool allStarted = SpinUntil(
        [&] { return std::all_of(jobs.begin(), jobs.end(), [](const TaughtJob& job) { return job.started.load(); }); });
    for (TaughtJob& job : jobs)
        job.release.Signal();
    scheduler.WaitForGroup(group);
    EXPECT_TRUE(allStarted);
    for (const TaughtJob& job : jobs)
        EXPECT_FALSE(pthread_equal(pthread_self(), job.thread));
}

// No worker is woken for work worth less than a worker's share; a worker
// running a job counts as the help that job's work is worth. Each case
// submits work that wakes nobody, leaves it for a while, and finds it run
// by the waiting thread.
TEST(JobScheduler, WorkWorthLessThanAnotherWorkerIsLeftToTheWaitingThread)
{
    struct Case
    {
        const char* name;
        // Whether a worker is kept busy by a held job of another group.
        bool workerBusy;
        int jobs;
    };
    // Four jobs that do next to nothing are worth no worker; beside a held
    // job (of a function not seen yet, estimated at a worker's share), a
    // busy worker is all that their work is worth. (The jobs are as short as
    // can be, so that a preemption while one is timed is unlikely to make it
    // look long.)
    const Case cases[] = {{"all asleep", false, 4}, {"one busy", true, 4}};
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        JobScheduler scheduler(2, 4);
        std::vector<TaughtJob> jobs(testCase.jobs);
        Teach(scheduler, jobs);

        GateJob busy;
        const JobGroupID busyGroup = testCase.workerBusy ? scheduler.BeginGroup(0) : -1;
        if (testCase.workerBusy)
        {
            ASSERT_TRUE(scheduler.SubmitJob(busyGroup, GateJob::Run, &busy, nullptr));
            busy.started.WaitForSignal();
        }
        const JobGroupID group = scheduler.BeginGroup(0);
        for (TaughtJob& job : jobs)
            ASSERT_TRUE(scheduler.SubmitJob(group, TaughtJob::Run, &job, nullptr));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (const TaughtJob& job : jobs)
            EXPECT_FALSE(job.ran.load());
        scheduler.WaitForGroup(group);
        for (const TaughtJob& job : jobs)
            EXPECT_TRUE(pthread_equal(pthread_self(), job.thread));
        if (testCase.workerBusy)
        {
            busy.release.Signal();
            scheduler.WaitForGroup(busyGroup);
        }
    }
}

// A job that spins for the time it is set to (none at 0) and notes whether a
// worker ran it.
struct CostJob
{
    std::atomic<int64_t> nanoseconds{0};
    std::atomic<bool> onWorker{false};
    pthread_t waiter = pthread_self();

    static void* Run(void* userData)
    {
        CostJob& job = *static_cast<CostJob*>(userData);
        Spin(std::chrono::nanoseconds(job.nanoseconds.load()));
        job.onWorker.store(!pthread_equal(pthread_self(), job.waiter));
        return nullptr;
    }
};

// What one frame of a group of the jobs did.
struct CostFrame
{
    uint64_t wakeUps = 0;
    int onWorkers = 0;
};

// A frame: the jobs set to their cost, one group of them, waited for. The
// frame starts after a sleep in which the workers that were awake fall
// asleep, as they do between a game's frames.
CostFrame RunCostFrame(JobScheduler& scheduler, std::vector<CostJob>& jobs, const std::vector<int64_t>& nanoseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    CostFrame frame;
    const uint64_t wakeUps = scheduler.GetWakeUpCount();
    const JobGroupID group = scheduler.BeginGroup(0);
    for (std::size_t i = 0; i < jobs.size(); ++i)
    {
        jobs[i].nanoseconds.store(nanoseconds[i % nanoseconds.size()]);
        jobs[i].onWorker.store(false);
        EXPECT_TRUE(scheduler.SubmitJob(group, CostJob::Run, &jobs[i], nullptr));
    }
    scheduler.WaitForGroup(group);
    frame.wakeUps = scheduler.GetWakeUpCount() - wakeUps;
    for (const CostJob& job : jobs)
        frame.onWorkers += job.onWorker.load() ? 1 : 0;
    return frame;
}

constexpr int64_t kHeavyJob = 10000000;

// Eight jobs that did next to nothing become worth a worker each (a burst
// of particles). In the frame of the jump, and the one after, the first job
// the waiting thread runs takes far past its estimate, and the rest of the
// group is handed to workers; from the frame after those the estimates have
// followed, and workers are woken as the group is submitted, before anyone
// waits for it.
TEST(JobScheduler, ACostThatRisesIsHelpedFromTheFrameItRises)
{
    JobScheduler scheduler(4, 4);
    std::vector<CostJob> jobs(8);
    for (int frame = 0; frame < 3; ++frame)
        RunCostFrame(scheduler, jobs, {0});

    // On a loaded machine a woken worker may wait for a processor while the
    // waiting thread runs the rest: the two frames together are helped.
    int onWorkers = 0;
    for (int frame = 0; frame < 2; ++frame)
        onWorkers += RunCostFrame(scheduler, jobs, {kHeavyJob}).onWorkers;
    EXPECT_GT(onWorkers, 0);

    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const JobGroupID group = scheduler.BeginGroup(0);
    for (CostJob& job : jobs)
    {
        job.onWorker.store(false);
        ASSERT_TRUE(scheduler.SubmitJob(group, CostJob::Run, &job, nullptr));
    }
    const bool helped = SpinUntil(
        [&] { return std::any_of(jobs.begin(), jobs.end(), [](const CostJob& job) { return job.onWorker.load(); }); });
    scheduler.WaitForGroup(group);
    EXPECT_TRUE(helped);
}

// Eight jobs worth a worker each become next to nothing: the frame after
// the drop still wakes workers for them, and from then on no frame does (a
// run far below the estimate replaces it). One frame of the rest may wake
// workers for a run a preemption made look long.
TEST(JobScheduler, ACostThatFallsStopsWakingWorkersWithinAFewFrames)
{
    JobScheduler scheduler(4, 4);
    std::vector<CostJob> jobs(8);
    for (int frame = 0; frame < 3; ++frame)
        RunCostFrame(scheduler, jobs, {kHeavyJob / 10});
    int framesWaking = 0;
    for (int frame = 0; frame < 10; ++frame)
    {
        const CostFrame after = RunCostFrame(scheduler, jobs, {0});
        if (frame >= 2 && after.wakeUps > 0)
            ++framesWaking;
    }
    EXPECT_LE(framesWaking, 1);
}

// Jobs that take turns, next to nothing one frame and a worker's share
// several times over the next, after frames in which they did nothing: every
// heavy frame is helped, though each comes after a light frame's estimates.
TEST(JobScheduler, ACostThatAlternatesFrameByFrameHelpsEveryHeavyFrame)
{
    JobScheduler scheduler(4, 4);
    std::vector<CostJob> jobs(8);
    for (int frame = 0; frame < 3; ++frame)
        RunCostFrame(scheduler, jobs, {0});
    int heavyOnWorkers = 0;
    const int kHeavyFrames = 6;
    for (int frame = 0; frame < 2 * kHeavyFrames; ++frame)
    {
        const bool heavy = frame % 2 == 0;
        const CostFrame result = RunCostFrame(scheduler, jobs, {heavy ? kHeavyJob / 2 : 0});
        if (heavy)
            heavyOnWorkers += result.onWorkers;
    }
    EXPECT_GE(heavyOnWorkers, kHeavyFrames * 8 / 4);
}

// Two jobs, one worth several workers: a frame wakes no more workers than
// there are jobs for them to take.
TEST(JobScheduler, TwoJobsWakeNoMoreThanTwoWorkers)
{
    JobScheduler scheduler(7, 4);
    std::vector<CostJob> jobs(2);
    for (int frame = 0; frame < 6; ++frame)
    {
        const CostFrame result = RunCostFrame(scheduler, jobs, {kHeavyJob / 2, 0});
        EXPECT_LE(result.wakeUps, 2u) << "frame " << frame;
    }
}

// A frame of a thousand distinct jobs that do next to nothing, twice what
// the estimates once had room for: once seen, no job is estimated as one not
// seen yet (a worker's share each, which would wake workers every frame).
// The table's own test checks that each keeps its own estimate.
TEST(JobScheduler, AThousandDistinctSmallJobsKeepTheirEstimatesOnceSeen)
{
    JobScheduler scheduler(4, 4);
    std::vector<CostJob> jobs(1024);
    for (int frame = 0; frame < 4; ++frame)
    {
        RunCostFrame(scheduler, jobs, {0});
        if (frame == 0)
            continue;
        int unknown = 0;
        for (const CostJob& job : jobs)
            unknown += scheduler.GetEstimate(CostJob::Run, &job) == JobScheduler::kWorkPerWorkerNanoseconds ? 1 : 0;
        EXPECT_EQ(0, unknown) << "frame " << frame;
    }
}

// A job's estimate follows the identity its submitter names, not the user
// data, when one is named: records at one address on the submitter's stack
// for different work keep estimates of their own.
TEST(JobScheduler, JobsOfOneUserDataWithTheirOwnCostIdentitiesKeepTheirOwnEstimates)
{
    JobScheduler scheduler(2, 4);
    CostJob job;
    const int identities[2] = {};
    for (int frame = 0; frame < 3; ++frame)
        for (int which = 0; which < 2; ++which)
        {
            job.nanoseconds.store(which == 0 ? kHeavyJob / 10 : 0);
            const JobGroupID group = scheduler.BeginGroup(0);
            ASSERT_TRUE(scheduler.SubmitJob(group, CostJob::Run, &job, nullptr, nullptr, &identities[which]));
            scheduler.WaitForGroup(group);
        }
    EXPECT_GE(scheduler.GetEstimate(CostJob::Run, &identities[0]), uint32_t(kHeavyJob / 10));
    EXPECT_LT(scheduler.GetEstimate(CostJob::Run, &identities[1]), uint32_t(kHeavyJob / 20));
}

// The processors each OrvexWorker thread of the process may run on.
std::vector<cpu_set_t> WorkerMasks()
{
    std::vector<cpu_set_t> masks;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return masks;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream commFile(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string comm;
        std::getline(commFile, comm);
        cpu_set_t mask;
        CPU_ZERO(&mask);
        if (comm == "OrvexWorker" && sched_getaffinity(pid_t(std::stol(entry->d_name)), sizeof(mask), &mask) == 0)
            masks.push_back(mask);
    }
    closedir(tasks);
    return masks;
}

// Sets every thread of the process to the processors, as `taskset -a -p`
// does.
void SetEveryThreadsMask(const cpu_set_t& mask)
{
    DIR* tasks = opendir("/proc/self/task");
    ASSERT_NE(nullptr, tasks);
    while (dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.')
            sched_setaffinity(pid_t(std::stol(entry->d_name)), sizeof(mask), &mask);
    closedir(tasks);
}

// A group whose jobs wake every worker, each job worth a worker's share.
void RunWorkerFrame(JobScheduler& scheduler)
{
    std::vector<Probe> probes(size_t(scheduler.GetWorkerCount()) + 1);
    const JobGroupID group = scheduler.BeginGroup(0);
    for (Probe& probe : probes)
        ASSERT_TRUE(scheduler.SubmitJob(group, Probe::Run, &probe, nullptr));
    scheduler.WaitForGroup(group);
}

// The workers' processors are their own: a main thread that pins itself to
// one processor after the workers started (as a game does for a steady
// timer, or `taskset -p` without -a) takes no worker with it, and every
// worker keeps off that processor. A mask set on every thread from outside
// (`taskset -a -p`) is followed; one that would leave a worker no processor
// but the main thread's is left as it is, and the jobs still run.
TEST(JobScheduler, WorkersKeepTheirOwnProcessorsAndKeepOffAPinnedMainThreadsOne)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(allowed), &allowed));
    if (CPU_COUNT(&allowed) < 3)
        GTEST_SKIP() << "needs three processors";
    RunInFreshProcess(
        [&]
        {
            CreateJobScheduler();
            JobScheduler& scheduler = *GetJobScheduler();
            ASSERT_GE(scheduler.GetWorkerCount(), 2);
            RunWorkerFrame(scheduler);

            const int pinned = sched_getcpu();
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(pinned, &one);
            ASSERT_EQ(0, pthread_setaffinity_np(pthread_self(), sizeof(one), &one));
            auto everyWorker = [](const std::function<bool(const cpu_set_t&)>& holds)
            {
                const std::vector<cpu_set_t> masks = WorkerMasks();
                return !masks.empty() && std::all_of(masks.begin(), masks.end(), holds);
            };
            // Each worker keeps off the main thread's processor from its
            // next sleep on, within the processors it had.
            const bool offPinned = SpinUntil(
                [&]
                {
                    RunWorkerFrame(scheduler);
                    return everyWorker(
                        [&](const cpu_set_t& mask)
                        {
                            cpu_set_t outside;
                            CPU_XOR(&outside, &mask, &allowed);
                            return !CPU_ISSET(pinned, &mask) && CPU_COUNT(&mask) == CPU_COUNT(&allowed) - 1 &&
                                   CPU_COUNT(&outside) == 1;
                        });
                });
            EXPECT_TRUE(offPinned);

            // The process's threads all moved to two other processors.
            cpu_set_t two;
            CPU_ZERO(&two);
            for (int processor = 0, set = 0; processor < CPU_SETSIZE && set < 2; ++processor)
                if (CPU_ISSET(processor, &allowed) && processor != pinned)
                {
                    CPU_SET(processor, &two);
                    ++set;
                }
            SetEveryThreadsMask(two);
            const bool followed = SpinUntil(
                [&]
                {
                    RunWorkerFrame(scheduler);
                    const int main = sched_getcpu();
                    return everyWorker(
                        [&](const cpu_set_t& mask)
                        {
                            cpu_set_t within;
                            CPU_AND(&within, &mask, &two);
                            return CPU_EQUAL(&within, &mask) && CPU_COUNT(&mask) == 1 && !CPU_ISSET(main, &mask);
                        });
                });
            EXPECT_TRUE(followed);

            // Every thread on the one processor: the workers keep it.
            SetEveryThreadsMask(one);
            for (int frame = 0; frame < 3; ++frame)
                RunWorkerFrame(scheduler);
            EXPECT_TRUE(everyWorker([&](const cpu_set_t& mask) { return CPU_EQUAL(&mask, &one); }));
            DestroyJobScheduler();
        });
}

// A job worth a worker that notes the processor it started on and whether
// that processor was among its thread's allowed ones.
struct WhereJob
{
    std::atomic<int> processor{-1};
    cpu_set_t mask;

    static void* Run(void* userData)
    {
        WhereJob& job = *static_cast<WhereJob*>(userData);
        CPU_ZERO(&job.mask);
        sched_getaffinity(0, sizeof(job.mask), &job.mask);
        job.processor.store(sched_getcpu());
        Spin(std::chrono::nanoseconds(JobScheduler::kWorkPerWorkerNanoseconds + 20000));
        return nullptr;
    }
};

// The submitting thread moves to another processor between frames, as a
// main thread that sleeps between them may: a worker that fell asleep off
// its old processor, and is woken from its new one, still starts its job
// off the new one, though the system tends to wake a thread on its waker's
// processor (where it would wait for the submitting thread, busy until the
// job starts).
TEST(JobScheduler, AWorkerWokenFromAnotherProcessorThanItSleptOffStartsOffIt)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(allowed), &allowed));
    if (CPU_COUNT(&allowed) < 3)
        GTEST_SKIP() << "needs three processors";
    RunInFreshProcess(
        [&]
        {
            std::vector<int> processors;
            for (int processor = 0; processor < CPU_SETSIZE && processors.size() < 2; ++processor)
                if (CPU_ISSET(processor, &allowed))
                    processors.push_back(processor);
            CreateJobScheduler();
            JobScheduler& scheduler = *GetJobScheduler();
            // On a loaded machine a worker may still be looking from the frame
            // before, and take the job without being woken: most frames, not
            // every one, are counted.
            const int kFrames = 12;
            int offTheSubmitter = 0;
            for (int frame = 0; frame < kFrames; ++frame)
            {
                const int submitter = processors[frame % 2];
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(submitter, &one);
                ASSERT_EQ(0, pthread_setaffinity_np(pthread_self(), sizeof(one), &one));
                // Every worker asleep, off the processor of the frame before.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                WhereJob job;
                const JobGroupID group = scheduler.BeginGroup(0);
                ASSERT_TRUE(scheduler.SubmitJob(group, WhereJob::Run, &job, nullptr));
                const bool started = SpinUntil([&] { return job.processor.load() >= 0; });
                scheduler.WaitForGroup(group);
                ASSERT_TRUE(started) << "frame " << frame;
                if (frame > 0 && job.processor.load() != submitter && !CPU_ISSET(submitter, &job.mask))
                    ++offTheSubmitter;
            }
            EXPECT_GE(offTheSubmitter, (kFrames - 1) * 3 / 4);
            DestroyJobScheduler();
        });
}
