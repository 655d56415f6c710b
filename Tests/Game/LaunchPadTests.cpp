// Launch pads in a bench level of two pads and the launcher: the pad current
// at start, a throw from it, a body reaching the other pad by collision and
// by capture, and a lost body cancelling the pads' reappearance.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/LevelSolution.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Pad A under "Stand" at world (-3, 0, 0), pad B a root at (4, 2, 0).
const char* const AtPadA = "current=Pad A launcher=(-3, 0, 0) under=Stand";
const char* const AtPadB = "current=Pad B launcher=(4, 2, 0) under=root";

void MakePads(GameBench& bench, bool bothCurrent, float reappearDelay)
{
    bench.Call("PadScenes", "Make", {&bothCurrent, &reappearDelay});
    bench.StepFrames(1);
}

std::string PadState(GameBench& bench) { return bench.Text("PadScenes", "State"); }
} // namespace

TEST(LaunchPadTest, ThePadMarkedCurrentIsCurrentAndTheLauncherStandsOnIt)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakePads(bench, false, 1.0F);
            // The current pad hides its children and keeps itself; its On
            // object shows; the other pad shows its Off object.
            EXPECT_EQ(PadState(bench), std::string(AtPadA) + " Pad A:a/i/a/i [O1 H1] Pad B:a/a/i/a []");
            EXPECT_EQ(bench.TakeJournal(), "padChanged(Pad A)");
        });
}

TEST(LaunchPadTest, TwoPadsMarkedCurrentLogOneErrorAndTheLaterWins)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Log().Expect("is marked current at start, but another pad is already current");
            MakePads(bench, true, 1.0F);
            EXPECT_EQ(PadState(bench), std::string(AtPadB) + " Pad A:a/a/i/a [O1 H1] Pad B:a/i/a/i []");
            EXPECT_EQ(bench.TakeJournal(), "padChanged(Pad A) padChanged(Pad B)");
        });
}

TEST(LaunchPadTest, AThrowHandsThePadsItemsToTheBodyAndThePadReappearsAfterItsDelay)
{
    struct Row
    {
        float delay;
        // Pad A's own flags one second after the throw.
        const char* padA;
    };
    for (const Row& row : {Row{0.5F, "Pad A:a/a/a/i"}, Row{0.0F, "Pad A:a/i/a/i"}})
    {
        SCOPED_TRACE(row.delay);
        RunInGameBench(
            [&](GameBench& bench)
            {
                MakePads(bench, false, row.delay);
                bench.Call("PadScenes", "Throw");
                EXPECT_EQ(bench.Text("PadScenes", "BodyItems"), "[O1 H1]");
                bench.StepFrames(30);
                const std::string state = PadState(bench);
                EXPECT_NE(state.find(row.padA), std::string::npos) << state;
                // The handover item was redirected to the pad: released by
                // the body it goes back there; the counted item does not.
                bench.Call("PadScenes", "BodyReleasesAll");
                EXPECT_NE(PadState(bench).find("[O1] Pad B"), std::string::npos) << PadState(bench);
            });
    }
}

TEST(LaunchPadTest, ABodyReachingAPadMakesItCurrentAndHandsItsItemsOver)
{
    struct Row
    {
        const char* name;
        const char* pad;
        bool byCapture;
        bool tagged;
        const char* state;
        const char* journal;
    };
    const Row rows[] = {
        {"collision with the other pad", "Pad B", false, true,
         "current=Pad B launcher=(4, 2, 0) under=root Pad A:a/a/i/a [] Pad B:a/i/a/i [O1 H1]", "padChanged(Pad B)"},
        {"capture by the other pad", "Pad B", true, true,
         "current=Pad B launcher=(4, 2, 0) under=root Pad A:a/a/i/a [] Pad B:a/i/a/i [O1 H1]", "padChanged(Pad B)"},
        {"the pad already current", "Pad A", true, true,
         "current=Pad A launcher=(-3, 0, 0) under=Stand Pad A:a/i/a/i [O1 H1] Pad B:a/a/i/a []",
         "padChanged(Pad A)"},
        {"an untagged object", "Pad B", false, false,
         "current=Pad A launcher=(-3, 0, 0) under=Stand Pad A:a/a/a/i [] Pad B:a/a/i/a []", ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        RunInGameBench(
            [&](GameBench& bench)
            {
                // Pad A's arrival child shows again once the pad reappears.
                MakePads(bench, false, 0.5F);
                bench.Call("PadScenes", "Throw");
                bench.StepFrames(30);
                bench.TakeJournal();
                bool byCapture = row.byCapture;
                bool tagged = row.tagged;
                bench.Call("PadScenes", "Reach", {GameBench::String(row.pad), &byCapture, &tagged});
                bench.StepFrames(3);
                EXPECT_EQ(PadState(bench), row.state);
                EXPECT_EQ(bench.TakeJournal(), row.journal);
            });
    }
}

TEST(LaunchPadTest, ALostBodyCancelsThePendingReappearance)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakePads(bench, false, 0.5F);
            bench.Call("PadScenes", "Throw");
            bench.StepFrames(1);
            bench.Call("PadScenes", "DestroyBody");
            bench.StepFrames(30);
            // Refreshed by the lost body, never reappearing.
            EXPECT_NE(PadState(bench).find("Pad A:a/i/a/i"), std::string::npos) << PadState(bench);
        });
}

