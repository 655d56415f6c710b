// The small effects in the bench: the emitter toggle's modes and its one
// pending revert, the prefab copied at start with and without stripping,
// and the slowed body's reveal around its threshold.
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <string>

TEST(SmallEffectTest, EmitterTogglePulsesByModeAndRevertsOnceAfterTheLastPulse)
{
    struct Row
    {
        int mode;
        // Emitting after the pulse, and after the revert.
        bool pulsed;
        bool reverted;
    };
    // The emitter emits as it comes: a mode it does not act on leaves it so.
    for (const Row& row : {Row{1, true, false}, Row{2, false, true}, Row{3, true, true}})
    {
        SCOPED_TRACE(row.mode);
        RunInGameBench(
            [&](GameBench& bench)
            {
                int mode = row.mode;
                bench.Call("SmallEffects", "MakeToggle", {&mode});
                bench.StepFrames(1);
                bench.Call("SmallEffects", "Pulse");
                EXPECT_EQ(bench.Value<bool>("SmallEffects", "Emitting"), row.pulsed);
                // A second pulse 0.3 s later moves the revert: still pulsed
                // 0.5 s after the first, reverted 0.5 s after the second.
                bench.StepFrames(9);
                bench.Call("SmallEffects", "Pulse");
                bench.StepFrames(9);
                EXPECT_EQ(bench.Value<bool>("SmallEffects", "Emitting"), row.pulsed);
                bench.StepFrames(8);
                EXPECT_EQ(bench.Value<bool>("SmallEffects", "Emitting"), row.reverted);
            });
    }
}

TEST(SmallEffectTest, PrefabSpawnOnStartCopiesThePrefabAndAttachesObjects)
{
    struct Row
    {
        bool strip;
        const char* spawned;
    };
    for (const Row& row : {Row{false, "(2, 1, 0) behaviours=2 flag=Kit(Clone)@(2, 2, 0)"},
                           Row{true, "(2, 1, 0) behaviours=0 flag=Kit(Clone)@(2, 2, 0)"}})
    {
        SCOPED_TRACE(row.strip);
        RunInGameBench(
            [&](GameBench& bench)
            {
                bool strip = row.strip;
                bench.Call("SmallEffects", "MakeSpawner", {&strip});
                bench.StepFrames(2);
                EXPECT_EQ(bench.Text("SmallEffects", "Spawned"), row.spawned);
            });
    }
}

TEST(SmallEffectTest, SlowBodyRevealShowsTheChildrenBelowTheThreshold)
{
    struct Row
    {
        const char* name;
        float speed;
        float threshold;
        const char* child;
    };
    const Row rows[] = {
        {"below", 1.0F, 2.0F, "active"},
        {"above", 3.0F, 2.0F, "inactive"},
        {"at rest with a zero threshold", 0.0F, 0.0F, "inactive"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const Row& row : rows)
            {
                SCOPED_TRACE(row.name);
                float speed = row.speed;
                float threshold = row.threshold;
                bench.Call("SmallEffects", "MakeReveal", {&speed, &threshold});
                bench.StepFrames(2);
                EXPECT_EQ(bench.Text("BenchScene", "Active", {GameBench::String("Slow Child")}), row.child);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}
