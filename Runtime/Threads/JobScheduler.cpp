#include "Runtime/Threads/JobScheduler.h"

#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "Runtime/Threads/AtomicCount.h"
#include "Runtime/Threads/CpuRelax.h"
#include "Runtime/Threads/LightweightSemaphore.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <new>
#include <sched.h>
#include <utility>
#include <sys/prctl.h>

namespace
{
const int kJobGroupCount = 4;

// Orders the submissions and the groups' beginnings and ends. Taking and
// finishing jobs does not take it.
Mutex gJobMutex;

// How long a worker without a job looks for one before it sleeps: long enough
// to take the next job of a burst (a group being filled, the next group of a
// frame run back to back), short enough that the workers woken for a frame's
// group cost little once it is done: at a game's pace every look that finds
// nothing is paid once a frame by every worker that ran a job.
const int64_t kSearchNanoseconds = 30000;
// How long a thread waiting for the jobs of its group that workers run looks
// for their end before it sleeps: a sleep and a wake-up cost more than most
// jobs.
const int kWaitSpinMicroseconds = 100;
// JobScheduler::kWakeUpWorthNanoseconds (100 µs): on the machine measured,
// waking a sleeping worker costs the waking thread 10 to 30 µs and the process
// about 40 µs of processor time, and a worker woken on another processor starts
// 75 to 150 µs later: waiting jobs that take less are done sooner by the
// threads already running.

// Up to this many sleeping workers wake themselves shortly before a burst of
// jobs is due, when the bursts come in a steady rhythm (a game's frames): a
// worker woken by the burst's first submission arrives late for a short
// burst, after the waiting thread has run most of it. Each one costs a
// wake-up and a short look per burst.
const int kPrewakeWorkers = 2;
// How long before the burst is due such a worker is to be awake, beyond the
// lateness of its timed wake-up, and how long it looks for the burst's jobs
// after it is due.
const int64_t kPrewakeMarginNanoseconds = 30000;
const int64_t kPrewakeWindowNanoseconds = 100000;
// What a timed wake-up comes late by, before it is learnt.
const int64_t kInitialWakeLatenessNanoseconds = 120000;

JobScheduler* gJobScheduler = nullptr;

int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// While a worker sleeps until shortly before a burst, it stays off the
// processor the submitting thread ran on: woken there, it would wait for that
// thread or take the processor from it, when the burst begins.
class AvoidProcessor
{
public:
    explicit AvoidProcessor(int processor)
    {
        if (processor < 0 || processor >= CPU_SETSIZE || sched_getcpu() != processor)
            return;
        if (sched_getaffinity(0, sizeof(m_Allowed), &m_Allowed) != 0 || !CPU_ISSET(processor, &m_Allowed))
            return;
        cpu_set_t narrowed = m_Allowed;
        CPU_CLR(processor, &narrowed);
        m_Narrowed = CPU_COUNT(&narrowed) > 0 && sched_setaffinity(0, sizeof(narrowed), &narrowed) == 0;
    }
    ~AvoidProcessor()
    {
        if (m_Narrowed)
            sched_setaffinity(0, sizeof(m_Allowed), &m_Allowed);
    }
    AvoidProcessor(const AvoidProcessor&) = delete;
    AvoidProcessor& operator=(const AvoidProcessor&) = delete;

private:
    cpu_set_t m_Allowed;
    bool m_Narrowed = false;
};

// The job mutex is held for a few steps at a time. A thread that finds it
// taken tries again for a moment before it blocks: blocking costs both sides a
// system call and the blocked thread a wake-up.
void LockJobMutex()
{
    const int kTries = 200;
    for (int i = 0; i < kTries; ++i)
    {
        if (gJobMutex.TryLock())
            return;
        CpuRelax();
    }
    gJobMutex.Lock();
}

class JobMutexLock
{
public:
    JobMutexLock() { LockJobMutex(); }
    ~JobMutexLock() { gJobMutex.Unlock(); }
    JobMutexLock(const JobMutexLock&) = delete;
    JobMutexLock& operator=(const JobMutexLock&) = delete;
};

// A group's state word: the jobs submitted in the high half, the jobs claimed
// (started, by a worker or the waiting thread) in the low half. The group's
// pending jobs are the slots [claimed, submitted), its jobs being run those
// claimed and not yet finished.
constexpr uint64_t kOneSubmitted = uint64_t(1) << 32;
inline uint32_t Claimed(uint64_t state)
{
    return static_cast<uint32_t>(state);
}
inline uint32_t Submitted(uint64_t state)
{
    return static_cast<uint32_t>(state >> 32);
}

// A group's job slots are kept in segments that never move: the first holds
// 64 jobs, each further one as many as all before it, so that 27 cover every
// index of the state word.
constexpr int kFirstSegmentShift = 6;
constexpr int kSegmentCount = 33 - kFirstSegmentShift;
inline int SegmentOf(uint32_t index)
{
    return index < (1u << kFirstSegmentShift) ? 0 : std::bit_width(index) - kFirstSegmentShift;
}
inline uint32_t SegmentStart(int segment)
{
    return segment == 0 ? 0 : (1u << kFirstSegmentShift) << (segment - 1);
}
inline uint32_t SegmentSize(int segment)
{
    return segment == 0 ? 1u << kFirstSegmentShift : SegmentStart(segment);
}
} // namespace

