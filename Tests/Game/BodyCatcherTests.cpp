// The body catcher in the bench: a thrown body caught by collision and by
// capture is replaced after the delay by a fresh body of the selected type
// at the spawn point with the spawn sound; untagged objects pass; two
// catches relaunch twice; a destroyed catcher hears no more throws.
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
void MakeCatcherAndThrow(GameBench& bench)
{
    bench.Call("CatcherScenes", "Make");
    bench.StepFrames(1);
    bench.Call("CatcherScenes", "Throw");
    bench.StepFrames(1);
    bench.TakeJournal();
}

void Catch(GameBench& bench, bool byCapture, bool tagged)
{
    bench.Call("CatcherScenes", "Catch", {&byCapture, &tagged});
}
} // namespace

TEST(BodyCatcherTest, ACaughtBodyIsReplacedByAFreshOneAtTheSpawnPoint)
{
    for (const bool byCapture : {false, true})
    {
        SCOPED_TRACE(byCapture ? "by capture" : "by collision");
        RunInGameBench(
            [&](GameBench& bench)
            {
                MakeCatcherAndThrow(bench);
                Catch(bench, byCapture, true);
                // Caught: the catch message reaches the body without an error
                // entry, and nothing is replaced before the delay.
                bench.StepFrames(10);
                EXPECT_EQ(bench.TakeJournal(), "");
                EXPECT_EQ(bench.Text("CatcherScenes", "Body").rfind("Body B(Clone) near=false", 0), 0U);
                bench.StepFrames(20);
                // The old body went without counting as lost; the new one
                // flies from the spawn point and is the launcher's body.
                EXPECT_EQ(bench.TakeJournal(), "Body B(Clone).awake");
                EXPECT_EQ(bench.Text("CatcherScenes", "Body"), "Body B(Clone) near=true v=(1, 0, 0)");
                bench.Call("CatcherScenes", "Press");
                bench.StepFrames(1);
                const std::string journal = bench.TakeJournal();
                EXPECT_EQ(journal.rfind("Pop(Clone)@", 0), 0U) << journal;
                EXPECT_NE(journal.find(" bodyDestroyed(Body B(Clone))"), std::string::npos) << journal;
                EXPECT_EQ(bench.Text("CatcherScenes", "Body"), "no body");
            });
    }
}

// The spawn sound plays once, at the spawn point and the sound volume, on an
// object of its own made in the frame the new body appears, which goes once
// the clip (0.1 s) has played in game time. The audio is never mixed, so the
// sound is still playing when it is looked at however slow the machine.
TEST(BodyCatcherTest, TheSpawnSoundPlaysAtTheSpawnPointAsTheNewBodyAppears)
{
    RunWithUnmixedAudio(
        [](GameBench& bench)
        {
            float volume = 0.25F;
            bench.Call("CatcherScenes", "SetSoundVolume", {&volume});
            MakeCatcherAndThrow(bench);
            Catch(bench, false, true);
            std::string journal;
            int frames = 0;
            while (journal.empty() && frames < 30)
            {
                EXPECT_EQ(bench.Text("CatcherScenes", "SpawnSounds"), "none") << frames;
                bench.StepFrames(1);
                ++frames;
                journal = bench.TakeJournal();
            }
            EXPECT_EQ(journal, "Body B(Clone).awake");
            EXPECT_EQ(bench.Text("CatcherScenes", "SpawnSounds"), "One shot audio@(0, 3, 0) volume=0.25 playing=true");
            bench.StepFrames(5);
            EXPECT_EQ(bench.Text("CatcherScenes", "SpawnSounds"), "none");
            EXPECT_EQ(bench.TakeJournal(), "");
        });
}

TEST(BodyCatcherTest, UntaggedObjectsPassAndTwoCatchesRelaunchTwice)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeCatcherAndThrow(bench);
            Catch(bench, false, false);
            bench.StepFrames(30);
            EXPECT_EQ(bench.TakeJournal(), "");
            EXPECT_EQ(bench.Text("CatcherScenes", "Body").rfind("Body B(Clone) near=false", 0), 0U);

            Catch(bench, true, true);
            bench.StepFrames(3);
            Catch(bench, true, true);
            bench.StepFrames(30);
            EXPECT_EQ(bench.TakeJournal(), "Body B(Clone).awake Body B(Clone).awake");
            EXPECT_EQ(bench.Text("CatcherScenes", "Body"), "Body B(Clone) near=true v=(1, 0, 0)");
        });
}

TEST(BodyCatcherTest, ADestroyedCatcherNoLongerHearsLaunches)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeCatcherAndThrow(bench);
            EXPECT_EQ(bench.Text("CatcherScenes", "Prefab"), "Body B");
            bench.Call("CatcherScenes", "DestroyCatcher");
            bench.Call("CatcherScenes", "SelectNext");
            bench.StepFrames(1);
            bench.Call("CatcherScenes", "Throw");
            EXPECT_EQ(bench.Text("CatcherScenes", "Prefab"), "Body B");
        });
}
