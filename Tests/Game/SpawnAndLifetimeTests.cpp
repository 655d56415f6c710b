// The spawn, lifetime and animation-start components in the bench: spawners'
// spawn frames and counts (count 3 and count 0), one extra turn for all with
// the copies kept as children, the extra turn that takes the spawner's
// quaternion components, a draw of exactly 1 that stops a spawn with an
// index error until the next frame; objects destroying themselves with and
// without releasing their children and by the engine's timed destroy; clip
// players and animation speeds.
#include "Runtime/Math/Rand.h"
#include "Runtime/Scripting/RandomBindings.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <string>

namespace
{
// Frames of 0.15 s: a spawn every 1/3 s never falls near a frame's end.
const double kSpawnFrame = 0.15;

struct SpawnerRow
{
    const char* name;
    // The frames (from 1) in which the spawner spawned.
    const char* frames;
    // SpawnScenes.Copies after the run.
    const char* copies;
};

TEST(SpawnTest, SpawnersSpawnCountPlusOneCopiesOneIntervalApartFirstAfterOneInterval)
{
    // count 3 over 1 s: at 0.45, 0.75, 1.05 and 1.35 s; count 0 acts as 1:
    // at 1.05 and 2.1 s; "Quirk" (count 1 over 0.5 s) at 0.6 and 1.05 s.
    const SpawnerRow rows[] = {
        {"Three", "3 5 7 9", "copies=4 children=0 turns=apart inside=true"},
        {"None", "7 14", "copies=2 children=0 turns=apart inside=true"},
        {"Same", "3 5 7 9", "copies=4 children=4 turns=same inside=true"},
        {"Apart", "3 5 7 9", "copies=4 children=0 turns=apart inside=true"},
        {"Quirk", "4 7", "copies=2 children=0 turns=same inside=true"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            GetScriptRand().SetSeed(144);
            bench.Call("SpawnScenes", "MakeSpawners");
            std::string frames[std::size(rows)];
            int spawned[std::size(rows)] = {};
            for (int frame = 1; frame <= 20; ++frame)
            {
                bench.StepFrameLasting(kSpawnFrame);
                for (size_t index = 0; index < std::size(rows); ++index)
                {
                    const int now = bench.Value<int>("SpawnScenes", "Spawned", {GameBench::String(rows[index].name)});
                    if (now != spawned[index])
                        frames[index] += (frames[index].empty() ? "" : " ") + std::to_string(frame);
                    spawned[index] = now;
                }
            }
            for (size_t index = 0; index < std::size(rows); ++index)
            {
                SCOPED_TRACE(rows[index].name);
                EXPECT_EQ(frames[index], rows[index].frames);
                EXPECT_EQ(bench.Text("SpawnScenes", "Copies", {GameBench::String(rows[index].name)}),
                          rows[index].copies);
            }
            // The extra turn of "Quirk" (no spread): its quaternion's
            // components, taken as degrees.
            EXPECT_EQ(bench.Text("SpawnScenes", "Draws", {GameBench::String("Quirk")}),
                      "chosen=0 turnChosen=true turn=" + bench.Text("SpawnScenes", "QuirkComponents"));
            EXPECT_LT(bench.Value<float>("SpawnScenes", "QuirkTurnError"), 1e-3F);
        });
}

// A draw of exactly 1 picks the index past the last prefab: the spawn stops
// at the look-up with an index error, no copy is made, timer and count stay,
// and the next frame spawns with new draws.
TEST(SpawnTest, ADrawOfExactlyOneStopsTheSpawnWithAnIndexErrorAndTheNextFrameSpawns)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            bench.Call("SpawnScenes", "MakeEdgeSpawner");
            bench.StepFrameLasting(kSpawnFrame);
            bench.StepFrameLasting(kSpawnFrame);
            EXPECT_EQ(bench.Text("SpawnScenes", "Copies", {GameBench::String("Edge")}),
                      "copies=0 children=0 turns=same inside=true");

            // x = 0 makes the next output w ^ (w >> 19): 0x7FFFFF, whose
            // fraction is exactly 1.
            const std::array<UInt32, 4> state = {0U, 12345U, 67890U, 0x7FFFF0U};
            Rand check;
            check.SetState(state);
            ASSERT_EQ(check.GetFloat(), 1.0F);
            GetScriptRand().SetState(state);
            bench.Log().Expect("IndexOutOfRangeException");
            bench.StepFrameLasting(kSpawnFrame);
            EXPECT_EQ(bench.Log().CountFailures("IndexOutOfRangeException"), 1);
            EXPECT_EQ(bench.Value<int>("SpawnScenes", "Spawned", {GameBench::String("Edge")}), 0);
            EXPECT_NEAR(bench.Value<float>("SpawnScenes", "Timer", {GameBench::String("Edge")}), 0.45F, 1e-5);
            EXPECT_EQ(bench.Text("SpawnScenes", "Copies", {GameBench::String("Edge")}),
                      "copies=0 children=0 turns=same inside=true");
            const std::string draws = bench.Text("SpawnScenes", "Draws", {GameBench::String("Edge")});
            EXPECT_EQ(draws.substr(0, draws.find(" turn=")), "chosen=2 turnChosen=true");