TEST(LaunchPadTest, TheIndicatorsFollowThePayloadsAndTheLaunches)
{
    struct Step
    {
        const char* script;
        const char* state;
    };
    // Pad A holds O1 (not counted) and H1 at first; H1 leaves before start.
    const Step steps[] = {
        {"pad-H1", "payload=i ready=i enabled=false"},
        // A pad's payload change alone does not refresh the indicator.
        {"pad+H2", "payload=i ready=i enabled=false"},
        // The body ends: refreshed, and pad A now holds H3.
        {"throw;pad+H3;lose", "payload=a ready=i enabled=false"},
        {"throw", "payload=i ready=i enabled=false"},
        {"ready+P1", "payload=i ready=i enabled=false"},
        {"ready+H4", "payload=i ready=a enabled=false"},
        {"ready-H4", "payload=i ready=a enabled=false"},
        {"other", "payload=i ready=a enabled=false"},
        {"special", "payload=i ready=a enabled=true"},
        {"other", "payload=i ready=a enabled=true"},
        // Named by its body type, a thrown copy counts.
        {"typed", "payload=i ready=a enabled=false"},
        {"throw", "payload=i ready=a enabled=true"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            const bool bothCurrent = false;
            const float delay = 0.0F;
            bench.Call("PadScenes", "Make", {const_cast<bool*>(&bothCurrent), const_cast<float*>(&delay)});
            bench.Call("PadIndicators", "Make");
            for (const Step& step : steps)
            {
                SCOPED_TRACE(step.script);
                bench.Call("PadIndicators", "Run", {GameBench::String(step.script)});
                bench.StepFrames(1);
                EXPECT_EQ(bench.Text("PadIndicators", "State"), step.state);
            }
        });
}

// The game's own "Launch Pad" (gameplay.assets) in Level01: a body thrown
// along the ground collects a star, reaches the pad's arrival zone and is
// locked there; the pad becomes current with the star, the launcher moves
// onto it, and after the locked body is popped the next throw starts from
// the pad carrying the star.
TEST(LaunchPadTest, TheGamesPadTakesABodyInAndTheNextThrowLeavesFromIt)
{
    GameBenchOptions options;
    options.dataFolder = GameDataFolder();
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            ASSERT_TRUE(bench.LoadLevel(7));
            SolutionPlayer player(bench);
            std::string error;
            ASSERT_TRUE(player.Apply({0, SolutionAction::kWait, {}, "Level Bar"}, error)) << error;
            const std::pair<SInt32, Vector3f> copies[] = {{250, Vector3f(-3.0F, -2.0F, 0.0F)},
                                                          {200, Vector3f(-4.5F, -2.0F, 0.0F)}};
            for (const auto& [localID, position] : copies)
            {
                Object* source = Object::IDToPointer(
                    GetPersistentManager()->GetInstanceIDFromPathAndLocalID("gameplay.assets", localID));
                ASSERT_NE(source, nullptr);
                Object* copy = InstantiateSingle(*source, position, Quaternionf::identity);
                ASSERT_NE(copy, nullptr);
                static_cast<Orvex::GameObject*>(copy)->SetActiveRecursively(true);
            }
            bench.Call("GamePads", "Watch");
            const Vector3f launcher(-6.0F, -2.0F, 0.0F);
            bench.Fingers().PressAt(0, launcher);
            bench.StepFrames(1);
            bench.Fingers().MoveTo(0, Vector3f(-1.0F, -2.0F, 0.0F));
            bench.StepFrames(1);
            bench.Fingers().Lift(0);
            ASSERT_TRUE(bench.RunFramesUntil(
                [&] { return bench.Text("GamePads", "State").find("current=Launch Pad") != std::string::npos; }));
            EXPECT_EQ(bench.Text("GamePads", "State"), "current=Launch Pad(Clone) launcher=(-3, -2, 0)");
            // The first press pops the locked body, the second arms a throw.
            const Vector3f pad(-3.0F, -2.0F, 0.0F);
            bench.Fingers().PressAt(0, pad);
            bench.StepFrames(1);
            bench.Fingers().Lift(0);
            bench.StepFrames(2);
            bench.Fingers().PressAt(0, pad);
            bench.StepFrames(1);
            bench.Fingers().MoveTo(0, Vector3f(-3.0F, 3.0F, 0.0F));
            bench.StepFrames(1);
            bench.Fingers().Lift(0);
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "launched at (-6, -2, 0) holding 0 launched at (-3, -2, 0) holding 1");
        },
        options);
}
