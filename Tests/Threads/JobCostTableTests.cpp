#include "Runtime/Threads/JobCostTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr uint32_t kUnknown = 550000;

void* JobA(void*)
{
    return nullptr;
}
void* JobB(void*)
{
    return nullptr;
}

const void* Function(void* (*function)(void*))
{
    return reinterpret_cast<const void*>(function);
}
const void* Data(uintptr_t value)
{
    return reinterpret_cast<const void*>(value);
}

// Submits the job from a place of its own for the first time and records a
// run of it; returns the estimate it was submitted at.
uint32_t RunJob(JobCostTable& table, const void* function, const void* identity, uint64_t nanoseconds)
{
    JobCostTable::Ticket ticket;
    const uint32_t estimate = table.Submit(function, identity, ticket);
    table.Record(ticket, function, nanoseconds);
    return estimate;
}
} // namespace

// Jobs of one function with different user data, and of two functions with
// one user data, keep estimates of their own: a job of 2 µs beside one of
// 5 ms, whichever comes first in a group. A job seen for the first time is
// estimated at what its function's jobs took; one of a function not seen yet
// at the unknown estimate.
TEST(JobCostTable, EachJobIsEstimatedAtWhatItsOwnRunsTook)
{
    JobCostTable table(kUnknown);
    struct Case
    {
        const void* function;
        const void* userData;
        uint64_t nanoseconds;
        // What its first submission is estimated at.
        uint32_t first;
    };
    const Case cases[] = {{Function(JobA), Data(1), 2000, kUnknown},
                          {Function(JobA), Data(2), 5000000, 2000},
                          {Function(JobB), Data(1), 40000, kUnknown}};
    for (int run = 0; run < 3; ++run)
        for (const Case& job : cases)
            EXPECT_EQ(run == 0 ? job.first : job.nanoseconds,
                      RunJob(table, job.function, job.userData, job.nanoseconds))
                << "run " << run;
    for (const Case& job : cases)
        EXPECT_EQ(job.nanoseconds, table.Estimate(job.function, job.userData));
    // A third job of JobA: its function's jobs' first runs were 2 µs, then
    // 5 ms, one run far above the estimate, which stands.
    EXPECT_EQ(2000u, table.Estimate(Function(JobA), Data(3)));
}

// Every run is recorded. One less than half the estimate is taken at once,
// so that a cost that falls is followed from the next run. One more than
// twice the estimate is taken when the next is too, so that a cost that
// rises is followed from its second run and a single long run (a thread
// preempted during it) moves nothing; a cost that changes every run is
// estimated at its low runs, never averaged. Nearer runs move the estimate
// a quarter of the way, so that noise moves it little.
TEST(JobCostTable, RunsFarBelowAreTakenAtOnceRunsFarAboveWhenTheNextIsTooNearOnesMoveAQuarter)
{
    struct Step
    {
        uint64_t ran;
        uint32_t estimate;
    };
    const struct
    {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"noise", {{100000, 100000}, {150000, 112500}, {60000, 99375}, {120000, 104531}}},
        {"rising", {{2000, 2000}, {2000, 2000}, {20000000, 2000}, {20000000, 20000000}, {20000000, 20000000}}},
        {"one long run", {{2000, 2000}, {5000000, 2000}, {2000, 2000}, {5000000, 2000}, {2100, 2025}}},
        {"falling", {{20000000, 20000000}, {2000, 2000}, {2100, 2025}}},
        {"alternating", {{2000, 2000}, {2000000, 2000}, {2000, 2000}, {2000000, 2000}, {2000, 2000}}},
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        JobCostTable table(kUnknown);
        for (std::size_t i = 0; i < testCase.steps.size(); ++i)
        {
            RunJob(table, Function(JobA), Data(7), testCase.steps[i].ran);
            EXPECT_EQ(testCase.steps[i].estimate, table.Estimate(Function(JobA), Data(7))) << "after run " << i;
        }
    }
}

// A frame of a thousand distinct jobs, twice what the table once held, keeps
// every job's estimate from frame to frame: none pushes another out.
TEST(JobCostTable, AFrameOfAThousandJobsKeepsEveryEstimate)
{
    JobCostTable table(kUnknown);
    const uintptr_t kJobs = 1024;
    for (int frame = 0; frame < 4; ++frame)
    {
        for (uintptr_t i = 0; i < kJobs; ++i)
        {
            const uint32_t estimate = RunJob(table, Function(JobA), Data(0x10000 + i * 64), 1000 + i);
            if (frame > 0)
            {
                ASSERT_EQ(uint32_t(1000 + i), estimate) << "job " << i << ", frame " << frame;
            }
        }
    }
}

