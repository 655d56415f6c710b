// Timed level props in the bench, over frames of a quarter second (exact in
// binary, so timers fall due on known frames): the spawner's throws, the
// pulsing barrier's fit and phases and its counter, the sequential reveal
// with its released hinge under gravity, and the scrolling cross-fade.
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double kQuarter = 0.25;

void StepQuarters(GameBench& bench, int count)
{
    for (int index = 0; index < count; ++index)
        bench.StepFrameLasting(kQuarter);
}

TEST(TimedSpawnerTest, ThrowsInTheFirstFrameAndThenEveryPeriodAndNeverWithPeriodZero)
{
    struct Row
    {
        float period;
        // Frames (a quarter second each) that throw, of the first 17.
        std::vector<int> spawnFrames;
    };
    const char* const kSpawned = "Shot(Clone) v=(3.00, 0.00, 0.00) turned=90 suppressed=true";
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            for (const Row& row : {Row{0.0F, {}}, Row{2.0F, {1, 9, 17}}})
            {
                SCOPED_TRACE(row.period);
                float period = row.period;
                bench.Call("TimedPropScenes", "MakeSpawner", {&period});
                bench.TakeJournal();
                std::string spawns;
                for (int frame = 1; frame <= 17; ++frame)
                {
                    StepQuarters(bench, 1);
                    const std::string spawned = bench.Text("TimedPropScenes", "Spawned");
                    const std::string journal = bench.TakeJournal();
                    if (journal.empty())
                    {
                        EXPECT_EQ(spawned, "") << frame;
                        continue;
                    }
                    EXPECT_EQ(journal, "Shot(Clone).spawn") << frame;
                    // The velocity and the message as the copy ends its frame.
                    EXPECT_EQ(spawned, kSpawned) << frame;
                    spawns += std::to_string(frame) + " ";
                }
                std::string expected;
                for (int frame : row.spawnFrames)
                    expected += std::to_string(frame) + " ";
                EXPECT_EQ(spawns, expected);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}

TEST(PulsingBarrierTest, FitsBetweenThePostsAndSwitchesOnItsTimersUntilTheCounterRunsOut)
{
    struct Phase
    {
        int frames;
        const char* barrier;
    };
    struct Row
    {
        const char* name;
        float onTime;
        float offTime;
        float offTimeRandom;
        std::vector<Phase> phases;
    };
    // Enabled between frames: off after onTime (1 s = 4 frames), on again
    // after offTime (0.5 s = 2 frames).
    const Row rows[] = {
        {"pulsing", 1.0F, 0.5F, 0.0F,
         {{0, "on pending=TurnOff"}, {3, "on pending=TurnOff"}, {1, "off pending=TurnOn"}, {1, "off pending=TurnOn"},
          {1, "on pending=TurnOff"}}},
        {"on time 0", 0.0F, 0.5F, 0.0F, {{0, "on pending=none"}, {40, "on pending=none"}}},
        {"off time 0", 1.0F, 0.0F, 0.0F, {{4, "off pending=none"}, {40, "off pending=none"}}},
        // A random extra of up to 2 s: off at 3 s, on again not before
        // 3.5 s and at the latest at 5.5 s; the on time of 3 s keeps it on
        // past 5.75 s whatever the extra was.
        {"random extra", 3.0F, 0.5F, 2.0F,
         {{12, "off pending=TurnOn"}, {1, "off pending=TurnOn"}, {10, "on pending=TurnOff"}}},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            for (const Row& row : rows)
            {
                SCOPED_TRACE(row.name);
                float onTime = row.onTime;
                float offTime = row.offTime;
                float offTimeRandom = row.offTimeRandom;
                bool withCounter = false;
                bench.Log().Expect("Barrier posts apart by (4.00, 2.00, 0.00)");
                bench.Call("TimedPropScenes", "MakeBarrier", {&onTime, &offTime, &offTimeRandom, &withCounter});
                EXPECT_EQ(bench.Text("TimedPropScenes", "BarrierFit"),
                          "center=(0.00, -4.00, 0.00) size=(5.00, 2.00, 1.00)");
                for (const Phase& phase : row.phases)
                {
                    StepQuarters(bench, phase.frames);
                    EXPECT_EQ(bench.Text("TimedPropScenes", "Barrier"), phase.barrier);
                }
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }

            // The counter reaching 0 in an on phase: off at once, the pending
            // switch-off cancelled, never on again.
            float onTime = 1.0F;
            float offTime = 0.5F;
            float offTimeRandom = 0.0F;
            bool withCounter = true;
            bench.Call("TimedPropScenes", "MakeBarrier", {&onTime, &offTime, &offTimeRandom, &withCounter});
            StepQuarters(bench, 2);
            int value = 0;
            bench.Call("TimedPropScenes", "SetCounter", {&value});
            EXPECT_EQ(bench.Text("TimedPropScenes", "Barrier"), "off pending=none");
            StepQuarters(bench, 20);
            EXPECT_EQ(bench.Text("TimedPropScenes", "Barrier"), "off pending=none");
        });
}

