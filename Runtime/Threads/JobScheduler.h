#pragma once

#include "Runtime/Threads/BurstRhythm.h"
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

// Runs short jobs in groups on worker threads named "OrvexWorker". A user
// begins a group, submits one job per chunk of work and waits for the group;
// the waiting thread runs the group's not-yet-started jobs itself and sleeps
// only for the jobs workers have already started. Workers pick the pending
// job of the highest-priority group, between equal priorities the one
// submitted first. Without workers every job runs inside SubmitJob.
//
// Each group keeps its jobs in submission order in slots that are claimed by
// index: a worker, or the waiting thread, takes the group's next job with one
// atomic step, so taking and finishing jobs holds no lock; the one
// process-wide mutex orders the submissions and the groups' beginnings and
// ends. Workers are woken one at a time, and only for work that outlasts a
// wake-up: a submission wakes a sleeping worker when no worker is looking for
// a job and the jobs waiting are estimated to take long enough (each job
// function's run time is learnt from its jobs run before), and a worker that
// takes a job while such work is left and no other is looking wakes the next
// one. So a frame's group wakes no more workers than it has jobs for, none for
// a group its waiting thread runs sooner than a worker could arrive, and none
// for the jobs the waiting thread runs before a worker arrives. A worker
// without a job looks for one for a moment before it sleeps, so that a burst
// of short jobs is not paid for in wake-ups; a worker that is awake takes any
// job. A worker woken on the processor of the thread that woke it, or of the
// thread that submits the jobs (where the system often puts it), yields it
// back at once rather than making that thread wait.
//
// At a game's pace, one burst of jobs a frame and the workers asleep in
// between, a worker woken by a burst arrives after much of it is done. So the
// scheduler learns the rhythm of the bursts that woke a worker (BurstRhythm),
// and while they keep a steady period, up to two sleeping workers sleep only
// until shortly before the next is due (the lateness of their timed wake-ups
// learnt as well), then look for its jobs for a moment, off the submitting
// thread's processor. A job must not wait for another job: a short one may be
// left for the thread that waits for its group, as every job is on a device
// without workers.
class JobScheduler
{
public:
    // The estimated run time of waiting jobs for which a sleeping worker is
    // woken, and of a burst of them for which workers wake before it.
    static constexpr uint64_t kWakeUpWorthNanoseconds = 100000;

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
    // Returns false for an invalid group or when the job record cannot be
    // made. Without workers the job runs at once and its result is stored
    // before the call returns.
    bool SubmitJob(JobGroupID group, JobFunction function, void* userData, void** result, void* extra = nullptr);
    // Returns once every job of the group has finished, then frees the group.
    void WaitForGroup(JobGroupID group);

    int GetWorkerCount() const { return m_WorkerCount; }
    int GetGroupCount() const { return m_GroupCount; }

private:
    struct JobInfo;
    struct JobGroup;
    struct JobCosts;

    static void* WorkLoop(void* userData);
    void RunWorker();
    // Claims the next job to run: the first unclaimed job of the group with
    // the highest priority, between equal priorities the one submitted
    // first. Null when no job waits.
    JobInfo* FetchNextJob(JobGroup*& group);
    // Looks for a job until one is claimed, the scheduler quits or the
    // steady clock passes the deadline (null).
    JobInfo* SearchForJob(JobGroup*& group, int64_t deadline);
    bool HasUnclaimedJobs() const;
    // Whether the jobs waiting are estimated to take long enough to wake a
    // sleeping worker for them.
    bool IsWorthAWakeUp() const;
    void ExecuteJob(JobGroup& group, JobInfo& job);
    // Wakes one sleeping worker when none is looking for a job and the
    // waiting jobs are worth it.
    void WakeWorker();
    bool TakeSleeper();
    // Notes in the rhythm of bursts that the jobs waiting needed a worker.
    void NoteWorkerNeeded();
    // Sleeps until woken, or, for a worker that may wake itself for the
    // next burst due (prewokenFor: the last it woke for), until shortly
    // before it. True when it woke itself and took itself back from the
    // sleepers: it then looks for the burst's jobs.
    bool Sleep(int64_t& prewokenFor);

    std::unique_ptr<JobGroup[]> m_Groups;
    std::unique_ptr<JobCosts> m_Costs;
    int m_GroupCount;
    int m_WorkerCount;
    std::unique_ptr<Thread[]> m_Workers;
    // One post per wake-up of a sleeping worker.
    Semaphore m_WorkerWake;
    // Read by looking workers at every round.
    alignas(64) std::atomic<bool> m_Quit{false};
    // Workers looking for a job, counting a woken one from the moment it is
    // woken. While one looks, submissions wake nobody.
    alignas(64) std::atomic<int> m_Searching{0};
    // Workers asleep on m_WorkerWake, or about to sleep, that no wake-up has
    // been posted for.
    std::atomic<int> m_Sleeping{0};
    // The processor of the thread that posted the last wake-up (-1:
    // unknown).
    std::atomic<int> m_WakerProcessor{-1};
    // Written at every submission. Under the job mutex.
    alignas(64) uint32_t m_NextJobSequence = 0;
    // The processor of the thread that began a group last (-1: unknown),
    // which submits its jobs and waits for it. A worker woken on its waker's
    // or the submitter's processor has taken it from that thread: it gives it
    // back at once.
    std::atomic<int> m_SubmitterProcessor{-1};
    // The rhythm of the bursts of jobs that woke a worker. A thread that
    // finds the lock taken notes nothing: the holder notes the same burst.
    std::atomic_flag m_RhythmLock = ATOMIC_FLAG_INIT;
    BurstRhythm m_Rhythm;
    // The steady-clock time the next burst is due; 0 when none is.
    alignas(64) std::atomic<int64_t> m_NextBurst{0};
    // How late a timed wake-up comes, learnt from the last ones.
    std::atomic<int64_t> m_WakeLateness;
    // Workers in a timed sleep until shortly before the next burst.
    std::atomic<int> m_Prewaking{0};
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
