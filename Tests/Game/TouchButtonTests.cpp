// The touch button's cases as a table of finger steps: a press scale of 1
// (frame and sound in the press frame), a drag out and a release outside, out
// and back in and a release inside (the event order), a second touch during
// the click hold, the message to a target with and without a receiver; and
// the wake-up: entries by name, the camera found, a box 0.4 deep added to an
// object without a collider.
#include "Runtime/Math/Vector3.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
const Vector3f kOnTouch(0.0F, 0.0F, 0.0F);
const Vector3f kOffTouch(0.0F, 3.0F, 0.0F);

// A step: the finger's event before it, the frames it runs, then the
// button's state when one is given.
struct TouchStep
{
    std::function<void(GameBench&)> before;
    int frames;
    std::string state;
};

struct TouchButtonCase
{
    const char* name;
    float pressScale;
    // 0 no target, 1 a target with a receiver, 2 one without.
    int target;
    std::vector<TouchStep> steps;
    std::string journal;
};

std::function<void(GameBench&)> PressOn()
{
    return [](GameBench& bench) { bench.Fingers().PressAt(0, kOnTouch); };
}

std::function<void(GameBench&)> MoveTo(const Vector3f& point)
{
    return [point](GameBench& bench) { bench.Fingers().MoveTo(0, point); };
}

std::function<void(GameBench&)> Lift()
{
    return [](GameBench& bench) { bench.Fingers().Lift(0); };
}

TEST(TouchButtonTest, PressesFollowTheFingerInAndOutAndClickOnAReleaseInside)
{
    // The click hold of 0.3 s lasts 9 frames of 1/30 s.
    const TouchButtonCase cases[] = {
        {"press scale 1",
         1.0F,
         0,
         {
             {PressOn(), 1, "entry=1 scale=1 busy=true sounds=1/0/0 held=1"},
             {Lift(), 1, "entry=2 scale=1 busy=true sounds=1/0/1 held=1"},
             {{}, 8, "entry=2 scale=1 busy=true sounds=1/0/1 held=1"},
             {{}, 2, "entry=2 scale=1 busy=false sounds=1/0/1 held=1"},
         },
         "entered clicked"},
        // The scale grows over 0.05 s before the press sound and frame.
        {"dragged out and released outside",
         1.1F,
         1,
         {
             {PressOn(), 1, "entry=0 scale=1 busy=true sounds=0/0/0 held=0"},
             {{}, 2, "entry=1 scale=1.1 busy=true sounds=1/0/0 held=1"},
             {MoveTo(kOffTouch), 3, "entry=2 scale=1 busy=true sounds=1/1/0 held=1"},
             {Lift(), 2, "entry=2 scale=1 busy=false sounds=1/1/0 held=1"},
         },
         "exited"},
        {"out and back in, released inside",
         1.1F,
         1,
         {
             {PressOn(), 3, "entry=1 scale=1.1 busy=true sounds=1/0/0 held=1"},
             {MoveTo(kOffTouch), 3, "entry=2 scale=1 busy=true sounds=1/1/0 held=1"},
             {MoveTo(kOnTouch), 3, "entry=1 scale=1.1 busy=true sounds=2/1/0 held=2"},
             {Lift(), 3, "entry=2 scale=1 busy=true sounds=2/1/1 held=2"},
             {{}, 10, "entry=2 scale=1 busy=false sounds=2/1/1 held=2"},
         },
         "exited entered target entered clicked"},
        {"a second touch during the click hold",
         1.0F,
         1,
         {
             {PressOn(), 1, ""},
             {Lift(), 3, "entry=2 scale=1 busy=true sounds=1/0/1 held=1"},
             {PressOn(), 1, "entry=2 scale=1 busy=true sounds=1/0/1 held=1"},
             {Lift(), 10, "entry=2 scale=1 busy=false sounds=1/0/1 held=1"},
         },
         "target entered clicked"},
        // The engine reports the missing receiver; the click goes on.
        {"a target without a receiver",
         1.0F,
         2,
         {
             {PressOn(), 1, ""},
             {Lift(), 1, "entry=2 scale=1 busy=true sounds=1/0/1 held=1"},
         },
         "entered clicked"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.Log().Expect("OnTouchClick");
            for (const TouchButtonCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                float scale = row.pressScale;
                // The box the button adds for itself.
                bool collider = false;
                int target = row.target;
                bench.Call("TouchButtonScenes", "MakeButton", {&scale, &collider, &target});
                bench.StepFrames(1);
                for (size_t index = 0; index < row.steps.size(); ++index)
                {
                    const TouchStep& step = row.steps[index];
                    if (step.before)
                        step.before(bench);
                    bench.StepFrames(step.frames);
                    if (!step.state.empty())
                    {
                        EXPECT_EQ(bench.Text("TouchButtonScenes", "State"), step.state) << "step " << index;
                    }
                }
                EXPECT_EQ(bench.TakeJournal(), row.journal);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}

std::function<void(GameBench&)> Show(bool shown)
{
    return [shown](GameBench& bench)
    {
        bool value = shown;
        bench.Call("TouchButtonScenes", "Show", {&value});
    };
}

// A press cut short by hiding the button (a click that pauses the game hides
// the bar's buttons) ends there: shown again, the button is back to its
// released entry and scale and takes the next press.
TEST(TouchButtonTest, HidingTheButtonEndsAPressAndTheNextPressStartsAnew)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            float scale = 1.1F;
            bool collider = false;
            int target = 0;
            bench.Call("TouchButtonScenes", "MakeButton", {&scale, &collider, &target});
            bench.StepFrames(1);
            const TouchStep steps[] = {
                {PressOn(), 3, "entry=1 scale=1.1 busy=true sounds=1/0/0 held=1"},
                {Show(false), 1, ""},
                {Show(true), 1, "entry=2 scale=1 busy=false sounds=0/0/0 held=1"},
                {Lift(), 2, "entry=2 scale=1 busy=false sounds=0/0/0 held=1"},
                {PressOn(), 3, "entry=1 scale=1.1 busy=true sounds=1/0/0 held=2"},
            };
            for (size_t index = 0; index < std::size(steps); ++index)
            {
                const TouchStep& step = steps[index];
                step.before(bench);
                bench.StepFrames(step.frames);
                if (!step.state.empty())
                {
                    EXPECT_EQ(bench.Text("TouchButtonScenes", "State"), step.state) << "step " << index;
                }
            }
            EXPECT_EQ(bench.TakeJournal(), "");
        });
}

