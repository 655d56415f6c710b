#include "Runtime/Threads/JobScheduler.h"

#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "Runtime/Threads/CpuRelax.h"
#include "Runtime/Threads/LightweightSemaphore.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <new>

namespace
{
const int kJobGroupCount = 4;

// Guards every group and list of the scheduler.
Mutex gJobMutex;
// How long an idle worker, or a thread waiting for a group, looks for the next
// signal before it sleeps. Jobs come in bursts (a frame's group after the
// main thread's preparation); a worker that sleeps between two of them costs
// the submitter a wake-up each and starts its job late.
const int kSpinMicroseconds = 100;

// Signalled once per submitted job; idle workers sleep on it. A worker that
// wakes and finds nothing (a waiting thread ran the job itself) waits again.
LightweightSemaphore gJobSemaphore(kSpinMicroseconds);

JobScheduler* gJobScheduler = nullptr;

// The job mutex is held for a few list operations at a time. A thread that
// finds it taken tries again for a moment before it blocks: blocking costs
// both sides a system call and the blocked thread a wake-up.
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
} // namespace

struct JobScheduler::JobInfo
{
    JobInfo* previous = nullptr;
    JobInfo* next = nullptr;
    JobFunction function = nullptr;
    void* userData = nullptr;
    void** result = nullptr;
    void* extra = nullptr;
    JobGroupID group = -1;
    uint32_t sequence = 0;
};

// Doubly linked list threaded through the job records.
struct JobScheduler::JobList
{
    JobInfo* first = nullptr;
    JobInfo* last = nullptr;

    bool IsEmpty() const { return first == nullptr; }

    void PushBack(JobInfo* job)
    {
        job->previous = last;
        job->next = nullptr;
        if (last != nullptr)
            last->next = job;
        else
            first = job;
        last = job;
    }

    void Remove(JobInfo* job)
    {
        if (job->previous != nullptr)
            job->previous->next = job->next;
        else
            first = job->next;
        if (job->next != nullptr)
            job->next->previous = job->previous;
        else
            last = job->previous;
        job->previous = job->next = nullptr;
    }

    void DeleteAll()
    {
        while (first != nullptr)
        {
            JobInfo* job = first;
            Remove(job);
            delete job;
        }
    }
};

struct JobScheduler::JobGroup
{
    bool free = true;
    int16_t priority = 0;
    // Jobs not yet started, in submission order.
    JobList pending;
    // Jobs being executed.
    JobList active;
    // Jobs submitted since the group was begun.
    int submitted = 0;
    // Signalled once per finished job of the group.
    LightweightSemaphore finished{kSpinMicroseconds};
};

JobScheduler::JobScheduler(int workerCount, int groupCount, int processorBase)
    : m_Groups(new JobGroup[std::max(groupCount, 0)]), m_GroupCount(std::max(groupCount, 0)),
      m_WorkerCount(std::max(workerCount, 0))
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
    if (m_WorkerCount > 0)
    {
        // Each worker loads m_Quit (seq_cst) after every wake: this store
        // comes before the signals below in this thread, and a signal
        // happens before the wait that takes it (the count's release and
        // acquire, or the post that wakes a sleeper), so a worker released
        // by one of them reads true.
        m_Quit.store(true, std::memory_order_seq_cst);
        gJobSemaphore.Signal(m_WorkerCount);
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Workers[i].WaitForExit(true);
        m_Workers.reset();
    }

    for (int i = 0; i < m_GroupCount; ++i)
        m_Groups[i].pending.DeleteAll();
    while (m_FreeJobs != nullptr)
    {
        JobInfo* next = m_FreeJobs->next;
        delete m_FreeJobs;
        m_FreeJobs = next;
    }
}

JobGroupID JobScheduler::BeginGroup(int16_t priority)
{
    JobMutexLock lock;
    for (int i = 0; i < m_GroupCount; ++i)
    {
        JobGroup& group = m_Groups[i];
        if (!group.free)
            continue;
        group.priority = priority;
        group.free = false;
        return i;
    }
    ErrorString("JobScheduler: too many job groups");
    return -1;
}

