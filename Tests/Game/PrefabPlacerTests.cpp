// The prefab placer in the bench: the main camera looks at a wall whose face
// is the plane z = -0.5; a finger stands for the pointer (the touch layer's
// mouse emulation: the first touch moves the pointer and holds button 0) and
// the arrow keys are set on the input manager, as a window would. Holding
// over the wall places a copy at once and then each time the cooldown,
// counted down by frame time, has run out; the placement tags' heights; a
// ray that hits nothing; the selection's steps and wraps with the label;
// lists of one prefab (with and without a label) and of none.
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

namespace
{
constexpr int kUpArrow = 273;
constexpr int kDownArrow = 274;
// The copies keep the cursor's turn of 90 degrees about z.
const char kTurn[] = "/(0.00, 0.00, 0.71)";

// Before a frame: the arrow keys given go down (the others up).
std::function<void(GameBench&)> ArrowKeys(std::initializer_list<int> down)
{
    return [down](GameBench&)
    {
        InputManager& input = GetInputManager();
        input.SetKeyState(kUpArrow, false);
        input.SetKeyState(kDownArrow, false);
        for (int key : down)
            input.SetKeyState(key, true);
    };
}

std::function<void(GameBench&)> PressWallAt(float x, float y)
{
    return [x, y](GameBench& bench) { bench.Fingers().PressAt(0, Vector3f(x, y, -0.5F)); };
}

std::function<void(GameBench&)> MoveOnWallTo(float x, float y)
{
    return [x, y](GameBench& bench) { bench.Fingers().MoveTo(0, Vector3f(x, y, -0.5F)); };
}

void LiftWallFinger(GameBench& bench)
{
    bench.Fingers().Lift(0);
}

void MakePlacer(GameBench& bench, int prefabs, bool labelled = true)
{
    int count = prefabs;
    bool withoutLabel = !labelled;
    bench.Call("PlacerScenes", "Make", {&count, &withoutLabel});
}

TEST(PrefabPlacerTest, HoldingOverTheWallPlacesAtOnceThenEachTimeTheCooldownHasRunOut)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakePlacer(bench, 1);
            bench.StepFrames(1);
            // 0.15 s of cooldown is counted down by 1/30 s a frame: it is
            // spent in the fifth frame after a placement. A copy stands where
            // the pointer's ray meets the wall, turned as the cursor is.
            const std::string first = std::string("Plain(Clone)@(1.00, 2.00, -0.50)") + kTurn;
            const std::string moved = std::string("Plain(Clone)@(-2.00, 1.00, -0.50)") + kTurn;
            bench.ExpectJournalSteps({
                {PressWallAt(1.0F, 2.0F), 1, first},
                {nullptr, 4, ""},
                {nullptr, 1, first},
                {MoveOnWallTo(-2.0F, 1.0F), 4, ""},
                {nullptr, 1, moved},
                // Lifted, the button is up: nothing more, however long.
                {LiftWallFinger, 12, ""},
                // Pressed again after the cooldown ran out: at once.
                {PressWallAt(1.0F, 2.0F), 1, first},
                {LiftWallFinger, 1, ""},
            });
            EXPECT_EQ(bench.Text("PlacerScenes", "State"), "selected=0 label=0: Plain cursor=(1.00, 2.00, -0.50)");
        });
}

TEST(PrefabPlacerTest, CopiesWithPlacementTagsStandRaisedAndARayThatMissesChangesNothing)
{
    struct TagCase
    {
        int prefab;
        const char* journal;
    };
    // At the wall point (1, 2, -0.5): the untagged prefab, the three tall
    // tags and the low one.
    const TagCase cases[] = {
        {0, "Plain(Clone)@(1.00, 2.00, -0.50)"}, {1, "Column(Clone)@(1.00, 3.50, -0.50)"},
        {2, "Tower(Clone)@(1.00, 3.50, -0.50)"}, {3, "Wall(Clone)@(1.00, 3.50, -0.50)"},
        {4, "Block(Clone)@(1.00, 2.50, -0.50)"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            MakePlacer(bench, 5);
            bench.StepFrames(1);
            for (const TagCase& row : cases)
            {
                SCOPED_TRACE(row.prefab);
                bench.ExpectJournalSteps({
                    {FixtureCall("PlacerScenes", "Select", "", row.prefab), 0, ""},
                    {PressWallAt(1.0F, 2.0F), 1, row.journal + std::string(kTurn)},
                    {LiftWallFinger, 6, ""},
                });
            }
            // Beside the wall the ray hits nothing: no copy, and the cursor
            // stays where the last hit put it.
            bench.ExpectJournalSteps({{PressWallAt(7.0F, 0.0F), 8, ""}, {LiftWallFinger, 1, ""}});
            EXPECT_EQ(bench.Text("PlacerScenes", "State"), "selected=4 label=4: Block cursor=(1.00, 2.00, -0.50)");
        });
}

