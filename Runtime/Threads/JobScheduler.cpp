#include "Runtime/Threads/JobScheduler.h"

#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "Runtime/Threads/CpuRelax.h"
#include "Runtime/Threads/LightweightSemaphore.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <bit>
#include <pthread.h>
#include <chrono>
#include <new>
#include <sched.h>
#include <unistd.h>
#include <utility>

// How jobs are handed over, and why none is lost or run twice:
//
// - A group is kept to the thread that began it until its estimated work
//   wants a worker: its jobs fill the slots, its state word reads 0, so no
//   worker sees a job of it, and its wait runs them in order. Offering the
//   group (under the job mutex) stores the jobs' sequence numbers and the
//   count of those already run as finished, then the state word, last and
//   sequentially consistent: whoever reads a job in the state word reads
//   its slot as it was filled.
// - A job is run once, by the thread that claims its slot: the claim is one
//   compare-and-swap on the group's claimed count, which only grows while
//   the group is in use. The thread that waits for a group claims every job
//   of it left unclaimed and runs it itself, so that a group's end never
//   depends on a worker waking up.
// - The waiting thread sleeps only for jobs already claimed. No submission
//   comes once a group is waited for, so the job that brings the group's
//   finished count up to its submitted count is the last, and signals the
//   group's semaphore; the finished count is a release, read with acquire
//   by the waiting thread, so that every job's result is in place when the
//   wait returns.
// - A worker about to sleep sets its bit among the sleepers; a waker posts
//   the wake-up of a worker only after clearing that worker's bit, and a
//   worker about to sleep that clears its own bit (takes itself back)
//   waits for nothing. So every post is for a worker that counted itself a
//   sleeper, each worker has at most one post waiting, and a worker whose
//   bit a waker cleared finds its post.
// - Wake-ups decide only how soon workers help, never whether a job runs. A
//   group is marked in use (m_UsedGroups) before its first submission; a
//   submission to an offered group, and the offer itself, publish the jobs,
//   then read the sleepers; a worker about to sleep adds itself to the
//   sleepers, then reads the groups in use and their jobs: all of it
//   sequentially consistent, so that one of the two sees the other, and the
//   work that wants a worker either wakes it or keeps it awake.

namespace
{
const int kJobGroupCount = 4;

// Orders the offers of groups to the workers and the submissions to offered
// groups, which give their jobs sequence numbers. Beginning and ending a
// group, and taking and finishing jobs, do not take it.
Mutex gJobMutex;

// How long a worker without a job looks for one before it sleeps: long enough
// to take the next job of a burst (a group being filled, the next group of a
// frame run back to back), short enough that the workers woken for a frame's
// group cost little once it is done: every look that finds nothing is paid
// once a frame by every worker that was woken.
const int64_t kSearchNanoseconds = 30000;
// How long a thread waiting for the jobs of its group that workers run looks
// for their end before it sleeps: a sleep and a wake-up cost more than most
// jobs.
const int kWaitSpinMicroseconds = 100;

JobScheduler* gJobScheduler = nullptr;

// Keeps a worker off a processor: the one the submitting thread ran on last,
// before the worker sleeps, since the system tends to wake a thread on its
// waker's processor, where it would wait for the submitting thread, or take
// its processor from it, while the frame's jobs wait; and the one it was
// woken on anyway when that is the waker's or the submitter's (the
// submitting thread may have moved since the worker fell asleep), which
// moves it at once to another. The processors a worker may use are its own:
// the mask it started with, or the one it was given from outside since
// (`taskset -a -p`), seen as a mask other than the one it set last. So a main
// thread that pins only itself keeps the workers where they were, and off its
// processor. When keeping off that processor would leave the worker none,
// its mask is left as it is (false). The mask is read again after a change,
// and taken as given from outside when it moved meanwhile, so that an
// outside change is followed, never undone. `thread`: the worker's thread
// id, 0 for the calling thread (a waker narrows a sleeping worker's).
struct WorkerProcessors
{
    // The processors the worker may use.
    cpu_set_t allowed;
    // What the worker set, or found, last.
    cpu_set_t applied;
    bool known = false;
    // The processor the worker was last kept off (-1: none): a waker on
    // that processor has nothing to change.
    int avoided = -1;
};

bool KeepOffProcessor(int processor, WorkerProcessors& processors, pid_t thread)
{
    cpu_set_t own;
    if (sched_getaffinity(thread, sizeof(own), &own) != 0)
        return false;
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        if (!processors.known || !CPU_EQUAL(&own, &processors.applied))
        {
            processors.allowed = own;
            processors.applied = own;
            processors.known = true;
        }
        cpu_set_t narrowed = processors.allowed;
        if (processor >= 0 && processor < CPU_SETSIZE)
            CPU_CLR(processor, &narrowed);
        processors.avoided = processor;
        if (CPU_COUNT(&narrowed) == 0)
            return false;
        if (CPU_EQUAL(&narrowed, &own))
            return true;
        if (sched_setaffinity(thread, sizeof(narrowed), &narrowed) != 0)
            return false;
        processors.applied = narrowed;
        if (sched_getaffinity(thread, sizeof(own), &own) != 0 || CPU_EQUAL(&own, &narrowed))
            return true;
    }
    return false;
}