// The button's sounds follow the player's sound volume: none once the sounds
// are switched off. The audio is never mixed, so the press sound is still
// playing when it is looked at however slow the machine.
TEST(TouchButtonTest, SoundsPlayAtTheSoundVolume)
{
    RunWithUnmixedAudio(
        [](GameBench& bench)
        {
            for (float volume : {1.0F, 0.25F, 0.0F})
            {
                SCOPED_TRACE(volume);
                bench.Call("TouchButtonScenes", "SetSoundVolume", {&volume});
                float scale = 1.0F;
                bool collider = false;
                int target = 0;
                bench.Call("TouchButtonScenes", "MakeButton", {&scale, &collider, &target});
                bench.StepFrames(1);
                bench.Fingers().PressAt(0, kOnTouch);
                bench.StepFrames(1);
                EXPECT_EQ(bench.Value<float>("TouchButtonScenes", "PressVolume"), volume);
                bench.Fingers().Lift(0);
                bench.StepFrames(1);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}

TEST(TouchButtonTest, WakingFindsTheEntriesAndTheCameraAndAddsADeepBoxWithoutACollider)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            for (bool collider : {false, true})
            {
                SCOPED_TRACE(collider ? "with a unit box" : "without a collider");
                float scale = 1.1F;
                int target = 0;
                bench.Call("TouchButtonScenes", "MakeButton", {&scale, &collider, &target});
                // An existing box is kept as the shape mesh fitted it to the
                // flat sprite; none gets a box 0.4 deep.
                EXPECT_EQ(bench.Text("TouchButtonScenes", "Woken"),
                          collider ? "1/2/2 depth=0 camera=Main Camera" : "1/2/2 depth=0.4 camera=Main Camera");
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}
} // namespace