// What the jobs of each job function took lately, learnt from a sample of
// the jobs run (by any thread): the estimate of a job of that function when
// it is submitted. A function not seen yet is estimated at a wake-up's worth, so
// that its first jobs are run as if waking a worker paid.
struct JobScheduler::JobCosts
{
    static constexpr int kEntries = 32;
    static constexpr uint32_t kUnknownNanoseconds = uint32_t(JobScheduler::kWakeUpWorthNanoseconds);

    struct Entry
    {
        std::atomic<JobFunction> function{nullptr};
        // Moves an eighth of the way to each new run time.
        std::atomic<uint32_t> nanoseconds{0};
    };
    Entry entries[kEntries];

    // The entry of the function, made when makeEntry; null when it has none
    // (or every entry is taken by other functions).
    Entry* Find(JobFunction function, bool makeEntry)
    {
        const uintptr_t hash = (reinterpret_cast<uintptr_t>(function) >> 4) * 0x9E3779B97F4A7C15ull;
        for (int probe = 0; probe < kEntries; ++probe)
        {
            Entry& entry = entries[(hash + probe) % kEntries];
            JobFunction seen = entry.function.load(std::memory_order_acquire);
            if (seen == function)
                return &entry;
            if (seen != nullptr)
                continue;
            if (!makeEntry)
                return nullptr;
            if (entry.function.compare_exchange_strong(seen, function, std::memory_order_acq_rel) || seen == function)
                return &entry;
        }
        return nullptr;
    }

    uint32_t Estimate(JobFunction function)
    {
        const Entry* entry = Find(function, false);
        const uint32_t nanoseconds = entry != nullptr ? entry->nanoseconds.load(std::memory_order_relaxed) : 0;
        return nanoseconds != 0 ? nanoseconds : kUnknownNanoseconds;
    }

    void Record(JobFunction function, uint64_t nanoseconds)
    {
        Entry* entry = Find(function, true);
        if (entry == nullptr)
            return;
        const uint64_t ran = std::clamp<uint64_t>(nanoseconds, 1, UINT32_MAX / 2);
        const uint64_t before = entry->nanoseconds.load(std::memory_order_relaxed);
        const uint64_t after = before == 0 ? ran : before - before / 8 + ran / 8;
        // Two threads recording at once may lose one of the two runs: an
        // estimate needs no more.
        entry->nanoseconds.store(static_cast<uint32_t>(std::max<uint64_t>(after, 1)), std::memory_order_relaxed);
    }
};

struct JobScheduler::JobInfo
{
    JobFunction function = nullptr;
    void* userData = nullptr;
    void** result = nullptr;
    void* extra = nullptr;
    // Whether the job's run time is measured for the estimate of its
    // function: every job of a function not estimated yet, and one in eight
    // after that. An estimate needs no more, and reading the clock twice
    // and writing the estimate costs a short job more than its hand-over.
    bool timed = false;
    // Read by a worker that compares the groups' next jobs before it claims
    // one, possibly while a later use of the group writes the slot anew.
    std::atomic<uint32_t> sequence{0};
};

struct JobScheduler::JobGroup
{
    JobGroup() = default;
    JobGroup(const JobGroup&) = delete;
    JobGroup& operator=(const JobGroup&) = delete;
    ~JobGroup()
    {
        for (std::atomic<JobInfo*>& segment : segments)
            delete[] segment.load();
    }