int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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

// Jobs estimated at less than this together are claimed together, at most
// kMostClaimed at once: a claim's cost then weighs little beside the jobs.
constexpr uint64_t kClaimNanoseconds = 20000;
constexpr uint32_t kMostClaimed = 64;

// The most a run over its estimate makes the rest of its group count for.
constexpr uint32_t kMostGrowth = 1u << 16;

// Estimated work, grown by a group's growth; saturates.
inline uint64_t Grown(uint64_t work, uint32_t growth)
{
    return growth <= 1 || work <= UINT64_MAX / growth ? work * growth : UINT64_MAX;
}

inline uint64_t SaturatingAdd(uint64_t a, uint64_t b)
{
    return a <= UINT64_MAX - b ? a + b : UINT64_MAX;
}

// How many workers that much estimated work is worth: one for each
// kWorkPerWorkerNanoseconds of it.
inline uint64_t WorkersFor(uint64_t work)
{
    return work / JobScheduler::kWorkPerWorkerNanoseconds;
}
} // namespace

// One cache line a job: a job's slot is written by the thread that submits
// it and read by the one that runs it, and shares its line with no other.
struct alignas(64) JobScheduler::JobInfo
{
    JobFunction function = nullptr;
    void* userData = nullptr;
    void** result = nullptr;
    void* extra = nullptr;
    // The job's ticket: kept from one use of the slot to the next, so that
    // the same job submitted in the same place finds its estimate here.
    JobCostTable::Ticket cost;
    // The estimated run time of the group's jobs up to this one, itself
    // included. Read by any thread that counts the work left.
    std::atomic<uint64_t> workThrough{0};
    // Read by a worker that compares the groups' next jobs before it claims
    // one, possibly while a later use of the group writes the slot anew.
    std::atomic<uint32_t> sequence{0};

    static void CheckSize() { static_assert(sizeof(JobInfo) == 64, "a job's slot is one cache line"); }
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

    // By the thread that began the group while it is kept to it, else under
    // the job mutex: the slot for the next submission, its segment made when
    // it is the first of it; null when it cannot be made. Segments are kept
    // from one use of the group to the next, so that a frame that submits as
    // many jobs as the frame before makes nothing.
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

    // How many jobs to claim together from the first unclaimed one: short
    // jobs are taken several at once, up to kClaimNanoseconds of estimated
    // work (grown as the group's work counts), so that the claims of many
    // short jobs do not cost more than the jobs. At least one.
    uint32_t ClaimSize(uint32_t claimed, uint32_t submitted) const
    {
        const uint64_t before = claimed == 0 ? 0 : Slot(claimed - 1).workThrough.load(std::memory_order_relaxed);
        const uint32_t grown = growth.load(std::memory_order_relaxed);
        uint32_t count = 1;
        while (claimed + count < submitted && count < kMostClaimed &&
               Grown(Slot(claimed + count - 1).workThrough.load(std::memory_order_relaxed) - before, grown) <
                   kClaimNanoseconds)
            ++count;
        return count;
    }

