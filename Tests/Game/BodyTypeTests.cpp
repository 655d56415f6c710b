// The body type display in the bench: clicks on the body-type button cycle
// the launcher through three types; the indicators and the button's clip
// follow, and a button whose list lacks the type keeps its clip; a finger
// tap on the button cycles once without arming the launcher. On the game's
// own data, the launcher and the bar's button show the selected type's body
// and a tap on the button shows the other.
#include "Runtime/Math/Vector3.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/LevelSolution.h"

#include <gtest/gtest.h>

#include <string>

TEST(BodyTypeTest, ClicksCycleTheTypeAndTheIndicatorsAndTheButtonFollow)
{
    struct Row
    {
        int buttonTypes;
        // After start, then after each of three clicks.
        const char* states[4];
    };
    const Row rows[] = {
        {3,
         {"A:a/true B:i/false C:i/false clip=idle armed=false", "A:i/false B:a/true C:i/false clip=walk armed=false",
          "A:i/false B:i/false C:a/true clip=run armed=false", "A:a/true B:i/false C:i/false clip=idle armed=false"}},
        // The button knows A and B only: at C it keeps B's clip.
        {2,
         {"A:a/true B:i/false C:i/false clip=idle armed=false", "A:i/false B:a/true C:i/false clip=walk armed=false",
          "A:i/false B:i/false C:a/true clip=walk armed=false", "A:a/true B:i/false C:i/false clip=idle armed=false"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.buttonTypes);
        RunInGameBench(
            [&](GameBench& bench)
            {
                int buttonTypes = row.buttonTypes;
                bench.Call("BodyTypeScenes", "Make", {&buttonTypes});
                bench.StepFrames(2);
                EXPECT_EQ(bench.Text("BodyTypeScenes", "State"), row.states[0]);
                for (int click = 1; click < 4; ++click)
                {
                    SCOPED_TRACE(click);
                    bench.Call("BodyTypeScenes", "Click");
                    bench.StepFrames(1);
                    EXPECT_EQ(bench.Text("BodyTypeScenes", "State"), row.states[click]);
                }
            });
    }
}

// A finger on the button through the router and the press relay: the type
// changes once, at the lift, however long the finger is held, and the
// launcher is not armed by it. A tap on the launcher itself still arms it, so
// the launcher does hear this router.
TEST(BodyTypeTest, ATapOnTheButtonCyclesOnceAndDoesNotArmTheLauncher)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            int buttonTypes = 3;
            bench.Call("BodyTypeScenes", "Make", {&buttonTypes});
            bench.Call("BodyTypeScenes", "AddRelay");
            bench.Call("LauncherScenes", "Watch");
            bench.StepFrames(2);
            bench.TakeJournal();
            const char* atA = "A:a/true B:i/false C:i/false clip=idle armed=false";
            const char* atB = "A:i/false B:a/true C:i/false clip=walk armed=false";

            bench.Fingers().PressAt(0, Vector3f(0.0F, 0.0F, 0.0F));
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("BodyTypeScenes", "State"), atA);
            bench.StepFrames(2);
            EXPECT_EQ(bench.Text("BodyTypeScenes", "State"), atA);
            bench.Fingers().Lift(0);
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("BodyTypeScenes", "State"), atB);
            bench.StepFrames(2);
            EXPECT_EQ(bench.TakeJournal(), "bodyTypeChanged(Body B)");
            EXPECT_EQ(bench.Text("BodyTypeScenes", "State"), atB);

            bench.Fingers().PressAt(0, Vector3f(-5.0F, 0.0F, 0.0F));
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("BodyTypeScenes", "State"), "A:i/false B:a/true C:i/false clip=walk armed=true");
            EXPECT_EQ(bench.TakeJournal(), "");
        });
}

TEST(BodyTypeTest, TheGamesLauncherAndBarButtonShowTheSelectedTypeAndATapCyclesIt)
{
    // The looks shown as "<launcher's> <bar button's>": the positive body is
    // the first type, then each tap selects the other.
    const auto shown = []
    {
        const auto pick = [](const char* positive, const char* negative) -> std::string
        {
            const bool plus = FindActiveObject(positive) != nullptr;
            const bool minus = FindActiveObject(negative) != nullptr;
            return plus == minus ? (plus ? "both" : "none") : (plus ? "positive" : "negative");
        };
        return pick("Launcher Body Positive", "Launcher Body Negative") + " " +
               pick("Body Type Positive", "Body Type Negative");
    };
    GameBenchOptions options;
    options.dataFolder = GameDataFolder();
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            // A level of both body types.
            ASSERT_TRUE(StartTableLevel(bench, "Level02"));
            ASSERT_TRUE(bench.RunFramesUntil([] { return FindActiveObject("Body Type Button") != nullptr; }));
            bench.StepFrames(2);
            EXPECT_EQ(shown(), "positive positive");
            for (const char* expected : {"negative negative", "positive positive"})
            {
                ASSERT_TRUE(TapObject(bench, "Body Type Button"));
                EXPECT_EQ(shown(), expected);
            }
        },
        options);
}
