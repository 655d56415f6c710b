// Motion sequences in the bench, over frames of 1/32 s (exact in binary, so
// the waits end on known frames): the default pop's slide, growth, sound and
// clip, a second run during the first, each starter's trigger, the pad
// change that clears the launcher's body, and the tap toggle's cases.
#include "Runtime/Math/Vector3.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
constexpr double kSequenceFrame = 1.0 / 32.0;

std::function<void(GameBench&)> Frames(int count)
{
    return [count](GameBench& bench)
    {
        for (int index = 0; index < count; ++index)
            bench.StepFrameLasting(kSequenceFrame);
    };
}

void MakePopper(GameBench& bench, const char* starter, bool withSequence = true)
{
    bench.Call("SequenceScenes", "MakePopper", {GameBench::String(starter), &withSequence});
}

// The pop tests run with unmixed audio: the pop sound's one-shots stay, so
// "shots" counts the sounds started.

// The default pop from the frame its run starts (frame 1): home at z 3, size
// zero; the slide after 0.1 s (frame 4, t = 0.9375, then 1) with the sound;
// the growth after 0.2 s (frame 7, 5/32 a frame, 1 at frame 13).
const std::vector<TextStep> kDefaultPop = {
    {Frames(1), 0, "z=3 size=0,0,0 shots=0@0 clip=pop"},
    {Frames(2), 0, "z=3 size=0,0,0 shots=0@0 clip=pop"},
    {Frames(1), 0, "z=17.0625 size=0,0,0 shots=1@0.5 clip=pop"},
    {Frames(1), 0, "z=18 size=0,0,0 shots=1@0.5 clip=pop"},
    {Frames(1), 0, "z=18 size=0,0,0 shots=1@0.5 clip=pop"},
    {Frames(1), 0, "z=18 size=0.15625,0.15625,0.15625 shots=1@0.5 clip=pop"},
    {Frames(5), 0, "z=18 size=0.9375,0.9375,0.9375 shots=1@0.5 clip=pop"},
    {Frames(1), 0, "z=18 size=1,1,1 shots=1@0.5 clip=pop"},
};

TEST(MotionSequenceTest, TheDefaultPopSlidesWithItsSoundAndGrowsFromNothingAndASecondRunStartsOver)
{
    RunWithUnmixedAudio(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            float volume = 0.5F;
            bench.Call("SequenceScenes", "SetSoundVolume", {&volume});
            MakePopper(bench, "none");
            bench.StepFrames(1);
            bench.Call("SequenceScenes", "Watch");
            // The run's first step is in the call: clip and home at once.
            EXPECT_EQ(bench.Text("SequenceScenes", "Pop"), "z=3 size=0,0,0 shots=0@0 clip=pop");
            bench.TakeJournal();
            std::vector<TextStep> steps(kDefaultPop.begin() + 1, kDefaultPop.end());
            steps.front().before = Frames(3);
            bench.ExpectTextSteps(steps, "SequenceScenes", "Pop");
            // The run ends at the resumption after the growth.
            EXPECT_EQ(bench.TakeJournal(), "");
            Frames(1)(bench);
            EXPECT_EQ(bench.TakeJournal(), "Watcher.end");

            // A second run in the middle of a first (after its slide, before
            // its growth ends): back home with size zero at once, and both end.
            bench.Call("SequenceScenes", "Watch");
            Frames(8)(bench);
            bench.Call("SequenceScenes", "Watch");
            EXPECT_EQ(bench.Text("SequenceScenes", "Pop"), "z=3 size=0,0,0 shots=2@0.5 clip=pop");
            Frames(20)(bench);
            EXPECT_EQ(bench.Text("SequenceScenes", "Pop"), "z=18 size=1,1,1 shots=3@0.5 clip=pop");
            EXPECT_EQ(bench.TakeJournal(), "Watcher.end Watcher.end");
        });
}

