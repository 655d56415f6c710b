// The loading overlay in the bench: the overlay scene ("LoadingOverlay",
// level 8 of the bench data: the overlay with a child cover) added on a
// request without an overlay, the request picked up when the new overlay
// starts and the level loaded two frame ends later, at once or in the
// background; showing and hiding a present overlay; a second overlay; the
// continue button's action ending in its level.
#include "Runtime/Misc/PreloadManager.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace
{
// How each load operation the loading thread performed was queued: "now"
// (completed in the frame after it was queued, whatever it costs) or
// "background", in order, separated by spaces.
std::mutex gLoadKindsMutex;
std::string gLoadKinds;

void RecordLoadKind(PreloadManagerOperation& operation)
{
    std::lock_guard<std::mutex> lock(gLoadKindsMutex);
    gLoadKinds +=
        std::string(gLoadKinds.empty() ? "" : " ") + (operation.MustCompleteNextFrame() ? "now" : "background");
}

std::string TakeLoadKinds()
{
    std::lock_guard<std::mutex> lock(gLoadKindsMutex);
    std::string kinds;
    kinds.swap(gLoadKinds);
    return kinds;
}

std::function<void(GameBench&)> Request(const char* level, bool inBackground)
{
    return [level, inBackground](GameBench& bench)
    {
        uint8_t background = inBackground ? 1 : 0;
        bench.Call("LoadingOverlayChecks", "Request", {GameBench::String(level), &background});
    };
}

std::function<void(GameBench&)> Show(bool show)
{
    return [show](GameBench& bench)
    {
        uint8_t shown = show ? 1 : 0;
        bench.Call("LoadingOverlayChecks", "Show", {&shown});
    };
}

struct RequestCase
{
    const char* level;
    bool inBackground;
    const char* loads;
};

// The overlay scene is added at once; the level follows at once or in the
// background. A full load removes the overlay, so the second request adds
// the scene again.
TEST(LoadingOverlayTest, ARequestAddsTheOverlaySceneWhoseOverlayLoadsTheLevelTwoFrameEndsAfterItStarts)
{
    const RequestCase cases[] = {
        {"Level01", false, "now now"},
        {"Level07", true, "now background"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            PreloadManager::SetBeforePerformHookForTests(&RecordLoadKind);
            std::string from = "Bench";
            for (const RequestCase& row : cases)
            {
                SCOPED_TRACE(row.level);
                const std::string background = row.inBackground ? " background yes" : " background no";
                const std::string shown = " | overlay Loading Overlay shown cover shown | visible yes pending none";
                bench.ExpectTextSteps(
                    {
                        {Request(row.level, row.inBackground), 0,
                         from + " | overlay none | visible yes pending " + row.level + background},
                        // The overlay woke, showed itself and its cover,
                        // started and took the request.
                        {{}, 1, from + shown + background},
                    },
                    "LoadingOverlayChecks", "State");
                EXPECT_EQ(bench.Text("LoadingOverlayChecks", "Overlays"), "1 overlays");
                // The second frame end queues the level.
                bench.StepFrames(1);
                EXPECT_EQ(bench.Text("LoadingOverlayChecks", "State"), from + shown + background);
                EXPECT_EQ(bench.Text("LoadingOverlayChecks", "Overlays"), "1 overlays, loading");
                if (row.inBackground)
                    EXPECT_TRUE(bench.RunFramesUntil(
                        [&] { return bench.Text("LoadingOverlayChecks", "Overlays") == "0 overlays"; }));
                else
                    bench.StepFrames(1);
                EXPECT_EQ(bench.Text("LoadingOverlayChecks", "State"),
                          std::string(row.level) + " | overlay none | visible yes pending none" + background);
                EXPECT_EQ(bench.TakeJournal(), "Loading Overlay.awake");
                EXPECT_EQ(TakeLoadKinds(), row.loads);
                from = row.level;
            }
            PreloadManager::SetBeforePerformHookForTests(nullptr);
        });
}

TEST(LoadingOverlayTest, APresentOverlayShowsAndHidesAndTakesRequestsWhileASecondOneRemovesItself)
{
    const std::string overlay = "Bench | overlay Loading Overlay";
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.ExpectTextSteps(
                {
                    // Hiding without an overlay adds a hidden one.
                    {Show(false), 1, overlay + " hidden cover hidden | visible no pending none background no"},
                    {Show(true), 0, overlay + " shown cover shown | visible yes pending none background no"},
                    {Show(false), 0, overlay + " hidden cover hidden | visible no pending none background no"},
                    {Request("Level01", true), 0,
                     overlay + " shown cover shown | visible yes pending Level01 background yes"},
                    {FixtureCall("LoadingOverlayChecks", "ClearRequest"), 1,
                     overlay + " shown cover shown | visible no pending none background no"},
                },
                "LoadingOverlayChecks", "State");
            EXPECT_EQ(bench.TakeJournal(), "Loading Overlay.awake");

            bench.Log().Expect("A second loading overlay");
            bench.Call("LoadingOverlayChecks", "AddSecondOverlay");
            bench.StepFrames(1);
            EXPECT_EQ(bench.Log().CountFailures("A second loading overlay \"Loading Overlay\" woke"), 1);
            EXPECT_EQ(bench.Text("LoadingOverlayChecks", "Overlays"), "1 overlays");

            // A request while the overlay is there: picked up in the next
            // frame, loaded two frame ends later.
            bench.ExpectTextSteps(
                {
                    {Request("Level07", false), 1,
                     overlay + " shown cover shown | visible yes pending none background no"},
                    {{}, 1, overlay + " shown cover shown | visible yes pending none background no"},
                    {{}, 1, "Level07 | overlay none | visible yes pending none background no"},
                },
                "LoadingOverlayChecks", "State");
        });
}

TEST(LoadingOverlayTest, TheContinueButtonEndsInItsLevelThroughTheOverlay)
{
    for (bool inBackground : {false, true})
    {
        SCOPED_TRACE(inBackground ? "in the background" : "at once");
        RunInGameBench(
            [&](GameBench& bench)
            {
                uint8_t background = inBackground ? 1 : 0;
                bench.Call("LoadingOverlayChecks", "Continue", {&background});
                EXPECT_EQ(bench.Text("LoadingOverlayChecks", "State"),
                          std::string("Bench | overlay none | visible yes pending Level07 background ") +
                              (inBackground ? "yes" : "no"));
                bench.StepFrames(2);
                EXPECT_TRUE(bench.RunFramesUntil(
                    [&] { return bench.Text("LoadingOverlayChecks", "Overlays") == "0 overlays"; }));
                EXPECT_EQ(bench.Text("LoadingOverlayChecks", "State"),
                          std::string("Level07 | overlay none | visible yes pending none background ") +
                              (inBackground ? "yes" : "no"));
            });
    }
}
} // namespace
