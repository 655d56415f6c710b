#pragma once

#include <atomic>
#include <cstdint>

// What each job took lately, keyed by its function and an identity of its
// work (the job's user data unless the submitter names another): a particle
// system's update job and a quad slice keep estimates of their own, so that
// jobs of one function that differ a thousandfold in size (a system of 100
// particles beside one of 10 000) are each estimated at their own cost.
//
// Every run is recorded. A run less than 1/kJumpFactor of the estimate is
// taken at once: a cost that falls (the end of a burst of particles) stops
// waking workers from the next run. A run more than kJumpFactor times the
// estimate is taken when the run after it is too: a thread preempted
// during one run makes it look long, seldom two in a row, while a cost that
// rises (a burst) is followed from its second run. Nearer runs move the
// estimate a quarter of the way, so that ordinary noise moves it little. A
// cost that changes from one frame to the next is never averaged: it is
// estimated at its low runs, and the scheduler notices a high one as it
// ends.
//
// Beside each job's own estimate the table keeps one for each function,
// learnt from the first run of each new job and from the runs of jobs that
// have no entry. A job seen for the first time, or one the table has no room
// for, is estimated at its function's; a job of a function not seen yet at
// unknownNanoseconds. An entry used within kKeptSubmissions submissions is
// never given to another job, so that the jobs of a frame keep their
// estimates however many there are; a job that finds no room is estimated at
// its function's and stays out.
//
// Submit and Record may be called by any thread at any time; two runs
// recorded at once may lose one of the two, which an estimate can afford.
class JobCostTable
{
public:
    static constexpr int kEntries = 4096;
    static constexpr uint32_t kKeptSubmissions = kEntries;
    static constexpr uint32_t kJumpFactor = 2;

    // What a submission learns: the job's estimate, and where its run is
    // recorded (entry -1: in its function's estimate only).
    struct Ticket
    {
        uint32_t estimateNanoseconds = 0;
        int32_t entry = -1;
        uint64_t key = 0;
    };

    // unknownNanoseconds: the estimate of a job of a function not seen yet.
    explicit JobCostTable(uint32_t unknownNanoseconds);
    JobCostTable(const JobCostTable&) = delete;
    JobCostTable& operator=(const JobCostTable&) = delete;

    // Notes a submission of the job and returns its estimate. Makes the
    // job's entry when it has none and there is room for it.
    Ticket Submit(const void* function, const void* identity);
    // Records a run of the job the ticket was given for; a run whose entry
    // has since gone to another job goes to the function's estimate only.
    void Record(const Ticket& ticket, const void* function, uint64_t nanoseconds);
    // The estimate a submission would get now, without noting one.
    uint32_t Estimate(const void* function, const void* identity) const;
    // Whether the job has an entry of its own.
    bool Holds(const void* function, const void* identity) const;

private:
    // Slots a job's entry may take, from the one its key hashes to: four
    // cache lines.
    static constexpr int kProbes = 16;
    static constexpr int kFunctionEntries = 64;
    static constexpr int kFunctionProbes = 8;

    // 16 bytes: the table takes 64 KB, of which a frame's jobs touch a line
    // each.
    struct Entry
    {
        // 0: free.
        std::atomic<uint64_t> key{0};
        // The estimate (0 until the first run is recorded), and
        // kRiseSeen when the last run was more than kJumpFactor times it.
        std::atomic<uint32_t> nanoseconds{0};
        // The submission count when the job was last submitted.
        std::atomic<uint32_t> lastUse{0};
    };
    struct FunctionEntry
    {
        // 0: free.
        std::atomic<uintptr_t> function{0};
        // As an entry's.
        std::atomic<uint32_t> nanoseconds{0};
    };
    static constexpr uint32_t kRiseSeen = 1u << 31;
    // The longest run recorded, below the flag.
    static constexpr uint64_t kLongestRun = (uint64_t(1) << 30) - 1;

    static uint64_t KeyOf(const void* function, const void* identity);
    // The estimate word after a run, from the one before (0: none yet).
    static uint32_t Follow(uint32_t before, uint64_t nanoseconds);
    // The estimate a word holds; fallback when it holds none.
    static uint32_t EstimateOf(uint32_t word, uint32_t fallback)
    {
        return (word & ~kRiseSeen) != 0 ? word & ~kRiseSeen : fallback;
    }
    int Find(uint64_t key) const;
    // Gives the key an entry: a free one, else the one used least recently
    // among those not used within kKeptSubmissions; -1 when every slot it may
    // take is in use.
    int Insert(uint64_t key, uint32_t now);
    uint32_t FunctionEstimate(const void* function) const;
    void RecordFunction(const void* function, uint64_t nanoseconds);

    uint32_t m_UnknownNanoseconds;
    // Counts submissions, for the entries' last use. Lost counts of two
    // submissions at once only age an entry a little less.
    std::atomic<uint32_t> m_Submissions{0};
    // Held while an entry is given to a new key.
    std::atomic<bool> m_Inserting{false};
    FunctionEntry m_Functions[kFunctionEntries];
    Entry m_Entries[kEntries];
};
