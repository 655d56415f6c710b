#pragma once

#include "Runtime/Threads/JobCostTable.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <memory>

// A job: takes the submitter's user data and returns a word, which is stored
// through the job's result pointer when one was given.
typedef void* (*JobFunction)(void* userData);
// Index of a job group, or -1 when none could be had.
typedef int JobGroupID;

// Runs short jobs in groups on worker threads named "OrvexWorker". The thread
// that begins a group submits one job per chunk of work and waits for the
// group; the waiting thread runs the group's not-yet-started jobs itself and
// sleeps only for the jobs workers have already started. Workers pick the
// pending job of the highest-priority group, between equal priorities the
// one submitted first. Without workers every job runs inside SubmitJob. A
// job must not wait for another job: any job may be left to the thread that
// waits for its group, as every job is on a device without workers.
//
// Each group keeps its jobs in submission order in slots that are claimed by
// index: a worker, or the waiting thread, takes the group's next jobs with
// one atomic step, so taking and finishing jobs holds no lock, nor does
// beginning or ending a group (one atomic step on the groups in use); the
// one process-wide mutex orders the groups offered to workers and their
// submissions.
//
// Workers are woken for the work the groups have left, not for each job.
// Each job is estimated at what it took lately (JobCostTable, keyed by the
// job's function and user data, so that a large system's update and a small
// one's are each estimated at their own cost; every run is timed, and a run
// far from the estimate replaces it). A group is kept to its own thread
// while its estimated work wants no worker and no worker awake can take a
// job of it: its submissions take no lock and its wait runs the jobs one
// after another, as a scheduler without workers would. Once its work wants a
// worker the group is offered to the workers, and a submission, and the
// start of a wait, add up the estimated work of the jobs not finished yet
// and wake at once as many sleeping workers as it takes for every awake
// worker to have kWorkPerWorkerNanoseconds of it, never more than there are
// jobs left to take. A job that runs far past its estimate
// makes the rest of its group count as grown alike, so that a burst is
// helped within its first frame. A worker arrives 15 to 150 µs after its
// wake-up and costs the process about 40 µs of processor time for it, so
// work shared more thinly is done sooner, and for less, by the threads
// already running. A worker without a job looks for one for a moment before
// it sleeps, so that a group filled or begun right after another finds it
// awake. Nothing depends on when a frame submits its work.
class JobScheduler
{
public:
    // The estimated work that each awake worker is woken for.
    static constexpr uint64_t kWorkPerWorkerNanoseconds = 650000;
    // Jobs this long or longer are worth handing over: one is offered to a
    // worker already awake and looking for one, even when its group wants
    // no worker woken. A shorter one costs more to hand over than it gains.
    static constexpr uint32_t kSharedJobNanoseconds = 5000;

    // processorBase < 0: no processor preference; otherwise worker i asks for
    // processor processorBase + i.
    JobScheduler(int workerCount, int groupCount, int processorBase = -1);
    // Stops and joins the workers. Jobs still pending are dropped unrun.
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // Takes the free group with the lowest index and gives it the priority.
    // Returns -1 (and logs) when every group is in use.
    JobGroupID BeginGroup(int16_t priority);
    // Queues a job in the group; `extra` is kept with the job and not read.
    // `costIdentity` names the job's work for its estimate from one frame to
    // the next, when the user data does not (a record on the submitter's
    // stack, at the same address for every call); null: the user data.
    // Returns false for an invalid group or when the job record cannot be
    // made. Without workers the job runs at once and its result is stored
    // before the call returns.
    bool SubmitJob(JobGroupID group, JobFunction function, void* userData, void** result, void* extra = nullptr,
                   const void* costIdentity = nullptr);
    // Returns once every job of the group has finished, then frees the group.
    void WaitForGroup(JobGroupID group);

    int GetWorkerCount() const { return m_WorkerCount; }
    int GetGroupCount() const { return m_GroupCount; }
    // The wake-ups posted to sleeping workers since the scheduler was made.
    uint64_t GetWakeUpCount() const { return m_WakeUps.load(std::memory_order_relaxed); }
    // What a job of the function with the identity is estimated at now.
    uint32_t GetEstimate(JobFunction function, const void* identity) const;

private:
    struct JobInfo;
    struct JobGroup;
    struct Worker;
    // Jobs claimed together: a run of a group's slots.
    struct Claim
    {
        JobGroup* group = nullptr;
        uint32_t first = 0;
        uint32_t count = 0;
    };

