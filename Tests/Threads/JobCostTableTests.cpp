#include "Runtime/Threads/JobCostTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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
} // namespace

// Jobs of one function with different user data, and of two functions with
// one user data, keep estimates of their own: a job of 2 µs beside one of
// 5 ms, whichever comes first in a group.
TEST(JobCostTable, EachJobIsEstimatedAtWhatItsOwnRunsTook)
{
    JobCostTable table(kUnknown);
    struct Case
    {
        const void* function;
        const void* userData;
        uint64_t nanoseconds;
    };
    const Case cases[] = {
        {Function(JobA), Data(1), 2000}, {Function(JobA), Data(2), 5000000}, {Function(JobB), Data(1), 40000}};
    for (int run = 0; run < 3; ++run)
    {
        for (const Case& job : cases)
        {
            const JobCostTable::Ticket ticket = table.Submit(job.function, job.userData);
            EXPECT_EQ(run == 0 ? kUnknown : job.nanoseconds, ticket.estimateNanoseconds);
            ASSERT_TRUE(ticket.timed);
            table.Record(ticket, job.nanoseconds);
        }
    }
    for (const Case& job : cases)
        EXPECT_EQ(job.nanoseconds, table.Estimate(job.function, job.userData));
    EXPECT_EQ(kUnknown, table.Estimate(Function(JobB), Data(2)));
}

// Every job's first runs are timed, then one submission in sixteen, however
// many other jobs are submitted in between: two jobs that take turns are
// both timed on the same submissions of their own.
TEST(JobCostTable, TheFirstRunsOfEveryJobAreTimedThenOneInSixteen)
{
    JobCostTable table(kUnknown);
    std::string timed[2];
    for (int submission = 0; submission < 40; ++submission)
        for (int job = 0; job < 2; ++job)
            timed[job] += table.Submit(Function(JobA), Data(uintptr_t(job))).timed ? 'T' : '.';
    const std::string expected = "TTT.............T...............T.......";
    EXPECT_EQ(expected, timed[0]);
    EXPECT_EQ(expected, timed[1]);
}

// The first runs are averaged; later ones move the estimate a quarter of
// the way, so that one run slowed down moves it little.
TEST(JobCostTable, FirstRunsAreAveragedAndLaterOnesMoveTheEstimateAQuarter)
{
    JobCostTable table(kUnknown);
    const uint64_t runs[] = {100000, 200000, 300000, 1000000, 200000};
    const uint32_t estimates[] = {100000, 150000, 200000, 400000, 350000};
    // Runs recorded through the first submission's ticket, as if every one
    // were timed.
    const JobCostTable::Ticket ticket = table.Submit(Function(JobA), Data(7));
    for (int i = 0; i < 5; ++i)
    {
        table.Record(ticket, runs[i]);
        EXPECT_EQ(estimates[i], table.Estimate(Function(JobA), Data(7))) << "after run " << i;
    }
}

// More jobs than entries: the job submitted least recently gives up its
// entry. It is then unknown again, and a run of it recorded after that does
// not land on the job that took its entry.
TEST(JobCostTable, AJobPushedOutOfTheTableIsUnknownAgainAndItsLateRunIsDropped)
{
    JobCostTable table(kUnknown);
    const JobCostTable::Ticket first = table.Submit(Function(JobB), Data(0));
    table.Record(first, 1000);
    ASSERT_EQ(1000u, table.Estimate(Function(JobB), Data(0)));
    const uintptr_t kOthers = 8 * JobCostTable::kEntries;
    for (uintptr_t i = 1; i <= kOthers; ++i)
        table.Submit(Function(JobB), Data(i));
    EXPECT_EQ(kUnknown, table.Estimate(Function(JobB), Data(0)));

    table.Record(first, 123456);
    for (uintptr_t i = 1; i <= kOthers; ++i)
        ASSERT_EQ(kUnknown, table.Estimate(Function(JobB), Data(i))) << "job " << i;
    const JobCostTable::Ticket again = table.Submit(Function(JobB), Data(0));
    EXPECT_EQ(kUnknown, again.estimateNanoseconds);
    EXPECT_TRUE(again.timed);
}

// A frame of a few hundred jobs, well within the table, keeps every job's
// estimate from frame to frame: none pushes another out.
TEST(JobCostTable, AFrameOfAFewHundredJobsKeepsEveryEstimate)
{
    JobCostTable table(kUnknown);
    const uintptr_t kJobs = 300;
    for (int frame = 0; frame < 4; ++frame)
    {
        for (uintptr_t i = 0; i < kJobs; ++i)
        {
            const JobCostTable::Ticket ticket = table.Submit(Function(JobA), Data(0x10000 + i * 64));
            if (frame > 0)
            {
                ASSERT_EQ(uint32_t(1000 + i), ticket.estimateNanoseconds) << "job " << i << ", frame " << frame;
            }
            table.Record(ticket, 1000 + i);
        }
    }
}