    // The first line holds what a group kept to its thread touches, with the
    // first segments: after a frame's sleep every line touched is a miss.
    // The thread that began the group. Until the group is offered to the
    // workers only that thread fills its slots and reads keptCount.
    alignas(64) pthread_t owner{};
    uint32_t keptCount = 0;
    // What the group's work left counts for after a job of it ran far past
    // its estimate: that run over the estimate (1: none did).
    std::atomic<uint32_t> growth{1};
    std::atomic<int16_t> priority{0};
    std::atomic<bool> offered{false};
    // Read at every look for a job, written when the group grows: apart from
    // the counts below, which every claim or end of a job writes.
    std::atomic<JobInfo*> segments[kSegmentCount] = {};
    // Submitted and claimed jobs (above). Submissions add to it under the job
    // mutex; claims are compare-and-swaps from any thread.
    alignas(64) std::atomic<uint64_t> state{0};
    // Jobs finished since the group was begun.
    alignas(64) std::atomic<uint32_t> finished{0};
    // Signalled when a job finishes that brings the finished jobs up to the
    // submitted ones; the waiting thread sleeps on it for the jobs workers run.
    alignas(64) LightweightSemaphore done{kWaitSpinMicroseconds};
};

struct alignas(64) JobScheduler::Worker
{
    JobScheduler* scheduler = nullptr;
    int index = 0;
    // The worker's thread id, once it runs (0 before): a waker narrows the
    // processors of the worker it wakes.
    std::atomic<pid_t> tid{0};
    // Its wake-up: one post for each time a waker took it from the
    // sleepers.
    Semaphore wake;
    // The worker's processors. Written by the worker while it is awake, and
    // by the waker that took it from the sleepers before it posts its
    // wake-up: the bit cleared after the worker set it, and the post before
    // the wait returns, order the two.
    WorkerProcessors processors;
    Thread thread;
};

JobScheduler::JobScheduler(int workerCount, int groupCount, int processorBase)
    : m_Groups(new JobGroup[std::clamp(groupCount, 0, kMostGroups)]),
      m_Costs(new JobCostTable(uint32_t(kWorkPerWorkerNanoseconds))), m_GroupCount(std::clamp(groupCount, 0, kMostGroups)),
      m_WorkerCount(std::max(workerCount, 0)),
      m_AllGroups(m_GroupCount == 32 ? ~0u : (1u << m_GroupCount) - 1)
{
    if (m_WorkerCount == 0)
        return;
    m_SleepingWords = (m_WorkerCount + 63) / 64;
    m_SleepingWorkers.reset(new std::atomic<uint64_t>[m_SleepingWords]);
    for (int word = 0; word < m_SleepingWords; ++word)
        m_SleepingWorkers[word].store(0, std::memory_order_relaxed);
    m_Workers.reset(new Worker[m_WorkerCount]);
    for (int i = 0; i < m_WorkerCount; ++i)
    {
        Worker& worker = m_Workers[i];
        worker.scheduler = this;
        worker.index = i;
        worker.thread.SetName("OrvexWorker");
        worker.thread.Run(WorkLoop, &worker, 0, processorBase < 0 ? -1 : processorBase + i);
    }
}

JobScheduler::~JobScheduler()
{
    if (m_WorkerCount == 0)
        return;
    // A worker reads m_Quit (seq_cst) while it looks for a job and after
    // every wake-up: this store comes before the posts below in this thread,
    // and a post happens before the wait it ends, so a sleeping worker woken
    // by one reads true. Every worker gets a post.
    m_Quit.store(true);
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].wake.Signal();
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].thread.WaitForExit(true);
    m_Workers.reset();
}

JobGroupID JobScheduler::BeginGroup(int16_t priority)
{
    // The lowest free group, taken in one step.
    uint32_t used = m_UsedGroups.load();
    int index = -1;
    do
    {
        const uint32_t free = ~used & m_AllGroups;
        if (free == 0)
        {
            ErrorString("JobScheduler: too many job groups");
            return -1;
        }
        index = std::countr_zero(free);
    } while (!m_UsedGroups.compare_exchange_weak(used, used | (1u << index)));
    JobGroup& group = m_Groups[index];
    group.priority.store(priority, std::memory_order_relaxed);
    group.owner = pthread_self();
    group.offered.store(false, std::memory_order_relaxed);
    group.keptCount = 0;
    group.growth.store(1, std::memory_order_relaxed);
    return index;
}