    static void* WorkLoop(void* userData);
    void RunWorker(Worker& worker);
    // Takes one sleeping worker from the sleepers, keeps it off the calling
    // thread's processor and posts its wake-up; false when none sleeps.
    bool WakeOneWorker(int wakerProcessor);
    // A worker about to sleep takes itself back from the sleepers; false
    // when a waker took it first (its wake-up is then posted or on its way).
    bool TakeBackFromSleepers(Worker& worker);
    // Claims the next jobs to run: from the first unclaimed job of the group
    // with the highest priority, between equal priorities the one submitted
    // first, as many as ClaimSize gives. No group when no job waits.
    Claim FetchNextJobs();
    // Looks for jobs until some are claimed, the scheduler quits or the
    // steady clock passes the deadline (no group).
    Claim SearchForJobs(int64_t deadline);
    // What a thread running jobs one after another knows of its last run:
    // the steady clock when it ended, which is when the next began (so that
    // the clock is read once a job), and whether it ran far past its
    // estimate.
    struct RunClock
    {
        int64_t time = 0;
        bool surprised = false;
    };
    // Runs claimed jobs of an offered group and records their runs.
    void ExecuteJobs(const Claim& claim, RunClock& clock);
    // SubmitJob's steps for a job of a group offered to the workers (or
    // submitted from another thread than the group's), out of the path of a
    // group kept to its thread.
    bool SubmitToOfferedGroup(JobGroup& group, JobFunction function, void* userData, void** result, void* extra,
                              const void* costIdentity);
    // Fills the job's slot, its estimate and the running sum; returns the
    // estimate.
    uint32_t FillSlot(JobGroup& group, uint32_t index, JobInfo& job, JobFunction function, void* userData,
                      void** result, void* extra, const void* costIdentity);
    // Offers a group kept to its thread to the workers and wakes those its
    // work wants.
    void OfferAndWake(JobGroup& group, uint64_t work);
    // WaitForGroup's steps for an offered group: runs the jobs no worker has
    // taken, then sleeps for those workers run.
    void WaitForOfferedGroup(JobGroup& group);
    // Runs the jobs of a group kept to the waiting thread, in order, until
    // all have run (true) or one that ran far past its estimate made the
    // rest worth a worker, the rest then offered to workers (false).
    bool RunKeptJobs(JobGroup& group);
    // Under the job mutex: offers the group's jobs from `first` on to the
    // workers, those before it counted as finished.
    void OfferGroup(JobGroup& group, uint32_t first);
    // Notes a run of a job that took `ran` against its estimate, and ends the
    // run on the clock. Two runs in a row far past their estimates (one
    // alone may be a preemption) make the rest of the group count as grown
    // alike; true when they did.
    bool NoteRun(JobGroup& group, uint32_t index, RunClock& clock);
    // How many workers the groups' unfinished work wants awake: what the
    // work is worth, but no more than the workers running jobs and one for
    // each job waiting to be claimed, less `claimers` (threads about to claim
    // them that are no workers). 0 when no job waits.
    int WorkersWanted(int claimers) const;
    // Wakes sleeping workers until as many are awake as the work wants;
    // groupWork: the estimated work given so far to the group submitted to
    // or waited for, its growth included.
    void WakeWorkers(uint64_t groupWork, int claimers);
    int AwakeWorkers() const { return m_WorkerCount - m_Sleeping.load(); }

    // The most groups a scheduler has: one bit each in m_UsedGroups.
    static constexpr int kMostGroups = 32;

    std::unique_ptr<JobGroup[]> m_Groups;
    std::unique_ptr<JobCostTable> m_Costs;
    int m_GroupCount;
    int m_WorkerCount;
    uint32_t m_AllGroups;
    std::unique_ptr<Worker[]> m_Workers;
    std::atomic<uint64_t> m_WakeUps{0};
    // The sleeping workers, a bit each, 64 a word: a waker takes a sleeper
    // by clearing its bit, and posts that worker's own wake-up.
    std::unique_ptr<std::atomic<uint64_t>[]> m_SleepingWorkers;
    int m_SleepingWords = 0;
    // Read by looking workers at every round.
    alignas(64) std::atomic<bool> m_Quit{false};
    // Workers looking for a job, neither running one nor asleep; and
    // workers woken that have not yet returned from their sleep. The
    // workers awake and in neither count are running jobs.
    alignas(64) std::atomic<int> m_Looking{0};
    std::atomic<int> m_Arriving{0};
    // Workers asleep, or about to sleep, that no waker has taken: the bits
    // of m_SleepingWorkers counted (a worker counts itself before it sets
    // its bit, a waker uncounts one after it cleared a bit). Every other
    // worker counts as awake: looking for a job, running one, or woken and
    // on its way.
    std::atomic<int> m_Sleeping{0};
    // The processor of the thread that posted the last wake-up (-1:
    // unknown).
    std::atomic<int> m_WakerProcessor{-1};
    // Written at every submission to an offered group. Under the job mutex.
    alignas(64) uint32_t m_NextJobSequence = 0;
    // The groups in use, a bit each: the groups that looks for jobs and
    // counts of work go through. Set by BeginGroup and cleared by the end
    // of WaitForGroup.
    alignas(64) std::atomic<uint32_t> m_UsedGroups{0};
    // The processor of the thread that offered a group to the workers last
    // (-1: unknown), which submits its jobs and waits for it. A worker sleeps off it, and
    // one woken on its waker's or the submitter's processor has taken it
    // from that thread: it gives it back at once.
    std::atomic<int> m_SubmitterProcessor{-1};
};

// Makes the process's scheduler with one worker fewer than the processor count
// (none on a one-core device).
void CreateJobScheduler();
// Makes the process's scheduler with the given number of workers.
void CreateJobScheduler(int workerCount);
void DestroyJobScheduler();
// The process's scheduler; null when none was created.
JobScheduler* GetJobScheduler();
// Makes the given scheduler (or none) the process's and returns the one it
// replaces; the caller owns both. For a measurement that keeps schedulers of
// its own for a whole run and gives the engine's frames to each in turn.
JobScheduler* ExchangeJobScheduler(JobScheduler* scheduler);