    // The slot of a job submitted to the group.
    JobInfo& Slot(uint32_t index) const
    {
        const int segment = SegmentOf(index);
        return segments[segment].load(std::memory_order_acquire)[index - SegmentStart(segment)];
    }

    // Under the job mutex: the slot for the next submission, its segment made
    // when it is the first of it; null when it cannot be made. Segments are
    // kept from one use of the group to the next, so that a frame that
    // submits as many jobs as the frame before makes nothing.
    JobInfo* SlotForSubmission(uint32_t index)
    {
        if (index == UINT32_MAX)
            return nullptr;
        const int segment = SegmentOf(index);
        if (segments[segment].load(std::memory_order_relaxed) == nullptr)
        {
            JobInfo* made = new (std::nothrow) JobInfo[SegmentSize(segment)];
            if (made == nullptr)
                return nullptr;
            segments[segment].store(made, std::memory_order_release);
        }
        return &Slot(index);
    }

    // Read at every look for a job, written when the group is begun or
    // grows: apart from the counts below, which every claim or end of a job
    // writes.
    std::atomic<JobInfo*> segments[kSegmentCount] = {};
    std::atomic<int16_t> priority{0};
    // The estimated run time of each of the group's jobs: the largest
    // estimate of the functions submitted to it since it was begun.
    std::atomic<uint32_t> jobNanoseconds{0};
    // Under the job mutex.
    bool free = true;
    // Submitted and claimed jobs (above). Submissions add to it under the job
    // mutex; claims are compare-and-swaps from any thread.
    alignas(64) std::atomic<uint64_t> state{0};
    // Jobs finished since the group was begun.
    alignas(64) std::atomic<uint32_t> finished{0};
    // Signalled when a job finishes that brings the finished jobs up to the
    // submitted ones; the waiting thread sleeps on it for the jobs workers run.
    alignas(64) LightweightSemaphore done{kWaitSpinMicroseconds};
};

JobScheduler::JobScheduler(int workerCount, int groupCount, int processorBase)
    : m_Groups(new JobGroup[std::max(groupCount, 0)]), m_Costs(new JobCosts), m_GroupCount(std::max(groupCount, 0)),
      m_WorkerCount(std::max(workerCount, 0)), m_WakeLateness(kInitialWakeLatenessNanoseconds)
{
    if (m_WorkerCount == 0)
        return;
    m_Workers.reset(new Thread[m_WorkerCount]);
    for (int i = 0; i < m_WorkerCount; ++i)
    {
        m_Workers[i].SetName("OrvexWorker");
        m_Workers[i].Run(WorkLoop, this, 0, processorBase < 0 ? -1 : processorBase + i);
    }
}

JobScheduler::~JobScheduler()
{
    if (m_WorkerCount == 0)
        return;
    // A worker reads m_Quit (seq_cst) while it looks for a job and after
    // every wake-up: this store comes before the posts below in this thread,
    // and a post happens before the wait it ends, so a sleeping worker woken
    // by one reads true. There is a post for every worker, so every sleeper
    // gets one.
    m_Quit.store(true);
    for (int i = 0; i < m_WorkerCount; ++i)
        m_WorkerWake.Signal();
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].WaitForExit(true);
    m_Workers.reset();
}

JobGroupID JobScheduler::BeginGroup(int16_t priority)
{
    JobMutexLock lock;
    for (int i = 0; i < m_GroupCount; ++i)
    {
        JobGroup& group = m_Groups[i];
        if (!group.free)
            continue;
        group.priority.store(priority, std::memory_order_relaxed);
        group.free = false;
        m_SubmitterProcessor.store(sched_getcpu(), std::memory_order_relaxed);
        return i;
    }
    ErrorString("JobScheduler: too many job groups");
    return -1;
}

