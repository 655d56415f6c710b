// The pause menu, the pausing overlay and the in-level bar in the bench
// (PauseMenuChecks; the overlay of GameStateChecks): pausing and resuming
// (the menu's panel, the pause flag, the time scale, the bar hidden, then
// shown and laid out again), the time scale restored when the menu goes, a
// level without a menu, the overlay's enable and disable, the row skipping
// inactive, missing and destroyed items, the body-type selector by the
// launcher's body types, and the selector message.
#include "Runtime/Input/TimeManager.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
const char kBarShown[] = "bar active button active selector active arrow active";
const char kBarHidden[] = "bar inactive button inactive selector inactive arrow inactive";
// "Item B" is inactive and keeps its place; the missing and the destroyed
// items take none.
const char kLaidOutRow[] = "1.5 0 2.5 3.5";
// The game-state fixtures make the pausing overlay ("Overlay", with a panel
// child) and switch it.
const char kOverlayFixture[] = "GameStateChecks";

void MakeLevel(GameBench& bench, int bodyTypes, bool withMenu)
{
    uint8_t menu = withMenu ? 1 : 0;
    uint8_t bar = 1;
    bench.Call("PauseMenuChecks", "MakeLevel", {&bodyTypes, &menu, &bar});
    bench.StepFrames(1);
    bench.Call("PauseMenuChecks", "WakeBar");
    bench.StepFrames(1);
}

std::function<void(GameBench&)> Flag(const char* method, bool on, const char* fixture = "PauseMenuChecks")
{
    return [method, on, fixture](GameBench& bench)
    {
        uint8_t value = on ? 1 : 0;
        bench.Call(fixture, method, {&value});
    };
}

std::function<void(GameBench&)> Paused(bool paused)
{
    return Flag("SetPaused", paused);
}

std::string PauseState(const char* menu, bool paused, const char* bar)
{
    return std::string(menu) + " | paused " + (paused ? "true" : "false") + " | " + bar;
}

// A step: what happens before it, the frames it runs, then the fixture's
// state and the time scale.
struct PauseStep
{
    std::function<void(GameBench&)> before;
    int frames;
    std::string state;
    float timeScale;
};

void ExpectPauseSteps(GameBench& bench, const std::vector<PauseStep>& steps)
{
    for (size_t index = 0; index < steps.size(); ++index)
    {
        SCOPED_TRACE("step " + std::to_string(index));
        const PauseStep& step = steps[index];
        if (step.before)
            step.before(bench);
        bench.StepFrames(step.frames);
        EXPECT_EQ(bench.Text("PauseMenuChecks", "State"), step.state);
        EXPECT_EQ(GetTimeManager().GetTimeScale(), step.timeScale);
    }
}

TEST(PauseMenuTest, PausingShowsTheMenuStopsTimeAndHidesTheBarUntilResumed)
{
    const char* const menuHidden = "menu active panel inactive";
    const char* const menuShown = "menu active panel active";
    const char* const noMenu = "menu missing panel missing";
    RunInGameBench(
        [&](GameBench& bench)
        {
            MakeLevel(bench, 2, true);
            EXPECT_EQ(bench.Text("PauseMenuChecks", "Row"), kLaidOutRow);
            ExpectPauseSteps(
                bench,
                {
                    {{}, 0, PauseState(menuHidden, false, kBarShown), 1},
                    {Paused(true), 1, PauseState(menuShown, true, kBarHidden), 0},
                    // Nothing lays the hidden bar out.
                    {[](GameBench& bench) { bench.Call("PauseMenuChecks", "Displace", {GameBench::String("Item C")}); },
                     1, PauseState(menuShown, true, kBarHidden), 0},
                });
            EXPECT_EQ(bench.Text("PauseMenuChecks", "Row"), "1.5 0 9 3.5");
            // Resuming lays the row out at once.
            ExpectPauseSteps(bench, {{Paused(false), 0, PauseState(menuHidden, false, kBarShown), 1}});
            EXPECT_EQ(bench.Text("PauseMenuChecks", "Row"), kLaidOutRow);

            ExpectPauseSteps(
                bench, {
                           // The menu goes while the game is paused: time runs
                           // again.
                           {Paused(true), 0, PauseState(menuShown, true, kBarHidden), 0},
                           {FixtureCall("PauseMenuChecks", "DestroyMenu"), 1, PauseState(noMenu, true, kBarHidden), 1},
                           // Without a menu the rest of pausing still applies.
                           {Paused(false), 0, PauseState(noMenu, false, kBarShown), 1},
                           {Paused(true), 0, PauseState(noMenu, true, kBarHidden), 0},
                       });
        });
}

TEST(PauseMenuTest, ThePausingOverlayHidesTheBarWhileActive)
{
    const char* const noMenu = "menu missing panel missing";
    RunInGameBench(
        [&](GameBench& bench)
        {
            MakeLevel(bench, 2, false);
            ExpectPauseSteps(
                bench,
                {
                    {Flag("MakeOverlay", true, kOverlayFixture), 0, PauseState(noMenu, true, kBarHidden), 1},
                    {Flag("SetOverlayActive", false, kOverlayFixture), 0, PauseState(noMenu, false, kBarShown), 1},
                    {Flag("SetOverlayActive", true, kOverlayFixture), 0, PauseState(noMenu, true, kBarHidden), 1},
                });
        });
}

// The selector follows the launcher's body types whenever the bar
// refreshes; without a launcher it stays as it is.
TEST(HudBarTest, TheSelectorShowsForMoreThanOneBodyTypeAndTakesTheSelectorMessage)
{
    struct SelectorCase
    {
        int bodyTypes;
        const char* selector;
    };
    const SelectorCase cases[] = {
        {1, "selector inactive arrow inactive"}, {2, "selector active arrow active"},
        {0, "selector inactive arrow inactive"}, {3, "selector active arrow active"},
        {-1, "selector active arrow active"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const SelectorCase& row : cases)
            {
                SCOPED_TRACE(std::to_string(row.bodyTypes) + " body types");
                MakeLevel(bench, row.bodyTypes, false);
                const std::string state = bench.Text("PauseMenuChecks", "State");
                EXPECT_EQ(state.substr(state.find("selector")), row.selector);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }

            MakeLevel(bench, 2, false);
            bench.TakeJournal();
            float value = 2.5F;
            bench.Call("PauseMenuChecks", "SendToSelector", {&value});
            EXPECT_EQ(bench.TakeJournal(), "Selector.selector 2.5");

            // Shown while the game is paused, the bar hides itself again.
            Flag("SetGamePaused", true)(bench);
            Flag("ShowBar", true)(bench);
            EXPECT_EQ(bench.Text("PauseMenuChecks", "State"),
                      PauseState("menu missing panel missing", true, kBarHidden));

            // Without a bar nothing is sent.
            bench.Call("BenchScene", "Clear");
            bench.StepFrames(1);
            bench.Call("PauseMenuChecks", "SendToSelector", {&value});
            Flag("ShowBar", true)(bench);
            EXPECT_EQ(bench.TakeJournal(), "");
        });
}
} // namespace