            bench.StepFrameLasting(kSpawnFrame);
            EXPECT_EQ(bench.Log().CountFailures("IndexOutOfRangeException"), 1);
            EXPECT_EQ(bench.Value<int>("SpawnScenes", "Spawned", {GameBench::String("Edge")}), 1);
            EXPECT_NEAR(bench.Value<float>("SpawnScenes", "Timer", {GameBench::String("Edge")}), 0.6F - 1.0F / 3.0F,
                        1e-5);
            EXPECT_EQ(bench.Text("SpawnScenes", "Copies", {GameBench::String("Edge")}),
                      "copies=1 children=0 turns=same inside=true");
        });
}

// Started in the first frame (0.15 s), due at 0.65 s: all there after the
// frame of 0.6 s, gone after the frame of 0.75 s, the released children at
// the scene root.
TEST(LifetimeTest, SelfDestroyingObjectsGoAfterTheirDelayReleasingTheirChildrenWhenAsked)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            bench.Call("LifetimeScenes", "Make");
            const std::string present = "Keeper:active:root KeptA:active:Keeper KeptB:active:Keeper "
                                        "Taker:active:root Taken:active:Taker Timed:active:root";
            for (int frame = 1; frame <= 4; ++frame)
            {
                bench.StepFrameLasting(kSpawnFrame);
                EXPECT_EQ(bench.Text("LifetimeScenes", "State"), present) << frame;
            }
            bench.StepFrameLasting(kSpawnFrame);
            EXPECT_EQ(bench.Text("LifetimeScenes", "State"),
                      "Keeper:missing KeptA:active:root KeptB:active:root Taker:missing Taken:missing Timed:missing");
        });
}

struct AnimationCheck
{
    int chosen;
    int playing;
    int swayEnabled;
    float swaySpeed;
    int bobEnabled;
    float bobSpeed;
};

AnimationCheck CheckOf(GameBench& bench, const std::string& name)
{
    return bench.Value<AnimationCheck>("AnimationStartScenes", "Check", {GameBench::String(name)});
}

TEST(AnimationStartTest, ClipPlayersPlayAClipOfTheirsAtASpeedWithinBoundsAndSpeedSettersStartNothing)
{
    const int kCount = 20;
    RunInGameBench(
        [&](GameBench& bench)
        {
            GetScriptRand().SetSeed(144);
            bench.Log().Expect("IndexOutOfRangeException");
            int count = kCount;
            bench.Call("AnimationStartScenes", "Make", {&count});
            bench.StepFrames(1);
            int chosen[2] = {};
            for (int index = 0; index < kCount; ++index)
            {
                SCOPED_TRACE(index);
                const AnimationCheck player = CheckOf(bench, "Player" + std::to_string(index));
                ASSERT_TRUE(player.chosen == 0 || player.chosen == 1);
                ++chosen[player.chosen];
                EXPECT_EQ(player.playing, 1);
                const float speed = player.chosen == 0 ? player.swaySpeed : player.bobSpeed;
                EXPECT_GE(speed, 0.7F);
                EXPECT_LE(speed, 1.5F);
                EXPECT_EQ(player.swayEnabled, player.chosen == 0 ? 1 : 0);
                EXPECT_EQ(player.bobEnabled, player.chosen == 1 ? 1 : 0);
                EXPECT_EQ(player.chosen == 0 ? player.bobSpeed : player.swaySpeed, 1.0F);

                const AnimationCheck setter = CheckOf(bench, "Speed" + std::to_string(index));
                EXPECT_EQ(setter.playing, 0);
                EXPECT_EQ(setter.swayEnabled, 0);
                EXPECT_GE(setter.swaySpeed, 0.7F);
                EXPECT_LE(setter.swaySpeed, 1.5F);
                EXPECT_NE(setter.swaySpeed, 1.0F);
                EXPECT_EQ(setter.bobSpeed, 1.0F);
            }
            EXPECT_GT(chosen[0], 0);
            EXPECT_GT(chosen[1], 0);
            // Without clips the start stops at the look-up: one index error,
            // nothing plays.
            EXPECT_EQ(bench.Log().CountFailures("IndexOutOfRangeException"), 1);
            const AnimationCheck empty = CheckOf(bench, "Empty");
            EXPECT_EQ(empty.chosen, -1);
            EXPECT_EQ(empty.playing, 0);
        });
}
} // namespace