bool JobScheduler::SubmitJob(JobGroupID groupID, JobFunction function, void* userData, void** result, void* extra,
                             const void* costIdentity)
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

    // A group kept to its thread: no lock, no claim, until its work wants a
    // worker. This is the path of most frames' groups, which run after the
    // frame's sleep, when every line of code and data touched is a miss: it
    // is kept short, the rest out of line.
    JobGroup& group = m_Groups[groupID];
    if (group.offered.load(std::memory_order_relaxed) || !pthread_equal(group.owner, pthread_self()))
        return SubmitToOfferedGroup(group, function, userData, result, extra, costIdentity);
    const uint32_t index = group.keptCount;
    JobInfo* job = group.SlotForSubmission(index);
    if (job == nullptr)
        return false;
    const uint32_t estimate = FillSlot(group, index, *job, function, userData, result, extra, costIdentity);
    const uint64_t through = job->workThrough.load(std::memory_order_relaxed);
    group.keptCount = index + 1;
    // Kept while the work wants no worker woken, unless a worker is awake
    // and looking, and the job is long enough to hand over.
    if (WorkersFor(through) == 0 &&
        (estimate < kSharedJobNanoseconds || m_Looking.load(std::memory_order_relaxed) == 0))
        return true;
    OfferAndWake(group, through);
    return true;
}

uint32_t JobScheduler::FillSlot(JobGroup& group, uint32_t index, JobInfo& job, JobFunction function, void* userData,
                                void** result, void* extra, const void* costIdentity)
{
    job.function = function;
    job.userData = userData;
    job.result = result;
    job.extra = extra;
    // The job's estimate: from the ticket its slot kept when it held the same
    // job last time, else from the table.
    const uint32_t estimate = m_Costs->Submit(reinterpret_cast<const void*>(function),
                                              costIdentity != nullptr ? costIdentity : userData, job.cost);
    const uint64_t before = index == 0 ? 0 : group.Slot(index - 1).workThrough.load(std::memory_order_relaxed);
    job.workThrough.store(SaturatingAdd(before, estimate), std::memory_order_relaxed);
    return estimate;
}

[[gnu::noinline]] void JobScheduler::OfferAndWake(JobGroup& group, uint64_t work)
{
    {
        JobMutexLock lock;
        OfferGroup(group, 0);
    }
    WakeWorkers(work, 0);
}

[[gnu::noinline]] bool JobScheduler::SubmitToOfferedGroup(JobGroup& group, JobFunction function, void* userData, void** result,
                                        void* extra, const void* costIdentity)
{
    uint64_t groupWork = 0;
    {
        JobMutexLock lock;
        // A submission from another thread than the group's offers what the
        // group holds first.
        if (!group.offered.load(std::memory_order_relaxed))
            OfferGroup(group, 0);
        // Only submissions, under this mutex, change the submitted count.
        const uint32_t index = Submitted(group.state.load(std::memory_order_relaxed));
        JobInfo* job = group.SlotForSubmission(index);
        if (job == nullptr)
            return false;
        FillSlot(group, index, *job, function, userData, result, extra, costIdentity);
        groupWork = job->workThrough.load(std::memory_order_relaxed);
        job->sequence.store(m_NextJobSequence++, std::memory_order_relaxed);
        group.keptCount = index + 1;
        // Publishes the slot to whoever claims it (sequentially consistent:
        // it also comes before the look at m_Sleeping below, which a worker
        // about to sleep pairs with).
        group.state.fetch_add(kOneSubmitted);
    }
    WakeWorkers(Grown(groupWork, group.growth.load(std::memory_order_relaxed)), 0);
    return true;
}

void JobScheduler::OfferGroup(JobGroup& group, uint32_t first)
{
    // Read here, not when the group is begun: after a frame asleep the first
    // look at the processor costs about a microsecond, which a group kept
    // to its thread need not pay.
    m_SubmitterProcessor.store(sched_getcpu(), std::memory_order_relaxed);
    const uint32_t submitted = group.keptCount;
    for (uint32_t index = first; index < submitted; ++index)
        group.Slot(index).sequence.store(m_NextJobSequence++, std::memory_order_relaxed);
    group.finished.store(first, std::memory_order_relaxed);
    group.offered.store(true, std::memory_order_relaxed);
    group.state.store((uint64_t(submitted) << 32) | first);
}

