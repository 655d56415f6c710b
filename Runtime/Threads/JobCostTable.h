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
// A submitter that keeps each job's ticket in a place of its own (the
// scheduler's job slots, used again frame after frame) hands it back to
// Submit: when the place last held the same job, its ticket serves as it
// is, without a look at the table, and the job's runs go to it, and to the
// table only when they move the estimate far (a job that changes places
// then finds it there). After a frame asleep every line of the table is a
// cache miss.
//
// Submit and Record may be called by any thread at any time; two runs
// recorded at once may lose one of the two, which an estimate can afford.
class JobCostTable
{
public:
    static constexpr int kEntries = 4096;
    static constexpr uint32_t kKeptSubmissions = kEntries;
    static constexpr uint32_t kJumpFactor = 2;

    // A job's own estimate, and where its runs are recorded besides (entry
    // -1: in its function's estimate only). 16 bytes.
    struct Ticket
    {
        uint64_t key = 0;
        // The job's estimate word (0: no run recorded yet).
        uint32_t own = 0;
        int16_t entry = -1;
        // Whether the ticket came from the table.
        bool fromTable = false;
    };

    // unknownNanoseconds: the estimate of a job of a function not seen yet.
    explicit JobCostTable(uint32_t unknownNanoseconds);
    JobCostTable(const JobCostTable&) = delete;
    JobCostTable& operator=(const JobCostTable&) = delete;

    // Notes a submission of the job and returns its estimate. `ticket`
    // holds the ticket of the job last submitted in the caller's place (or
    // a new one): kept when it is this job's, else replaced by the table's,
    // which makes the job's entry when it has none and there is room for
    // it. Inline: after a frame asleep every line of code run is a miss too.
    uint32_t Submit(const void* function, const void* identity, Ticket& ticket)
    {
        const uint64_t key = KeyOf(function, identity);
        const uint32_t own = ticket.own & ~kRiseSeen;
        if (ticket.key == key && own != 0)
        {
            ticket.fromTable = false;
            return own;
        }
        return SubmitFromTable(function, key, ticket);
    }
    // Records a run of the job the ticket is for, in the ticket and where
    // the class comment says; a run whose entry has since gone to another
    // job goes to the function's estimate only.
    void Record(Ticket& ticket, const void* function, uint64_t nanoseconds)
    {
        const uint32_t before = ticket.own;
        const uint32_t after = Follow(before, nanoseconds);
        ticket.own = after;
        // The table is written for a ticket it gave, and for one kept in its
        // place when the run moved the estimate far.
        const uint64_t was = before & ~kRiseSeen;
        const uint64_t now = after & ~kRiseSeen;
        if (ticket.fromTable || was == 0 || now > was * kJumpFactor || now * kJumpFactor < was)
            Tell(ticket, function, before, nanoseconds);
    }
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

    static uint64_t KeyOf(const void* function, const void* identity)
    {
        // Two rounds of a 64-bit mix over both words; 0 is kept for free
        // entries.
        uint64_t key = reinterpret_cast<uintptr_t>(function) * 0x9E3779B97F4A7C15ull;
        key ^= reinterpret_cast<uintptr_t>(identity) + 0x632BE59BD9B4E019ull + (key << 6) + (key >> 2);
        key ^= key >> 31;
        key *= 0xBF58476D1CE4E5B9ull;
        key ^= key >> 29;
        return key != 0 ? key : 1;
    }
    // The estimate word after a run, from the one before (0: none yet).
    static uint32_t Follow(uint32_t before, uint64_t nanoseconds)
    {
        const uint64_t ran = nanoseconds < 1 ? 1 : nanoseconds > kLongestRun ? kLongestRun : nanoseconds;
        const uint64_t estimate = before & ~kRiseSeen;
        if (estimate == 0 || ran * kJumpFactor < estimate)
            return uint32_t(ran);
        if (ran > estimate * kJumpFactor)
            return (before & kRiseSeen) != 0 ? uint32_t(ran) : uint32_t(estimate) | kRiseSeen;
        return uint32_t((estimate * 3 + ran) / 4);
    }
    // Submit's look at the table, for a ticket of another job.
    uint32_t SubmitFromTable(const void* function, uint64_t key, Ticket& ticket);
    // Record's writes to the table: the entry, and the function's estimate
    // for a new job's first run and for a job without an entry.
    void Tell(const Ticket& ticket, const void* function, uint32_t before, uint64_t nanoseconds);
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