// Entries in use are never given to another job. A frame of more jobs than
// the table finds room for keeps the estimates of those that have an entry,
// the same jobs from frame to frame, and the others are estimated at what
// their function's jobs take, never at the unknown estimate, however many
// jobs a frame holds.
TEST(JobCostTable, JobsInUseKeepTheirEntriesAndTheRestTakeTheirFunctionsEstimate)
{
    for (const uintptr_t jobs : {uintptr_t(3000), uintptr_t(6000)})
    {
        SCOPED_TRACE(testing::Message() << jobs << " jobs a frame");
        JobCostTable table(kUnknown);
        std::vector<bool> held(jobs);
        std::size_t kept = 0;
        for (int frame = 0; frame < 3; ++frame)
        {
            for (uintptr_t i = 0; i < jobs; ++i)
            {
                JobCostTable::Ticket ticket;
                const uint32_t estimate = table.Submit(Function(JobA), Data(0x100000 + i * 16), ticket);
                const bool holds = table.Holds(Function(JobA), Data(0x100000 + i * 16));
                if (frame > 0)
                {
                    // With fewer jobs than entries, a job held in the frame
                    // before still has its entry and its own run.
                    if (holds && held[i] && jobs < uintptr_t(JobCostTable::kEntries))
                    {
                        ASSERT_EQ(uint32_t(1000 + i), estimate) << "job " << i;
                    }
                    else
                    {
                        ASSERT_GE(estimate, 1000u) << "job " << i;
                        ASSERT_LT(estimate, uint32_t(1000 + jobs)) << "job " << i;
                    }
                }
                if (frame == 2 && jobs < uintptr_t(JobCostTable::kEntries))
                {
                    ASSERT_EQ(held[i], holds) << "job " << i;
                }
                held[i] = holds;
                kept += frame == 2 && holds ? 1 : 0;
                table.Record(ticket, Function(JobA), 1000 + i);
            }
        }
        EXPECT_GT(kept, std::size_t(JobCostTable::kEntries / 2));
    }
}

// A job not submitted while the table took as many submissions as it holds
// gives its entry up to new jobs; a run of it recorded after that does not
// land on the job that took the entry.
TEST(JobCostTable, AJobLeftOutLongEnoughGivesItsEntryUpAndItsLateRunIsDropped)
{
    JobCostTable table(kUnknown);
    JobCostTable::Ticket first;
    table.Submit(Function(JobB), Data(0), first);
    table.Record(first, Function(JobB), 1000);
    const uintptr_t kOthers = 4 * JobCostTable::kEntries;
    for (uintptr_t i = 1; i <= kOthers; ++i)
        RunJob(table, Function(JobB), Data(i), 777);
    EXPECT_FALSE(table.Holds(Function(JobB), Data(0)));
    // Far from the estimate, the run would go to the table.
    table.Record(first, Function(JobB), 1);
    for (uintptr_t i = 1; i <= kOthers; ++i)
        if (table.Holds(Function(JobB), Data(i)))
        {
            ASSERT_EQ(777u, table.Estimate(Function(JobB), Data(i))) << "job " << i;
        }
}

// A ticket kept in a place of its own (a job slot) and handed back for the
// same job serves without the table, and takes the job's runs; the table
// learns them only when they move the estimate far, so that the job finds
// its estimate there when it changes places. A ticket handed back for
// another job is replaced by the table's.
TEST(JobCostTable, ATicketHandedBackForTheSameJobServesAndTellsTheTableOfFarMoves)
{
    JobCostTable table(kUnknown);
    JobCostTable::Ticket ticket;
    EXPECT_EQ(kUnknown, table.Submit(Function(JobA), Data(1), ticket));
    table.Record(ticket, Function(JobA), 1000);
    EXPECT_EQ(1000u, table.Estimate(Function(JobA), Data(1)));

    struct Step
    {
        uint64_t ran;
        uint32_t own;
        uint32_t inTable;
    };
    const Step steps[] = {
        {1400, 1100, 1000},    // near: the ticket only
        {10000, 1100, 1000},   // far above once: a rise seen, nothing moves
        {10000, 10000, 10000}, // far above again: taken, and told
        {9000, 9750, 10000},   // near
        {100, 100, 100},       // far below: taken, and told
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "a run of " << step.ran);
        table.Submit(Function(JobA), Data(1), ticket);
        EXPECT_FALSE(ticket.fromTable);
        table.Record(ticket, Function(JobA), step.ran);
        EXPECT_EQ(step.own, table.Submit(Function(JobA), Data(1), ticket));
        EXPECT_EQ(step.inTable, table.Estimate(Function(JobA), Data(1)));
    }

    // The place now holds another job: its ticket comes from the table.
    table.Submit(Function(JobA), Data(2), ticket);
    EXPECT_TRUE(ticket.fromTable);
    EXPECT_EQ(0u, ticket.own);
}
