// The effect preview panel in the bench, over the bench's effect prefabs
// (two under "effects/bursts", three under "effects/loops", two under
// "effects/interface"), driven by taps: a finger pressed in one frame and
// lifted in the next at the centre of a control of the panel's last layout,
// which the touch layer's mouse emulation hands to the GUI as a pointer down
// and a pointer up. The radio toggles, folder changes hiding every copy,
// switching the shown effect of a folder (the new one at once, the old one at
// the next GUI pass, its particles cleared when shown again), extra GUI
// events in a frame, and the first folder's copies living ten seconds each.
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Math/Vector2.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace
{
// The panel's entries with every copy hidden.
const char kAllHidden[] = "B=[Glow:00:hidden Rain:00:hidden Smoke:00:hidden] C=[Sparkle:00:hidden Stars:00:hidden]";

// Before a frame: a finger pressed on a control of the panel (row "toggles"
// or "list", by index) and one frame run, so that the step's first frame
// lifts it.
std::function<void(GameBench&)> Tap(const char* row, int index)
{
    return [row, index](GameBench& bench)
    {
        int argument = index;
        const Vector2f point =
            bench.Value<Vector2f>("PanelChecks", "ControlPoint", {GameBench::String(row), &argument});
        bench.Fingers().Press(0, point);
        bench.StepFrames(1);
        bench.Fingers().Lift(0);
    };
}

void MakeEffectPreviewPanel(GameBench& bench)
{
    bench.Call("PanelChecks", "Make");
    bench.StepFrames(2);
}

TEST(EffectPreviewPanelTest, RadioTogglesPickOneFolderAndChangingTheFolderHidesEveryCopy)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeEffectPreviewPanel(bench);
            EXPECT_TRUE(bench.Value<bool>("PanelChecks", "CopiesUnderThePanel"));
            const std::string hidden = kAllHidden;
            bench.ExpectTextSteps(
                {
                    {nullptr, 0, "None toggles=000 " + hidden + " bursts="},
                    {Tap("toggles", 2), 1, "Interface toggles=001 " + hidden + " bursts="},
                    // A radio toggle that is on stays on.
                    {Tap("toggles", 2), 1, "Interface toggles=001 " + hidden + " bursts="},
                    {Tap("toggles", 1), 1, "Loops toggles=010 " + hidden + " bursts="},
                    {Tap("list", 1), 1,
                     "Loops toggles=010 B=[Glow:00:hidden Rain:11:active Smoke:00:hidden] "
                     "C=[Sparkle:00:hidden Stars:00:hidden] bursts="},
                    // The other folder hides the effect that was on.
                    {Tap("toggles", 2), 1, "Interface toggles=001 " + hidden + " bursts="},
                    {Tap("list", 0), 1,
                     "Interface toggles=001 B=[Glow:00:hidden Rain:00:hidden Smoke:00:hidden] "
                     "C=[Sparkle:11:active Stars:00:hidden] bursts="},
                    {Tap("toggles", 0), 1, "Bursts toggles=100 " + hidden + " bursts="},
                },
                "PanelChecks", "State");
        });
}

