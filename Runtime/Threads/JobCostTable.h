#pragma once

#include <atomic>
#include <cstdint>

// What each job took lately, keyed by its function and user data: a particle
// system's update job and a quad slice keep estimates of their own, so that
// jobs of one function that differ a thousandfold in size (a system of 100
// particles beside one of 10 000) are each estimated at their own cost.
//
// A job's run is timed for its first few submissions and then one
// submission in kTimedOneIn: an estimate needs no more, and reading the
// clock twice and writing the estimate costs a short job more than its
// hand-over. A job not seen yet, or pushed out of the table by others, is
// estimated at kUnknownNanoseconds.
//
// Submit is called by one thread at a time (the scheduler's submissions are
// ordered by its mutex); Record by any thread, at any time.
class JobCostTable
{
public:
    static constexpr int kEntries = 512;
    static constexpr uint32_t kFirstRunsTimed = 3;
    static constexpr uint32_t kTimedOneIn = 16;

    // What a submission learns: the job's estimate, and where to record its
    // run when it is to be timed.
    struct Ticket
    {
        uint32_t estimateNanoseconds = 0;
        bool timed = false;
        int32_t entry = -1;
        uint64_t key = 0;
    };

    // unknownNanoseconds: the estimate of a job not seen yet.
    explicit JobCostTable(uint32_t unknownNanoseconds);
    JobCostTable(const JobCostTable&) = delete;
    JobCostTable& operator=(const JobCostTable&) = delete;

    // Notes a submission of the job and returns its estimate and whether
    // its run is to be timed. Makes the job's entry when it has none, in
    // place of the entry submitted least recently among those it may take.
    Ticket Submit(const void* function, const void* userData);
    // Records a timed run; ignored when the entry has since gone to another
    // job.
    void Record(const Ticket& ticket, uint64_t nanoseconds);
    // The estimate a submission would get now, without noting one.
    uint32_t Estimate(const void* function, const void* userData) const;

private:
    // Slots a job's entry may take, from the one its key hashes to: enough
    // that a few hundred jobs a frame do not push each other out (a job
    // pushed out is unknown again, and wakes a worker for its next run).
    static constexpr int kProbes = 16;

    // 24 bytes: the table takes three pages, of which a frame's jobs touch
    // a line each.
    struct Entry
    {
        // 0: free. Read by Record on any thread.
        std::atomic<uint64_t> key{0};
        // 0 until the first timed run.
        std::atomic<uint32_t> nanoseconds{0};
        // Timed runs recorded, up to kFirstRunsTimed + 1.
        std::atomic<uint16_t> runs{0};
        // Written by Submit only. The submissions wrap at a multiple of
        // kTimedOneIn.
        uint16_t submissions = 0;
        uint32_t lastSubmission = 0;
    };

    static uint64_t KeyOf(const void* function, const void* userData);
    int Find(uint64_t key) const;

    uint32_t m_UnknownNanoseconds;
    uint32_t m_Submissions = 0;
    Entry m_Entries[kEntries];
};