bool JobScheduler::NoteRun(JobGroup& group, uint32_t index, RunClock& clock)
{
    JobInfo& job = group.Slot(index);
    const int64_t now = SteadyNanoseconds();
    const uint64_t ran = uint64_t(now - clock.time);
    clock.time = now;
    m_Costs->Record(job.cost, reinterpret_cast<const void*>(job.function), ran);
    // The job's estimate when it was submitted, from the running sum.
    const uint64_t through = job.workThrough.load(std::memory_order_relaxed);
    const uint64_t estimate =
        through - (index == 0 ? 0 : group.Slot(index - 1).workThrough.load(std::memory_order_relaxed));
    // Only a run worth a worker by itself, and past the estimate by more than
    // the table takes at once: the noise of short jobs wakes nobody.
    const bool surprised = ran >= kWorkPerWorkerNanoseconds && ran > estimate * JobCostTable::kJumpFactor;
    const bool twice = surprised && clock.surprised;
    clock.surprised = surprised;
    if (!twice)
        return false;
    const uint32_t factor = uint32_t(std::min<uint64_t>(ran / std::max<uint64_t>(estimate, 1), kMostGrowth));
    uint32_t seen = group.growth.load(std::memory_order_relaxed);
    while (seen < factor && !group.growth.compare_exchange_weak(seen, factor, std::memory_order_relaxed))
    {
    }
    return true;
}

bool JobScheduler::RunKeptJobs(JobGroup& group)
{
    const uint32_t count = group.keptCount;
    RunClock clock{SteadyNanoseconds(), false};
    for (uint32_t index = 0; index < count; ++index)
    {
        JobInfo& job = group.Slot(index);
        void* value = job.function(job.userData);
        if (job.result != nullptr)
            *job.result = value;
        // Jobs that ran far past their estimates: the rest of the group may
        // have grown alike (a burst). When that makes the rest worth a
        // worker, and leaves a job for one beside this thread, it is offered.
        if (NoteRun(group, index, clock) && index + 2 < count)
        {
            const uint64_t left = group.Slot(count - 1).workThrough.load(std::memory_order_relaxed) -
                                  job.workThrough.load(std::memory_order_relaxed);
            if (WorkersFor(Grown(left, group.growth.load(std::memory_order_relaxed))) > 0)
            {
                JobMutexLock lock;
                OfferGroup(group, index + 1);
                return false;
            }
        }
    }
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
    if (m_WorkerCount > 0 && (group.offered.load(std::memory_order_relaxed) || !RunKeptJobs(group)))
        WaitForOfferedGroup(group);
    // A group kept to its thread never left 0 in its counts.
    if (group.offered.load(std::memory_order_relaxed))
    {
        group.state.store(0, std::memory_order_relaxed);
        group.finished.store(0, std::memory_order_relaxed);
        group.offered.store(false, std::memory_order_relaxed);
    }
    group.keptCount = 0;
    // Frees the group; sequentially consistent, after its counts are reset.
    m_UsedGroups.fetch_and(~(1u << groupID));
}

[[gnu::noinline]] void JobScheduler::WaitForOfferedGroup(JobGroup& group)
{
    // Run every job of the group no worker has taken yet, in submission
    // order, instead of waiting for a worker to wake for it. Workers the
    // work left wants are woken first, this thread counted as one that takes
    // a job: a worker that went to sleep since the last submission has not
    // been woken again for it.
    uint64_t state = group.state.load(std::memory_order_acquire);
    const uint32_t submitted = Submitted(state);
    WakeWorkers(submitted == 0 ? 0
                               : Grown(group.Slot(submitted - 1).workThrough.load(std::memory_order_relaxed),
                                       group.growth.load(std::memory_order_relaxed)),
                1);
    RunClock clock{SteadyNanoseconds(), false};
    while (Claimed(state) < Submitted(state))
    {
        const uint32_t count = group.ClaimSize(Claimed(state), Submitted(state));
        if (group.state.compare_exchange_weak(state, state + count, std::memory_order_acquire))
        {
            ExecuteJobs(Claim{&group, Claimed(state), count}, clock);
            state = group.state.load(std::memory_order_acquire);
        }
    }
    // Sleep only for the jobs workers have started. The finished count is
    // read with acquire: the results those jobs stored are visible on return.
    while (group.finished.load(std::memory_order_acquire) != submitted)
        group.done.WaitForSignal();
    // The signals of jobs that finished while this thread did not wait are
    // not carried into the group's next use.
    while (group.done.TryWaitForSignal())
    {
    }
}