TEST(MotionSequenceTest, EachStarterRunsTheSequenceOnItsTrigger)
{
    struct Row
    {
        const char* starter;
        // After the popper is made, two frames and then this; none: nothing.
        std::function<void(GameBench&)> trigger;
        // The run starts in the next frame (at a start), not at once.
        bool atStart;
    };
    const Row rows[] = {
        // Enabled with its object: the run starts before the sequence's own
        // start and still slides from the object's place.
        {"SequencePlayer", {}, false},
        {"SequenceStarter", {}, true},
        {"none", [](GameBench& bench) { bench.Call("SequenceScenes", "MakeLink"); }, true},
        {"EventCoroutineStarter", [](GameBench& bench) { bench.Call("SequenceScenes", "ChangePad"); }, false},
    };
    RunWithUnmixedAudio(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            float volume = 0.5F;
            bench.Call("SequenceScenes", "SetSoundVolume", {&volume});
            for (const Row& row : rows)
            {
                SCOPED_TRACE(row.starter);
                MakePopper(bench, row.starter);
                std::vector<TextStep> steps = kDefaultPop;
                if (row.trigger)
                {
                    // Made, started and idle for a frame; then the trigger.
                    Frames(2)(bench);
                    EXPECT_EQ(bench.Text("SequenceScenes", "Pop"), "z=3 size=1,1,1 shots=0@0 clip=none");
                    row.trigger(bench);
                }
                if (row.atStart)
                    steps.front().before = Frames(2);
                bench.ExpectTextSteps(steps, "SequenceScenes", "Pop");
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}

TEST(MotionSequenceTest, APlayerRestartsOnEachEnableAndItsDisableStopsOnlyTheWait)
{
    RunWithUnmixedAudio(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            MakePopper(bench, "SequencePlayer");
            Frames(20)(bench);
            EXPECT_EQ(bench.Text("SequenceScenes", "Pop"), "z=18 size=1,1,1 shots=1@1 clip=pop");
            // Enabled again: home and size zero at once; disabled in the
            // wait, the slide and growth still finish on the sequence.
            bool enabled = false;
            bench.Call("SequenceScenes", "SetStarterEnabled", {GameBench::String("SequencePlayer"), &enabled});
            enabled = true;
            bench.Call("SequenceScenes", "SetStarterEnabled", {GameBench::String("SequencePlayer"), &enabled});
            EXPECT_EQ(bench.Text("SequenceScenes", "Pop"), "z=3 size=0,0,0 shots=1@1 clip=pop");
            Frames(2)(bench);
            enabled = false;
            bench.Call("SequenceScenes", "SetStarterEnabled", {GameBench::String("SequencePlayer"), &enabled});
            Frames(20)(bench);
            EXPECT_EQ(bench.Text("SequenceScenes", "Pop"), "z=18 size=1,1,1 shots=2@1 clip=pop");
        });
}

TEST(MotionSequenceTest, APadChangeRunsTheSequenceAndThenDestroysTheLaunchersCurrentBody)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            bench.Call("SequenceScenes", "MakeLauncher");
            MakePopper(bench, "EventCoroutineStarter");
            Frames(2)(bench);
            // Two quick changes run the sequence twice; the first run's end
            // destroys "Body", the second's the body current then.
            bench.Call("SequenceScenes", "ChangePad");
            Frames(1)(bench);
            bench.Call("SequenceScenes", "ChangePad");
            Frames(12)(bench);
            EXPECT_EQ(bench.Text("SequenceScenes", "Bodies"), "Body=active Body 2=missing");
            Frames(1)(bench);
            EXPECT_EQ(bench.Text("SequenceScenes", "Bodies"), "Body=missing Body 2=missing");
            bench.Call("SequenceScenes", "NextBody");
            Frames(1)(bench);
            EXPECT_EQ(bench.Text("SequenceScenes", "Bodies"), "Body=missing Body 2=missing");
            bench.Call("BenchScene", "Clear");
            bench.StepFrames(1);

            // Without a sequence a change does nothing: the body stays.
            bench.Call("SequenceScenes", "MakeLauncher");
            MakePopper(bench, "EventCoroutineStarter", false);
            Frames(2)(bench);
            bench.Call("SequenceScenes", "ChangePad");
            Frames(20)(bench);
            EXPECT_EQ(bench.Text("SequenceScenes", "Bodies"), "Body=active Body 2=missing");
        });
}

TEST(TapToggleTest, AReleaseShowsTheSpriteOnTheToggleAndHidesItOffItPausedOrTooFar)
{
    struct Row
    {
        const char* name;
        // The toggle's camera 60 units away, not the main camera 10 away.
        bool farCamera;
        bool shown;
        bool paused;
        // Where the finger lifts (world, through the main camera).
        Vector3f lift;
        const char* toggled;
    };
    const Vector3f kOnToggle(0.0F, 0.0F, 0.0F);
    const Vector3f kOffToggle(-1.5F, -1.5F, 0.0F);
    const Row rows[] = {
        {"hidden, on the toggle: shown, its clip from the start", false, false, false, kOnToggle, "active clip=pop"},
        {"shown, on the toggle: nothing", false, true, false, kOnToggle, "active clip=none"},
        {"shown, paused, on the toggle: hidden", false, true, true, kOnToggle, "inactive clip=none"},
        {"hidden, paused, on the toggle: stays hidden", false, false, true, kOnToggle, "inactive clip=none"},
        {"shown, lifted off the toggle: hidden", false, true, false, kOffToggle, "inactive clip=none"},
        // Its camera's ray meets the collider beyond the toggle's 50 units.
        {"hidden, on a toggle too far: stays hidden", true, false, false, kOnToggle, "inactive clip=none"},
        {"shown, on a toggle too far: hidden", true, true, false, kOnToggle, "inactive clip=none"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            for (const Row& row : rows)
            {
                SCOPED_TRACE(row.name);
                bool farCamera = row.farCamera;
                bench.Call("SequenceScenes", "MakeToggle", {&farCamera});
                bench.StepFrames(1);
                bool shown = row.shown;
                bench.Call("SequenceScenes", "SetShown", {&shown});
                bool paused = row.paused;
                bench.Call("SequenceScenes", "SetPaused", {&paused});
                bench.Fingers().PressAt(0, kOnToggle);
                bench.StepFrames(1);
                bench.Fingers().MoveTo(0, row.lift);
                bench.StepFrames(1);
                bench.Fingers().Lift(0);
                bench.StepFrames(1);
                EXPECT_EQ(bench.Text("SequenceScenes", "Toggled"), row.toggled);
                paused = false;
                bench.Call("SequenceScenes", "SetPaused", {&paused});
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}
} // namespace
