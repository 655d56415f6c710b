#pragma once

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
// All list and group changes happen under one process-wide recursive mutex;
// job functions run outside it. An idle worker, and a thread waiting for a
// group, look for the next signal for a moment before they sleep, so that a
// burst of short jobs is not paid for in wake-ups.
class JobScheduler
{
public:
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
    struct JobList;
    struct JobGroup;

    static void* WorkLoop(void* userData);
    // Under the mutex: moves the next job to run from its group's pending
    // list to its active list; null when nothing is pending.
    JobInfo* FetchNextJob();
    void ExecuteJob(JobInfo* job);

    std::unique_ptr<JobGroup[]> m_Groups;
    int m_GroupCount;
    int m_WorkerCount;
    std::unique_ptr<Thread[]> m_Workers;
    uint32_t m_NextJobSequence = 0;
    // Records of finished jobs, linked through `next`, under the job mutex.
    JobInfo* m_FreeJobs = nullptr;
    // Under the job mutex: the records made so far, and the jobs submitted to
    // the groups not yet waited for. Records are made until they outnumber
    // the submissions, whether or not earlier jobs have finished, so that how
    // many a frame makes depends on what it submits, not on how fast the
    // workers are: a frame that submits as the frames before makes none.
    int m_RecordsMade = 0;
    int m_OpenSubmissions = 0;
    std::atomic<bool> m_Quit{false};
};

// Makes the process's scheduler with one worker fewer than the processor count
// (none on a one-core device).
void CreateJobScheduler();
// Makes the process's scheduler with the given number of workers.
void CreateJobScheduler(int workerCount);
void DestroyJobScheduler();
// The process's scheduler; null when none was created.
JobScheduler* GetJobScheduler();