JobScheduler::Claim JobScheduler::FetchNextJobs()
{
    for (;;)
    {
        JobGroup* best = nullptr;
        uint64_t bestState = 0;
        int16_t bestPriority = 0;
        // The first pending job of the next group of the best priority: a
        // claim of several jobs stops before it.
        bool runnerUp = false;
        uint32_t runnerUpSequence = 0;
        auto noteRunnerUp = [&](uint32_t sequence)
        {
            if (!runnerUp || static_cast<int32_t>(sequence - runnerUpSequence) < 0)
                runnerUpSequence = sequence;
            runnerUp = true;
        };
        for (uint32_t used = m_UsedGroups.load(); used != 0; used &= used - 1)
        {
            JobGroup& group = m_Groups[std::countr_zero(used)];
            const uint64_t state = group.state.load(std::memory_order_acquire);
            if (Claimed(state) >= Submitted(state))
                continue;
            const int16_t priority = group.priority.load(std::memory_order_relaxed);
            if (best != nullptr && priority < bestPriority)
                continue;
            if (best != nullptr && priority == bestPriority)
            {
                // The jobs' slots are read only to order groups of equal
                // priority: the slot of a job just submitted is still in the
                // submitting thread's cache. The sequence counter may wrap:
                // compare by signed difference.
                const uint32_t sequence = group.Slot(Claimed(state)).sequence.load(std::memory_order_relaxed);
                const uint32_t bestSequence = best->Slot(Claimed(bestState)).sequence.load(std::memory_order_relaxed);
                if (static_cast<int32_t>(sequence - bestSequence) >= 0)
                {
                    noteRunnerUp(sequence);
                    continue;
                }
                noteRunnerUp(bestSequence);
            }
            else
                runnerUp = false;
            best = &group;
            bestState = state;
            bestPriority = priority;
        }
        if (best == nullptr)
            return Claim{};
        // Fails when another thread claimed or submitted in between: look
        // again. A claim that succeeds on a state read from an earlier use of
        // the group is still a claim of jobs submitted in this one, below its
        // submitted count.
        uint32_t count = best->ClaimSize(Claimed(bestState), Submitted(bestState));
        if (runnerUp)
            for (uint32_t taken = 1; taken < count; ++taken)
                if (static_cast<int32_t>(
                        best->Slot(Claimed(bestState) + taken).sequence.load(std::memory_order_relaxed) -
                        runnerUpSequence) > 0)
                {
                    count = taken;
                    break;
                }
        if (best->state.compare_exchange_strong(bestState, bestState + count, std::memory_order_acquire))
            return Claim{best, Claimed(bestState), count};
    }
}

int JobScheduler::WorkersWanted(int claimers) const
{
    uint64_t waiting = 0;
    uint64_t work = 0;
    for (uint32_t used = m_UsedGroups.load(); used != 0; used &= used - 1)
    {
        const JobGroup& group = m_Groups[std::countr_zero(used)];
        const uint64_t state = group.state.load();
        const uint32_t submitted = Submitted(state);
        if (Claimed(state) < submitted)
            waiting += submitted - Claimed(state);
        // The work after the first `finished` jobs: jobs finish in about the
        // order they were submitted. Read while the group may be waited for
        // and begun anew, the figures may mix two uses of it; the slots read
        // stay in place, and an estimate needs no more.
        const uint32_t finished = group.finished.load(std::memory_order_relaxed);
        if (finished >= submitted)
            continue;
        const uint64_t through = group.Slot(submitted - 1).workThrough.load(std::memory_order_relaxed);
        const uint64_t done = finished == 0 ? 0 : group.Slot(finished - 1).workThrough.load(std::memory_order_relaxed);
        if (through > done)
            work = SaturatingAdd(work, Grown(through - done, group.growth.load(std::memory_order_relaxed)));
    }
    // No more workers than are running jobs and there are jobs left for the
    // others to take.
    if (waiting <= uint64_t(std::max(claimers, 0)))
        return 0;
    const uint64_t takers = waiting - uint64_t(std::max(claimers, 0));
    const int running = std::max(AwakeWorkers() - m_Looking.load() - m_Arriving.load(), 0);
    return int(std::min({WorkersFor(work), uint64_t(running) + takers, uint64_t(m_WorkerCount)}));
}