TEST(SequentialActivatorTest, RevealsOneObjectASecondAndBreaksTheReleasedHingeUnderItsLoad)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // Gravity for the released body's load (the bench has none).
            GetPhysicsManager().SetGravity(Vector3f(0.0F, -10.0F, 0.0F));
            bench.FollowTheClock();
            int releaseIndex = 1;
            bench.Call("TimedPropScenes", "MakeActivator", {&releaseIndex});
            EXPECT_EQ(bench.Text("TimedPropScenes", "Revealed"),
                      "items=0 children=0 repeat=off hinges=hidden present,hidden present,hidden present");
            // Started in the first frame: items at 1, 2 and 3 s after it (by
            // their own flags), the repeat ended at 4 s; the hinge weakened
            // at 2 s breaks under its body's weight (asleep by then) and the
            // body drops.
            bench.ExpectTextSteps(
                {
                    {[](GameBench& b) { StepQuarters(b, 1); }, 0,
                     "items=0 children=0 repeat=on hinges=present,present,present"},
                    {[](GameBench& b) { StepQuarters(b, 3); }, 0,
                     "items=0 children=0 repeat=on hinges=present,present,present"},
                    {[](GameBench& b) { StepQuarters(b, 1); }, 0,
                     "items=1 children=0 repeat=on hinges=present,present,present"},
                    {[](GameBench& b) { StepQuarters(b, 3); }, 0,
                     "items=1 children=0 repeat=on hinges=present,present,present"},
                    {[](GameBench& b) { StepQuarters(b, 1); }, 0,
                     "items=2 children=0 repeat=on hinges=present,present,present"},
                    {[](GameBench& b) { StepQuarters(b, 4); }, 0,
                     "items=3 children=0 repeat=on hinges=present,gone fallen,present"},
                    {[](GameBench& b) { StepQuarters(b, 3); }, 0,
                     "items=3 children=0 repeat=on hinges=present,gone fallen,present"},
                    {[](GameBench& b) { StepQuarters(b, 1); }, 0,
                     "items=3 children=0 repeat=off hinges=present,gone fallen,present"},
                },
                "TimedPropScenes", "Revealed");
        });
}

TEST(ScrollingBlendEffectTest, CrossFadesAfterEachPauseSwitchingTheObjectsAndScrollsEveryFrame)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            Vector2f direction(1.0F, 1.0F);
            bench.Call("TimedPropScenes", "MakeBlend", {&direction});
            // Speed 0.5: a quarter-second frame blends by 0.125. The fade
            // starts 2 s after enabling, runs 2 s towards B, pauses 2 s and
            // runs back with A shown.
            bench.ExpectTextSteps(
                {
                    {[](GameBench& b) { StepQuarters(b, 7); }, 0, "A=on B=on blend=0"},
                    {[](GameBench& b) { StepQuarters(b, 1); }, 0, "A=off B=on blend=0.125"},
                    {[](GameBench& b) { StepQuarters(b, 6); }, 0, "A=off B=on blend=0.875"},
                    {[](GameBench& b) { StepQuarters(b, 1); }, 0, "A=off B=on blend=1"},
                    {[](GameBench& b) { StepQuarters(b, 8); }, 0, "A=off B=on blend=1"},
                    {[](GameBench& b) { StepQuarters(b, 1); }, 0, "A=on B=off blend=0.875"},
                    {[](GameBench& b) { StepQuarters(b, 7); }, 0, "A=on B=off blend=0"},
                    {[](GameBench& b) { StepQuarters(b, 9); }, 0, "A=off B=on blend=0.125"},
                },
                "TimedPropScenes", "Blend");
            // Disabled and enabled again: the cycle starts over from A after
            // its pause.
            bool enabled = false;
            bench.Call("TimedPropScenes", "SetBlendEnabled", {&enabled});
            StepQuarters(bench, 1);
            enabled = true;
            bench.Call("TimedPropScenes", "SetBlendEnabled", {&enabled});
            StepQuarters(bench, 8);
            EXPECT_EQ(bench.Text("TimedPropScenes", "Blend"), "A=off B=on blend=0.125");
        });
}

TEST(ScrollingBlendEffectTest, ScrollsAlongUByTheSpeedAndAlongVByARandomPartOfItPerDirectionAndShufflesByName)
{
    struct Row
    {
        Vector2f direction;
    };
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            for (const Row& row : {Row{Vector2f(1.0F, 1.0F)}, Row{Vector2f(-1.0F, -1.0F)}})
            {
                SCOPED_TRACE(row.direction.x);
                Vector2f direction = row.direction;
                bench.Call("TimedPropScenes", "MakeBlend", {&direction});
                StepQuarters(bench, 8);
                // u: 8 frames of 0.125; v: 8 random parts of -0.125.
                const Vector2f offset = bench.Value<Vector2f>("TimedPropScenes", "Offset");
                EXPECT_EQ(offset.x, direction.x * 1.0F);
                EXPECT_LE(offset.y * direction.y, 0.0F);
                EXPECT_GE(offset.y * direction.y, -1.0F);
                EXPECT_NE(offset.y, 0.0F);
                const std::string scroll = bench.Text("TimedPropScenes", "Scroll");
                const size_t material = scroll.find(" material=");
                ASSERT_NE(material, std::string::npos);
                EXPECT_EQ(scroll.substr(0, material), scroll.substr(material + 10)) << scroll;
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }

            // The shuffle, started by name: every half second each direction
            // becomes +1 or -1.
            Vector2f half(0.5F, 0.5F);
            bench.Call("TimedPropScenes", "MakeBlend", {&half});
            StepQuarters(bench, 1);
            bench.Call("TimedPropScenes", "StartShuffle");
            StepQuarters(bench, 1);
            EXPECT_EQ(bench.Value<Vector2f>("TimedPropScenes", "Direction"), half);
            StepQuarters(bench, 1);
            const Vector2f shuffled = bench.Value<Vector2f>("TimedPropScenes", "Direction");
            EXPECT_EQ(std::fabs(shuffled.x), 1.0F);
            EXPECT_EQ(std::fabs(shuffled.y), 1.0F);
        });
}
} // namespace