bool JobScheduler::SubmitJob(JobGroupID groupID, JobFunction function, void* userData, void** result, void* extra)
{
    if (m_WorkerCount == 0)
    {
        void* value = function(userData);
        if (result != nullptr)
            *result = value;
        return true;
    }

    // Compared unsigned so that -1 is caught as well.
    if (static_cast<unsigned>(groupID) >= static_cast<unsigned>(m_GroupCount))
    {
        ErrorString("Invalid job group ID");
        return false;
    }

    JobGroup& group = m_Groups[groupID];
    {
        JobMutexLock lock;
        // Only submissions, under this mutex, change the submitted count.
        JobInfo* job = group.SlotForSubmission(Submitted(group.state.load(std::memory_order_relaxed)));
        if (job == nullptr)
            return false;
        job->function = function;
        job->userData = userData;
        job->result = result;
        job->extra = extra;
        const uint32_t estimate = m_Costs->Estimate(function);
        job->timed = estimate == JobCosts::kUnknownNanoseconds || m_NextJobSequence % 8 == 0;
        job->sequence.store(m_NextJobSequence++, std::memory_order_relaxed);
        if (estimate > group.jobNanoseconds.load(std::memory_order_relaxed))
            group.jobNanoseconds.store(estimate, std::memory_order_relaxed);
        // Publishes the slot to whoever claims it (sequentially consistent:
        // it also comes before the look at m_Searching below, which a worker
        // about to sleep pairs with).
        group.state.fetch_add(kOneSubmitted);
    }
    if (m_Searching.load() == 0 && IsWorthAWakeUp())
        WakeWorker();
    return true;
}

void JobScheduler::WaitForGroup(JobGroupID groupID)
{
    if (static_cast<unsigned>(groupID) >= static_cast<unsigned>(m_GroupCount))
    {
        ErrorString("Invalid job group ID");
        return;
    }

    JobGroup& group = m_Groups[groupID];
    if (m_WorkerCount > 0)
    {
        // Run every job of the group no worker has taken yet, in submission
        // order, instead of waiting for a worker to wake for it; wake one
        // meanwhile when what is left has turned out to be worth it.
        uint64_t state = group.state.load(std::memory_order_acquire);
        while (Claimed(state) < Submitted(state))
        {
            if (m_Searching.load(std::memory_order_relaxed) == 0 && IsWorthAWakeUp())
                WakeWorker();
            if (group.state.compare_exchange_weak(state, state + 1, std::memory_order_acquire))
            {
                ExecuteJob(group, group.Slot(Claimed(state)));
                state = group.state.load(std::memory_order_acquire);
            }
        }
        // Sleep only for the jobs workers have started. The finished count
        // is read with acquire: the results those jobs stored are visible on
        // return.
        const uint32_t submitted = Submitted(state);
        while (group.finished.load(std::memory_order_acquire) != submitted)
            group.done.WaitForSignal();
        // The signals of jobs that finished while this thread did not wait
        // are not carried into the group's next use.
        while (group.done.TryWaitForSignal())
        {
        }
    }
    JobMutexLock lock;
    group.state.store(0, std::memory_order_relaxed);
    group.finished.store(0, std::memory_order_relaxed);
    group.jobNanoseconds.store(0, std::memory_order_relaxed);
    group.free = true;
}

JobScheduler::JobInfo* JobScheduler::FetchNextJob(JobGroup*& chosen)
{
    for (;;)
    {
        JobGroup* best = nullptr;
        uint64_t bestState = 0;
        int16_t bestPriority = 0;
        for (int i = 0; i < m_GroupCount; ++i)
        {
            JobGroup& group = m_Groups[i];
            const uint64_t state = group.state.load(std::memory_order_acquire);
            if (Claimed(state) >= Submitted(state))
                continue;
            const int16_t priority = group.priority.load(std::memory_order_relaxed);
            bool better = best == nullptr || priority > bestPriority;
            if (!better && priority == bestPriority)
            {
                // The jobs' slots are read only to order groups of equal
                // priority: the slot of a job just submitted is still in the
                // submitting thread's cache. The sequence counter may wrap:
                // compare by signed difference.
                const uint32_t sequence = group.Slot(Claimed(state)).sequence.load(std::memory_order_relaxed);
                const uint32_t bestSequence = best->Slot(Claimed(bestState)).sequence.load(std::memory_order_relaxed);
                better = static_cast<int32_t>(sequence - bestSequence) < 0;
            }
            if (better)
            {
                best = &group;
                bestState = state;
                bestPriority = priority;
            }
        }
        if (best == nullptr)
            return nullptr;
        // Fails when another thread claimed or submitted in between: look
        // again. A claim that succeeds on a state read from an earlier use of
        // the group is still a claim of a job submitted in this one, below
        // its submitted count.
        if (best->state.compare_exchange_strong(bestState, bestState + 1, std::memory_order_acquire))
        {
            chosen = best;
            return &best->Slot(Claimed(bestState));
        }
    }
}