TEST(EffectPreviewPanelTest, AnEffectSwitchedOnStartsAtOnceAndTheOneShownBeforeHidesAtTheNextPass)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeEffectPreviewPanel(bench);
            Tap("toggles", 1)(bench);
            bench.StepFrames(2);
            const auto expectLists = [&bench](const char* atUpdate, const char* atEnd)
            {
                EXPECT_EQ(bench.Text("PanelChecks", "AtUpdate"), atUpdate);
                EXPECT_EQ(bench.Text("PanelChecks", "Lists"), atEnd);
            };

            Tap("list", 0)(bench);
            bench.StepFrames(1);
            const char kGlowOn[] =
                "B=[Glow:11:active Rain:00:hidden Smoke:00:hidden] C=[Sparkle:00:hidden Stars:00:hidden]";
            expectLists(kGlowOn, kGlowOn);
            bench.StepFrames(15);
            const int glowShown = bench.Value<int>("PanelChecks", "ParticlesOf", {GameBench::String("Glow")});
            EXPECT_GE(glowShown, 15);

            // Smoke, listed after Glow: on at once in the pointer's pass;
            // Glow, off in that pass, is hidden in the next one (the repaint's
            // layout) and keeps its particles while hidden.
            Tap("list", 2)(bench);
            bench.StepFrames(1);
            expectLists("B=[Glow:01:active Rain:00:hidden Smoke:11:active] C=[Sparkle:00:hidden Stars:00:hidden]",
                        "B=[Glow:00:hidden Rain:00:hidden Smoke:11:active] C=[Sparkle:00:hidden Stars:00:hidden]");
            const int glowHidden = bench.Value<int>("PanelChecks", "ParticlesOf", {GameBench::String("Glow")});
            EXPECT_GE(glowHidden, glowShown);

            // Rain, listed before Smoke: Smoke's own toggle runs later in the
            // same pass and hides it there.
            Tap("list", 1)(bench);
            bench.StepFrames(1);
            const char kRainOn[] =
                "B=[Glow:00:hidden Rain:11:active Smoke:00:hidden] C=[Sparkle:00:hidden Stars:00:hidden]";
            expectLists(kRainOn, kRainOn);

            // Glow again: its systems and its child's were cleared and
            // replayed, so only the particles of the last frame are there.
            Tap("list", 0)(bench);
            bench.StepFrames(1);
            const int glowAgain = bench.Value<int>("PanelChecks", "ParticlesOf", {GameBench::String("Glow")});
            EXPECT_GT(glowAgain, 0);
            EXPECT_LT(glowAgain, 3);

            // The toggle of the effect that is on switches it off.
            Tap("list", 0)(bench);
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("PanelChecks", "Lists"), kAllHidden);
        });
}

TEST(EffectPreviewPanelTest, FurtherGUIEventsInTheFrameOfATapLeaveTheSameState)
{
    // The same taps on two panels in turn, the second with two key events
    // queued behind each tap's pointer up: one OnGUI pass per event.
    RunInGameBench(
        [](GameBench& bench)
        {
            std::string states[2];
            for (int extra = 0; extra < 2; ++extra)
            {
                MakeEffectPreviewPanel(bench);
                for (const auto& [row, index] : {std::pair("toggles", 1), std::pair("list", 0), std::pair("list", 2),
                                                 std::pair("list", 1), std::pair("toggles", 2)})
                {
                    Tap(row, index)(bench);
                    for (int key = 0; key < 2 * extra; ++key)
                    {
                        InputEvent event;
                        event.type = InputEvent::kKeyDown;
                        event.keycode = 'a';
                        event.character = 'a';
                        GetGUIManager().QueueEvent(event);
                    }
                    bench.StepFrames(1);
                    states[extra] += bench.Text("PanelChecks", "State") + "\n";
                }
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
            EXPECT_EQ(states[0], states[1]);
            EXPECT_NE(states[0].find("Interface toggles=001 " + std::string(kAllHidden)), std::string::npos)
                << states[0];
        });
}

TEST(EffectPreviewPanelTest, EachPressOfAFirstFolderButtonMakesACopyThatLivesTenSeconds)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeEffectPreviewPanel(bench);
            const std::string flash = "Flash(Clone)@(0, 0, 0)";
            const std::string state = "Bursts toggles=100 " + std::string(kAllHidden) + " bursts=";
            // 10 s are 300 frames; the second press comes 60 frames (2 s)
            // after the first.
            bench.ExpectTextSteps(
                {
                    {Tap("toggles", 0), 1, state},
                    {Tap("list", 0), 1, state + flash},
                    {nullptr, 58, state + flash},
                    {Tap("list", 0), 1, state + flash + "," + flash},
                    {nullptr, 235, state + flash + "," + flash},
                    {nullptr, 10, state + flash},
                    {nullptr, 50, state + flash},
                    {nullptr, 10, state},
                },
                "PanelChecks", "State");
        });
}
} // namespace
