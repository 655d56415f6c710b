#include "Runtime/Threads/BurstRhythm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr int64_t kMs = 1000000;
constexpr int64_t kPeriod = 33 * kMs;

// Notes one piece of work at each time; returns the rhythm's due time after
// the last.
int64_t NoteAll(BurstRhythm& rhythm, const std::vector<int64_t>& times)
{
    for (int64_t time : times)
        rhythm.NoteWork(time);
    return rhythm.NextBurst();
}
} // namespace

TEST(BurstRhythm, BurstsAtASteadyPeriodTellWhenTheNextIsDue)
{
    BurstRhythm rhythm;
    EXPECT_TRUE(rhythm.NoteWork(1000 * kMs));
    EXPECT_EQ(0, rhythm.NextBurst());
    EXPECT_TRUE(rhythm.NoteWork(1000 * kMs + kPeriod));
    // One interval is no rhythm yet.
    EXPECT_EQ(0, rhythm.NextBurst());
    EXPECT_TRUE(rhythm.NoteWork(1000 * kMs + 2 * kPeriod));
    EXPECT_EQ(1000 * kMs + 3 * kPeriod, rhythm.NextBurst());

    // More work of the same burst, within the quiet spell, changes nothing.
    EXPECT_FALSE(rhythm.NoteWork(1000 * kMs + 2 * kPeriod + kMs));
    EXPECT_FALSE(rhythm.NoteWork(1000 * kMs + 2 * kPeriod + 2 * kMs - 1));
    EXPECT_EQ(1000 * kMs + 3 * kPeriod, rhythm.NextBurst());
    EXPECT_EQ(kPeriod, rhythm.Period());
}

TEST(BurstRhythm, ABurstSeenLateMovesTheNextDueTimeByAQuarter)
{
    BurstRhythm rhythm;
    const int64_t due = NoteAll(rhythm, {0, kPeriod, 2 * kPeriod});
    ASSERT_EQ(3 * kPeriod, due);
    const int64_t late = 40000;
    rhythm.NoteWork(due + late);
    // The phase moves 10 µs; the period an eighth of the 40 µs longer
    // interval.
    EXPECT_EQ(kPeriod + late / 8, rhythm.Period());
    EXPECT_EQ(due + late / 4 + kPeriod + late / 8, rhythm.NextBurst());
}

// Intervals that are no steady period leave nothing due, until two intervals
// agree again.
TEST(BurstRhythm, IrregularBurstsLeaveNothingDue)
{
    struct Case
    {
        const char* name;
        std::vector<int64_t> times;
        int64_t due;
    };
    const int64_t kLongest = BurstRhythm::kLongestPeriodNanoseconds;
    const Case cases[] = {
        {"a frame skipped", {0, kPeriod, 2 * kPeriod, 4 * kPeriod}, 0},
        {"after the skip, the old period again", {0, kPeriod, 2 * kPeriod, 4 * kPeriod, 5 * kPeriod}, 0},
        {"two intervals agree again", {0, kPeriod, 2 * kPeriod, 4 * kPeriod, 5 * kPeriod, 6 * kPeriod}, 7 * kPeriod},
        {"an interval an eighth and more short", {0, kPeriod, 2 * kPeriod, 3 * kPeriod - kPeriod / 8 - 1000}, 0},
        {"an interval an eighth and more long", {0, kPeriod, 2 * kPeriod, 3 * kPeriod + kPeriod / 8 + 1000}, 0},
        {"work that never pauses is one burst", {0, kMs, 2 * kMs, 3 * kMs, 4 * kMs, 5 * kMs}, 0},
        {"a period longer than followed", {0, kLongest + kMs, 2 * (kLongest + kMs), 3 * (kLongest + kMs)}, 0},
    };
    for (const Case& c : cases)
    {
        BurstRhythm rhythm;
        EXPECT_EQ(c.due, NoteAll(rhythm, c.times)) << c.name;
    }
}