bool JobScheduler::IsWorthAWakeUp() const
{
    uint64_t nanoseconds = 0;
    for (int i = 0; i < m_GroupCount; ++i)
    {
        const JobGroup& group = m_Groups[i];
        const uint64_t state = group.state.load();
        if (Claimed(state) < Submitted(state))
            nanoseconds +=
                uint64_t(Submitted(state) - Claimed(state)) * group.jobNanoseconds.load(std::memory_order_relaxed);
        if (nanoseconds >= kWakeUpWorthNanoseconds)
            return true;
    }
    return false;
}

bool JobScheduler::HasUnclaimedJobs() const
{
    for (int i = 0; i < m_GroupCount; ++i)
    {
        const uint64_t state = m_Groups[i].state.load();
        if (Claimed(state) < Submitted(state))
            return true;
    }
    return false;
}

void JobScheduler::ExecuteJob(JobGroup& group, JobInfo& job)
{
    void* value = nullptr;
    if (job.timed)
    {
        const int64_t start = SteadyNanoseconds();
        value = job.function(job.userData);
        m_Costs->Record(job.function, uint64_t(SteadyNanoseconds() - start));
    }
    else
        value = job.function(job.userData);
    if (job.result != nullptr)
    {
        // The result is visible before the job counts as finished: the
        // increment below is a release, and the waiting thread reads the
        // finished count with acquire before it returns.
        *job.result = value;
    }
    const uint32_t finished = group.finished.fetch_add(1, std::memory_order_acq_rel) + 1;
    // No submission comes once the group is waited for, so the job that
    // finishes last sees the finished count reach the submitted one.
    if (finished == Submitted(group.state.load(std::memory_order_acquire)))
        group.done.Signal();
}

JobScheduler::JobInfo* JobScheduler::SearchForJob(JobGroup*& group, int64_t deadline)
{
    // The clock is read every few rounds only: a read costs more than a look.
    const int kRoundsPerClockRead = 16;
    for (;;)
    {
        for (int round = 0; round < kRoundsPerClockRead; ++round)
        {
            if (m_Quit.load(std::memory_order_relaxed))
                return nullptr;
            if (JobInfo* job = FetchNextJob(group))
                return job;
            CpuRelax();
        }
        if (SteadyNanoseconds() >= deadline)
            return nullptr;
    }
}

bool JobScheduler::TakeSleeper()
{
    return TakeOneIfAboveZero(m_Sleeping);
}

void JobScheduler::WakeWorker()
{
    for (;;)
    {
        // The worker woken counts as looking from now on, so that nobody else
        // is woken before it has had its look.
        int nobody = 0;
        if (!m_Searching.compare_exchange_strong(nobody, 1))
            return;
        if (TakeSleeper())
        {
            m_WakerProcessor.store(sched_getcpu(), std::memory_order_relaxed);
            m_WorkerWake.Signal();
            NoteWorkerNeeded();
            return;
        }
        // Every worker is running a job and looks again when it is done;
        // unless one has gone to sleep meanwhile.
        m_Searching.fetch_sub(1);
        if (m_Sleeping.load() == 0 || !IsWorthAWakeUp())
            return;
    }
}

void JobScheduler::NoteWorkerNeeded()
{
    if (m_RhythmLock.test_and_set(std::memory_order_acquire))
        return;
    m_Rhythm.NoteWork(SteadyNanoseconds());
    m_NextBurst.store(m_Rhythm.NextBurst(), std::memory_order_relaxed);
    m_RhythmLock.clear(std::memory_order_release);
}

