// Timed activation in the bench: entries hidden at start and shown once due
// (at once, later, again after another script hid them, not while time
// stands still), the timers switching themselves off; particle bursts on a
// timer and by message; the platform filter's removals after the frame.
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// Another script hides the entry of the name (its item and its probe).
std::function<void(GameBench&)> HideEntry(const char* name)
{
    return [name](GameBench& bench) { bench.Call("TimedActivationScenes", "Hide", {GameBench::String(name)}); };
}

std::function<void(GameBench&)> SetTimeScale(float scale)
{
    return [scale](GameBench& bench)
    {
        float value = scale;
        bench.Call("TimedActivationScenes", "SetTimeScale", {&value});
    };
}

void MakeTimed(GameBench& bench, bool withEntries) { bench.Call("TimedActivationScenes", "Make", {&withEntries}); }
} // namespace

TEST(TimedActivationTest, EntriesShowOnceDueAndTheTimersStopWhenAllAreDue)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            MakeTimed(bench, true);
            bench.TakeJournal();
            // The first frame hides every entry, then shows the one due at 0.
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(),
                      "Item A.disable Item B.disable Item C.disable a.disable b.disable c.disable Item A.enable "
                      "a.enable");
            const char* const kBDue = "A=on B=on C=off child=on activator=on a=on b=on c=off enabler=on";
            bench.ExpectTextSteps(
                {
                    // 13 frames: 0.43 s of the 0.45 s.
                    {{}, 12, "A=on B=off C=off child=off activator=on a=on b=off c=off enabler=on"},
                    {{}, 1, kBDue},
                    // Another script hides a due entry: back in the next frame.
                    {HideEntry("B"), 0,
                     "A=on B=off C=off child=on activator=on a=on b=off c=off enabler=on"},
                    {{}, 1, kBDue},
                    // Time scale 0: a second of frames, no time passes.
                    {SetTimeScale(0.0F), 30, kBDue},
                    // 0.5 s on, 14 more frames reach 0.95 s: all due, both off.
                    {SetTimeScale(1.0F), 14,
                     "A=on B=on C=on child=on activator=off a=on b=on c=on enabler=off"},
                    // Off, they no longer bring an entry back.
                    {HideEntry("C"), 2,
                     "A=on B=on C=off child=on activator=off a=on b=on c=off enabler=off"},
                },
                "TimedActivationScenes", "Timed");
            bench.Call("BenchScene", "Clear");
            bench.StepFrames(1);

            // An empty list: both switch off in their first update.
            MakeTimed(bench, false);
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("TimedActivationScenes", "Timed"), "activator=off enabler=off");
        });
}

TEST(TimedActivationTest, BurstsComeAfterEachIntervalWhileEnabledOrOnTheMessageWithTheirCount)
{
    struct Row
    {
        int burstCount;
        // Particles of one burst: the emitter's own amount (5) for 0 or less.
        int perBurst;
    };
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            for (const Row& row : {Row{0, 5}, Row{-2, 5}, Row{3, 3}})
            {
                SCOPED_TRACE(row.burstCount);
                bool timed = true;
                int count = row.burstCount;
                bench.Call("TimedActivationScenes", "MakeBurst", {&timed, &count});
                // Interval 1 s: none at 0.97 s, one at 1.03 s, two at 2.03 s.
                bench.StepFrames(29);
                EXPECT_EQ(bench.Value<int>("TimedActivationScenes", "Particles"), 0);
                bench.StepFrames(2);
                EXPECT_EQ(bench.Value<int>("TimedActivationScenes", "Particles"), row.perBurst);
                bench.StepFrames(30);
                EXPECT_EQ(bench.Value<int>("TimedActivationScenes", "Particles"), 2 * row.perBurst);
                // Disabled at 2.03 s: no third burst at 3 s (the first
                // burst's particles end at 4 s).
                bool enabled = false;
                bench.Call("TimedActivationScenes", "SetTimerEnabled", {&enabled});
                bench.StepFrames(30);
                EXPECT_EQ(bench.Value<int>("TimedActivationScenes", "Particles"), 2 * row.perBurst);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);

                timed = false;
                bench.Call("TimedActivationScenes", "MakeBurst", {&timed, &count});
                bench.StepFrames(1);
                bench.Call("TimedActivationScenes", "SendBurst");
                EXPECT_EQ(bench.Value<int>("TimedActivationScenes", "Particles"), row.perBurst);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}

TEST(TimedActivationTest, ThePlatformFilterRemovesOtherPlatformsEntriesAfterTheFrame)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            EXPECT_EQ(bench.Value<int>("TimedActivationScenes", "NewEntryPlatform"), 8);
            bench.Call("TimedActivationScenes", "MakeFilter");
            bench.TakeJournal();
            // The frame of the filter's start still sees the object in its
            // updates; it is gone in the next frame.
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "desk=alive");
            EXPECT_EQ(bench.Text("TimedActivationScenes", "Filtered"), "Phone=active Desk=active Default=active");
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "desk=gone");
            EXPECT_EQ(bench.Text("TimedActivationScenes", "Filtered"), "Phone=active Desk=missing Default=active");
        });
}