TEST(PrefabPlacerTest, ArrowKeysStepAndWrapTheSelectionAtMostOnceATenthOfASecond)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakePlacer(bench, 3);
            // No finger: the pointer rests at the screen's corner, beside
            // the wall, so no step below has a hit.
            const std::string cursor = " cursor=(0.00, -9.00, 0.00)";
            bench.ExpectTextSteps(
                {
                    // The start selects the last prefab.
                    {nullptr, 1, "selected=2 label=2: Tower" + cursor},
                    {ArrowKeys({kUpArrow}), 1, "selected=0 label=0: Plain" + cursor},
                    // A key within 0.1 s of the step is refused; a key held
                    // down steps no further.
                    {ArrowKeys({kDownArrow}), 1, "selected=0 label=0: Plain" + cursor},
                    {nullptr, 3, "selected=0 label=0: Plain" + cursor},
                    {ArrowKeys({kDownArrow}), 1, "selected=2 label=2: Tower" + cursor},
                    {ArrowKeys({}), 3, "selected=2 label=2: Tower" + cursor},
                    {ArrowKeys({kDownArrow}), 1, "selected=1 label=1: Column" + cursor},
                    // Both keys in one frame: the up step alone.
                    {ArrowKeys({}), 3, "selected=1 label=1: Column" + cursor},
                    {ArrowKeys({kUpArrow, kDownArrow}), 1, "selected=2 label=2: Tower" + cursor},
                    {ArrowKeys({}), 3, "selected=2 label=2: Tower" + cursor},
                    {ArrowKeys({kUpArrow}), 1, "selected=0 label=0: Plain" + cursor},
                },
                "PlacerScenes", "State");
        });
}

TEST(PrefabPlacerTest, AListOfOnePrefabStaysOnItWithOrWithoutALabelAndAnEmptyListRaisesAnIndexError)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakePlacer(bench, 1);
            const std::string one = "selected=0 label=0: Plain cursor=(0.00, -9.00, 0.00)";
            bench.ExpectTextSteps(
                {
                    {nullptr, 1, one},
                    {ArrowKeys({kUpArrow}), 4, one},
                    {ArrowKeys({kDownArrow}), 4, one},
                },
                "PlacerScenes", "State");
            bench.Call("BenchScene", "Clear");
            ArrowKeys({})(bench);
            bench.StepFrames(1);

            // Without a label the selection still starts and steps.
            MakePlacer(bench, 1, false);
            const std::string unlabelled = "selected=0 label=none cursor=(0.00, -9.00, 0.00)";
            bench.ExpectTextSteps({{nullptr, 1, unlabelled}, {ArrowKeys({kUpArrow}), 4, unlabelled}}, "PlacerScenes",
                                  "State");
            bench.Call("BenchScene", "Clear");
            ArrowKeys({})(bench);
            bench.StepFrames(1);

            // Without prefabs the start's look-up of entry -1 raises; so do
            // placing and stepping, and no copy is made.
            const char kIndexError[] = "IndexOutOfRangeException";
            bench.Log().Expect(kIndexError);
            MakePlacer(bench, 0);
            bench.StepFrames(1);
            EXPECT_EQ(bench.Log().CountFailures(kIndexError), 1);
            PressWallAt(1.0F, 2.0F)(bench);
            bench.StepFrames(1);
            EXPECT_EQ(bench.Log().CountFailures(kIndexError), 2);
            LiftWallFinger(bench);
            bench.StepFrames(1);
            ArrowKeys({kUpArrow})(bench);
            bench.StepFrames(1);
            EXPECT_EQ(bench.Log().CountFailures(kIndexError), 3);
            EXPECT_EQ(bench.TakeJournal(), "");
        });
}
} // namespace