bool JobScheduler::Sleep(int64_t& prewokenFor)
{
    const int64_t due = m_NextBurst.load(std::memory_order_relaxed);
    const int64_t now = SteadyNanoseconds();
    const int64_t wakeAt = due - m_WakeLateness.load(std::memory_order_relaxed) - kPrewakeMarginNanoseconds;
    if (due == 0 || due == prewokenFor || wakeAt <= now || !AddOneIfBelow(m_Prewaking, kPrewakeWorkers))
    {
        m_WorkerWake.WaitForSignal();
        return false;
    }
    bool signalled = false;
    int64_t woke = 0;
    {
        AvoidProcessor avoid(m_SubmitterProcessor.load(std::memory_order_relaxed));
        signalled = m_WorkerWake.WaitForSignalFor(wakeAt - now);
        woke = SteadyNanoseconds();
    }
    m_Prewaking.fetch_sub(1);
    // Woken by a post (meant for any sleeper), the worker looks as any
    // woken one, and may wait for this burst again after.
    if (signalled)
        return false;
    prewokenFor = due;
    // The lateness moves a quarter of the way to this one's.
    const int64_t late = std::clamp<int64_t>(woke - wakeAt, 0, 2000000);
    const int64_t lateness = m_WakeLateness.load(std::memory_order_relaxed);
    m_WakeLateness.store(lateness + (late - lateness) / 4, std::memory_order_relaxed);
    if (TakeSleeper())
        return true;
    // A wake-up was posted meanwhile, for this worker or another sleeper:
    // this wait returns at once.
    m_WorkerWake.WaitForSignal();
    return false;
}

void JobScheduler::RunWorker()
{
    // Timed wake-ups come when asked for, not up to the default slack after.
    prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
    m_Searching.fetch_add(1);
    int64_t prewokenFor = 0;
    int64_t searchUntil = 0;
    for (;;)
    {
        JobGroup* group = nullptr;
        const bool prewoken = searchUntil != 0;
        JobInfo* job = SearchForJob(group, prewoken ? searchUntil : SteadyNanoseconds() + kSearchNanoseconds);
        searchUntil = 0;
        if (job != nullptr)
        {
            // A worker that woke itself for this burst was looking when its
            // jobs came, so nobody was woken for them: it notes the burst.
            if (prewoken)
                NoteWorkerNeeded();
            // The worker stops looking while it runs jobs. When it was the
            // last one looking and the jobs left are worth it, another is
            // woken for them. Jobs that wait when a job is done are taken at
            // once, without looking anew.
            if (m_Searching.fetch_sub(1) == 1 && IsWorthAWakeUp())
                WakeWorker();
            do
                ExecuteJob(*group, *job);
            while (!m_Quit.load(std::memory_order_relaxed) && (job = FetchNextJob(group)) != nullptr);
            m_Searching.fetch_add(1);
            continue;
        }
        if (m_Quit.load())
            return;
        // Nothing to do: sleep. The worker counts as a sleeper before it stops
        // looking, so that a submission that then finds nobody looking finds
        // it to wake. The last one to stop looking looks at the groups once
        // more (sequentially consistent, as the submission's publication and
        // its look at m_Searching): a submission that still saw it looking
        // woke nobody, and its job is seen here.
        m_Sleeping.fetch_add(1);
        if (m_Searching.fetch_sub(1) == 1 && HasUnclaimedJobs() && TakeSleeper())
        {
            m_Searching.fetch_add(1);
            continue;
        }
        // When the worker could not take itself back as a sleeper, a wake-up
        // was posted meanwhile: this wait returns at once.
        if (Sleep(prewokenFor))
        {
            m_Searching.fetch_add(1);
            searchUntil = prewokenFor + kPrewakeWindowNanoseconds;
            continue;
        }
        if (m_Quit.load())
            return;
        // The waker counted this worker as looking. Woken on the processor
        // of the waker or of the submitting thread, it has preempted one of
        // them, which would wait for this worker's job and its look
        // afterwards: the worker runs once that processor is free, or on
        // another that becomes free.
        const int processor = sched_getcpu();
        if (processor >= 0 && (processor == m_WakerProcessor.load(std::memory_order_relaxed) ||
                               processor == m_SubmitterProcessor.load(std::memory_order_relaxed)))
            sched_yield();
    }
}

void* JobScheduler::WorkLoop(void* userData)
{
    static_cast<JobScheduler*>(userData)->RunWorker();
    return nullptr;
}

void CreateJobScheduler()
{
    CreateJobScheduler(GetProcessorCount() - 1);
}

void CreateJobScheduler(int workerCount)
{
    Assert(gJobScheduler == nullptr);
    if (gJobScheduler != nullptr)
        return;
    gJobScheduler = new JobScheduler(workerCount, kJobGroupCount);
}

void DestroyJobScheduler()
{
    delete gJobScheduler;
    gJobScheduler = nullptr;
}

JobScheduler* GetJobScheduler()
{
    return gJobScheduler;
}

JobScheduler* ExchangeJobScheduler(JobScheduler* scheduler)
{
    return std::exchange(gJobScheduler, scheduler);
}