void JobScheduler::ExecuteJobs(const Claim& claim, RunClock& clock)
{
    JobGroup& group = *claim.group;
    for (uint32_t index = claim.first; index < claim.first + claim.count; ++index)
    {
        JobInfo& job = group.Slot(index);
        void* value = job.function(job.userData);
        // Jobs that ran far past their estimates: the rest of their group
        // may have grown alike; workers are woken for it while the group is
        // still in this use (before these jobs count as finished).
        if (NoteRun(group, index, clock))
            WakeWorkers(UINT64_MAX, 0);
        // The result is visible before the job counts as finished: the
        // increment below is a release, and the waiting thread reads the
        // finished count with acquire before it returns.
        if (job.result != nullptr)
            *job.result = value;
    }
    const uint32_t finished = group.finished.fetch_add(claim.count, std::memory_order_acq_rel) + claim.count;
    // No submission comes once the group is waited for, so the jobs that
    // finish last see the finished count reach the submitted one.
    if (finished == Submitted(group.state.load(std::memory_order_acquire)))
        group.done.Signal();
}

JobScheduler::Claim JobScheduler::SearchForJobs(int64_t deadline)
{
    // The clock is read every few rounds only: a read costs more than a look.
    const int kRoundsPerClockRead = 16;
    for (;;)
    {
        for (int round = 0; round < kRoundsPerClockRead; ++round)
        {
            if (m_Quit.load(std::memory_order_relaxed))
                return Claim{};
            const Claim claim = FetchNextJobs();
            if (claim.group != nullptr)
                return claim;
            CpuRelax();
        }
        if (SteadyNanoseconds() >= deadline)
            return Claim{};
    }
}

void JobScheduler::WakeWorkers(uint64_t groupWork, int claimers)
{
    // Nothing to count while every worker is awake: the common case of jobs
    // submitted back to back.
    const int sleeping = m_Sleeping.load();
    if (sleeping == 0)
        return;
    // With the submitting group the only one in use, the work left is at
    // most what that group was given: while that wants no more workers than
    // are awake, neither does the count.
    if (std::popcount(m_UsedGroups.load(std::memory_order_relaxed)) == 1 &&
        WorkersFor(groupWork) <= uint64_t(m_WorkerCount - sleeping))
        return;
    // At most as many posts as were missing when counted: a worker about to
    // sleep leaves the awake count before it looks again for work, and may
    // stay awake for the same jobs.
    const int wanted = WorkersWanted(claimers);
    int missing = wanted - AwakeWorkers();
    if (missing <= 0)
        return;
    const int processor = sched_getcpu();
    m_WakerProcessor.store(processor, std::memory_order_relaxed);
    for (; missing > 0 && AwakeWorkers() < wanted && WakeOneWorker(processor); --missing)
    {
    }
}

bool JobScheduler::WakeOneWorker(int wakerProcessor)
{
    for (int word = 0; word < m_SleepingWords; ++word)
    {
        uint64_t sleeping = m_SleepingWorkers[word].load();
        while (sleeping != 0)
        {
            const int bit = std::countr_zero(sleeping);
            const uint64_t mask = uint64_t(1) << bit;
            // Taken by the one that clears the bit: this waker, another one,
            // or the worker itself, taking itself back.
            if ((m_SleepingWorkers[word].fetch_and(~mask) & mask) == 0)
            {
                sleeping = m_SleepingWorkers[word].load();
                continue;
            }
            m_Sleeping.fetch_sub(1);
            Worker& worker = m_Workers[word * 64 + bit];
            // The system tends to wake a thread on its waker's processor,
            // where it waits for the waker, which keeps it busy with the
            // frame's jobs (for milliseconds, until the system moves it): a
            // worker that went to sleep off another processor (the waker
            // moved since) is kept off this one before it wakes. That costs
            // the waker two or three system calls, so only then.
            const pid_t tid = worker.tid.load(std::memory_order_relaxed);
            if (tid != 0 && wakerProcessor >= 0 && worker.processors.avoided != wakerProcessor)
                KeepOffProcessor(wakerProcessor, worker.processors, tid);
            m_WakeUps.fetch_add(1, std::memory_order_relaxed);
            m_Arriving.fetch_add(1);
            worker.wake.Signal();
            return true;
        }
    }
    return false;
}