bool JobScheduler::SubmitJob(JobGroupID group, JobFunction function, void* userData, void** result, void* extra)
{
    if (m_WorkerCount == 0)
    {
        void* value = function(userData);
        if (result != nullptr)
            *result = value;
        return true;
    }

    // Compared unsigned so that -1 is caught as well.
    if (static_cast<unsigned>(group) >= static_cast<unsigned>(m_GroupCount))
    {
        ErrorString("Invalid job group ID");
        return false;
    }

    // Finished records are kept for reuse, so a frame that submits as many
    // jobs as the frame before makes no allocation. A new record is made
    // outside the lock. Every outstanding job belongs to an open group, so
    // while the records outnumber the open submissions one is free.
    LockJobMutex();
    while (m_RecordsMade <= m_OpenSubmissions)
    {
        gJobMutex.Unlock();
        JobInfo* made = new (std::nothrow) JobInfo;
        if (made == nullptr)
            return false;
        LockJobMutex();
        made->next = m_FreeJobs;
        m_FreeJobs = made;
        ++m_RecordsMade;
    }
    JobInfo* job = m_FreeJobs;
    m_FreeJobs = job->next;
    ++m_OpenSubmissions;
    ++m_Groups[group].submitted;
    job->function = function;
    job->userData = userData;
    job->result = result;
    job->extra = extra;
    job->group = group;
    job->sequence = m_NextJobSequence++;
    m_Groups[group].pending.PushBack(job);
    gJobMutex.Unlock();

    gJobSemaphore.Signal();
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
    LockJobMutex();
    if (m_WorkerCount > 0)
    {
        // Work through the group's own queue instead of sleeping.
        while (!group.pending.IsEmpty())
        {
            JobInfo* job = group.pending.first;
            group.pending.Remove(job);
            group.active.PushBack(job);
            gJobMutex.Unlock();
            ExecuteJob(job);
            LockJobMutex();
        }
        // Sleep only for the jobs workers have already started. The group's
        // semaphore also counts the jobs run above, so re-check after every
        // wake-up.
        while (!group.active.IsEmpty())
        {
            gJobMutex.Unlock();
            group.finished.WaitForSignal();
            LockJobMutex();
        }
    }
    m_OpenSubmissions -= group.submitted;
    group.submitted = 0;
    group.free = true;
    gJobMutex.Unlock();
}

JobScheduler::JobInfo* JobScheduler::FetchNextJob()
{
    JobMutexLock lock;
    JobInfo* best = nullptr;
    for (int i = 0; i < m_GroupCount; ++i)
    {
        JobInfo* candidate = m_Groups[i].pending.first;
        if (candidate == nullptr)
            continue;
        if (best == nullptr)
        {
            best = candidate;
            continue;
        }
        const int16_t bestPriority = m_Groups[best->group].priority;
        const int16_t priority = m_Groups[i].priority;
        // The sequence counter may wrap: compare by signed difference.
        if (priority > bestPriority ||
            (priority == bestPriority && static_cast<int32_t>(candidate->sequence - best->sequence) < 0))
            best = candidate;
    }

    if (best != nullptr)
    {
        JobGroup& group = m_Groups[best->group];
        group.pending.Remove(best);
        group.active.PushBack(best);
    }
    return best;
}

void JobScheduler::ExecuteJob(JobInfo* job)
{
    void* value = job->function(job->userData);
    if (job->result != nullptr)
    {
        // The result is visible before the job leaves the active list, which
        // is what releases the waiting thread: the job leaves it under
        // gJobMutex below, whose unlock is a release, and the waiter takes
        // that mutex (an acquire) to see the list before it returns.
        *job->result = value;
    }

    LockJobMutex();
    JobGroup& group = m_Groups[job->group];
    group.active.Remove(job);
    job->next = m_FreeJobs;
    m_FreeJobs = job;
    group.finished.Signal();
    gJobMutex.Unlock();
}

void* JobScheduler::WorkLoop(void* userData)
{
    JobScheduler* scheduler = static_cast<JobScheduler*>(userData);
    while (!scheduler->m_Quit.load())
    {
        if (JobInfo* job = scheduler->FetchNextJob())
            scheduler->ExecuteJob(job);
        gJobSemaphore.WaitForSignal();
    }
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