bool JobScheduler::TakeBackFromSleepers(Worker& worker)
{
    const uint64_t mask = uint64_t(1) << (worker.index % 64);
    if ((m_SleepingWorkers[worker.index / 64].fetch_and(~mask) & mask) == 0)
        return false;
    m_Sleeping.fetch_sub(1);
    return true;
}

void JobScheduler::RunWorker(Worker& worker)
{
    WorkerProcessors& processors = worker.processors;
    worker.tid.store(pid_t(gettid()), std::memory_order_relaxed);
    bool arriving = false;
    for (;;)
    {
        // Counted as looking before it stops counting as arriving, and as
        // asleep before it stops counting as looking: a worker in between
        // is never taken for one running a job (which would let a waker
        // wake one more worker than there are jobs).
        m_Looking.fetch_add(1);
        if (arriving)
            m_Arriving.fetch_sub(1);
        arriving = false;
        Claim claim = SearchForJobs(SteadyNanoseconds() + kSearchNanoseconds);
        if (claim.group != nullptr)
        {
            m_Looking.fetch_sub(1);
            // Jobs that wait when these are done are taken at once, without
            // looking anew.
            RunClock clock{SteadyNanoseconds(), false};
            do
            {
                ExecuteJobs(claim, clock);
                claim = m_Quit.load(std::memory_order_relaxed) ? Claim{} : FetchNextJobs();
            } while (claim.group != nullptr);
            continue;
        }
        if (m_Quit.load())
            return;
        // Nothing to do: sleep, unless the work left wants this worker. The
        // count of sleepers and the look at the groups after it pair with a
        // submission's publication and its look at the count (all
        // sequentially consistent): a submission that still counted this
        // worker awake woke nobody for it, and its jobs are seen here.
        KeepOffProcessor(m_SubmitterProcessor.load(std::memory_order_relaxed), processors, 0);
        m_Sleeping.fetch_add(1);
        m_SleepingWorkers[worker.index / 64].fetch_or(uint64_t(1) << (worker.index % 64));
        m_Looking.fetch_sub(1);
        if (AwakeWorkers() < WorkersWanted(0) && TakeBackFromSleepers(worker))
            continue;
        // When the worker could not take itself back from the sleepers, a
        // waker took it meanwhile: this wait returns at once.
        worker.wake.WaitForSignal();
        if (m_Quit.load())
            return;
        arriving = true;
        // Woken on the processor of the waker or of the submitting thread,
        // the worker has preempted one of them, which would wait for this
        // worker's job and its look afterwards (or, yielding it back, waits
        // for a slice of the system's until the frame's jobs are done): it
        // moves to another processor at once, and yields only when it has
        // none other.
        const int processor = sched_getcpu();
        if (processor >= 0 &&
            (processor == m_WakerProcessor.load(std::memory_order_relaxed) ||
             processor == m_SubmitterProcessor.load(std::memory_order_relaxed)) &&
            !KeepOffProcessor(processor, processors, 0))
            sched_yield();
    }
}

void* JobScheduler::WorkLoop(void* userData)
{
    Worker& worker = *static_cast<Worker*>(userData);
    worker.scheduler->RunWorker(worker);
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

uint32_t JobScheduler::GetEstimate(JobFunction function, const void* identity) const
{
    return m_Costs->Estimate(reinterpret_cast<const void*>(function), identity);
}

JobScheduler* GetJobScheduler()
{
    return gJobScheduler;
}

JobScheduler* ExchangeJobScheduler(JobScheduler* scheduler)
{
    return std::exchange(gJobScheduler, scheduler);
}
