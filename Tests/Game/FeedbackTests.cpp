// The launch feedback in the bench, driven by fingers: the touch marker
// while the launcher is armed, the aim pointer on four sides and paused,
// the launch pulse, the trajectory ghost once per throw, the line-style
// selector, the launcher-absent switch and the selector nudge.
#include "Runtime/Math/Vector3.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
void MakeFeedback(GameBench& bench)
{
    bench.Call("FeedbackScenes", "Make");
    bench.StepFrames(2);
    bench.TakeJournal();
}
} // namespace

TEST(FeedbackTest, TheMarkerFollowsTheFingerOnlyWhileArmedAndTheGhostCopiesTheAim)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeFeedback(bench);
            EXPECT_EQ(bench.Text("FeedbackScenes", "Marker"),
                      "shown=true playing=false at=(0.00, 0.00, -10000.00) focus=false");
            EXPECT_EQ(bench.Text("FeedbackScenes", "Ghost").rfind("points=0", 0), 0U);
            bench.Fingers().PressAt(0, Vector3f(-5.0F, 0.0F, 0.0F));
            bench.StepFrames(1);
            bench.Fingers().MoveTo(0, Vector3f(-2.0F, 1.0F, 0.0F));
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("FeedbackScenes", "Marker"), "shown=true playing=true at=(-2.00, 1.00, 0.00) focus=true");
            bench.Fingers().Lift(0);
            bench.StepFrames(2);
            EXPECT_EQ(bench.Text("FeedbackScenes", "Marker").rfind("shown=false playing=false at=(-2.00, 1.00, 0.00)", 0),
                      0U);
            // The aim line went from shown to hidden: one grey copy.
            const std::string ghost = bench.Text("FeedbackScenes", "Ghost");
            EXPECT_EQ(ghost.find("points=0"), std::string::npos) << ghost;
            EXPECT_NE(ghost.find(" colors=255,255,255/128,128,128"), std::string::npos) << ghost;
        });
}

// The ghost copies the aim once per throw: a copy overwritten after the
// first throw stays so over later frames and over a press that only pops the
// body; the second throw copies its own aim.
TEST(FeedbackTest, TheGhostCopiesTheAimOncePerThrow)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeFeedback(bench);
            const Vector3f launcher(-5.0F, 0.0F, 0.0F);
            const char* grey = "colors=255,255,255/128,128,128";
            const char* marked = "points=0 colors=0,0,255/0,0,255";
            auto throwTo = [&](const Vector3f& aim)
            {
                bench.Fingers().PressAt(0, launcher);
                bench.StepFrames(1);
                bench.Fingers().MoveTo(0, aim);
                bench.StepFrames(1);
                bench.Fingers().Lift(0);
                bench.StepFrames(2);
            };

            throwTo(Vector3f(-2.0F, 1.0F, 0.0F));
            const std::string firstEnd = bench.Text("FeedbackScenes", "GhostEnd");
            EXPECT_NE(firstEnd, "none");
            EXPECT_EQ(firstEnd, bench.Text("FeedbackScenes", "AimEnd"));
            EXPECT_NE(bench.Text("FeedbackScenes", "Ghost").find(grey), std::string::npos);

            bench.Call("FeedbackScenes", "MarkGhost");
            bench.StepFrames(3);
            EXPECT_EQ(bench.Text("FeedbackScenes", "Ghost"), marked);
            // This press pops the flying body and does not arm.
            bench.Fingers().PressAt(0, launcher);
            bench.StepFrames(1);
            bench.Fingers().Lift(0);
            bench.StepFrames(2);
            EXPECT_EQ(bench.Text("FeedbackScenes", "Ghost"), marked);

            throwTo(Vector3f(-4.0F, -3.0F, 0.0F));
            const std::string secondEnd = bench.Text("FeedbackScenes", "GhostEnd");
            EXPECT_NE(secondEnd, firstEnd);
            EXPECT_EQ(secondEnd, bench.Text("FeedbackScenes", "AimEnd"));
            EXPECT_NE(bench.Text("FeedbackScenes", "Ghost").find(grey), std::string::npos);
        });
}

TEST(FeedbackTest, ThePointerTurnsTowardsTheFingerUnlessPaused)
{
    struct Row
    {
        const char* name;
        Vector3f finger;
        const char* axis;
    };
    // The pointer stands at (2, 0, 0).
    const Row rows[] = {
        {"below", Vector3f(2.0F, -3.0F, 0.0F), "(0.00, -1.00, 0.00)"},
        {"above", Vector3f(2.0F, 3.0F, 0.0F), "(0.00, 1.00, 0.00)"},
        {"left", Vector3f(-1.0F, 0.0F, 0.0F), "(-1.00, 0.00, 0.00)"},
        {"right", Vector3f(5.0F, 0.0F, 0.0F), "(1.00, 0.00, 0.00)"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            MakeFeedback(bench);
            bench.Fingers().PressAt(0, rows[0].finger);
            for (const Row& row : rows)
            {
                SCOPED_TRACE(row.name);
                bench.Fingers().MoveTo(0, row.finger);
                bench.StepFrames(1);
                EXPECT_EQ(bench.Text("FeedbackScenes", "Pointer"), row.axis);
            }
            bool paused = true;
            bench.Call("FeedbackScenes", "SetPaused", {&paused});
            bench.Fingers().MoveTo(0, rows[0].finger);
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("FeedbackScenes", "Pointer"), rows[3].axis);
        });
}

TEST(FeedbackTest, ThePulseCopiesItsSourceAndGrowsBackToOneAsOneVector)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeFeedback(bench);
            bench.Call("FeedbackScenes", "Throw");
            EXPECT_EQ(bench.Text("FeedbackScenes", "Pulse"), "(1.00, 2.00, 0.00) (1.00, 1.00, 3.00)");
            bench.StepFrames(30);
            EXPECT_EQ(bench.Text("FeedbackScenes", "Pulse"), "(1.00, 2.00, 0.00) (1.00, 1.00, 1.00)");
            // (3, 3, 3) is 2 * sqrt(3) from one: about 1.73 s at 2 per second.
            float scale = 3.0F;
            bench.Call("FeedbackScenes", "SetSourceScale", {&scale});
            bench.Call("FeedbackScenes", "Throw");
            bench.StepFrames(30);
            EXPECT_EQ(bench.Text("FeedbackScenes", "Pulse"), "(1.00, 2.00, 0.00) (1.85, 1.85, 1.85)");
            bench.StepFrames(22);
            EXPECT_EQ(bench.Text("FeedbackScenes", "Pulse"), "(1.00, 2.00, 0.00) (1.00, 1.00, 1.00)");
        });
}

TEST(FeedbackTest, TheStyleSelectorSendsTheFirstMatchingStyleAndTheAbsentSwitchFlips)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeFeedback(bench);
            // A's style at start; B's first of two; C has none: B's stays.
            EXPECT_EQ(bench.Text("FeedbackScenes", "HeldStyle"), "A");
            bench.Call("FeedbackScenes", "NextType");
            EXPECT_EQ(bench.Text("FeedbackScenes", "HeldStyle"), "B");
            bench.Call("FeedbackScenes", "NextType");
            EXPECT_EQ(bench.Text("FeedbackScenes", "HeldStyle"), "B");

            EXPECT_EQ(bench.Text("FeedbackScenes", "AbsentMark"), "inactive");
            bench.Call("FeedbackScenes", "RemoveLauncher");
            bench.StepFrames(2);
            EXPECT_EQ(bench.Text("FeedbackScenes", "AbsentMark"), "active");
        });
}

TEST(FeedbackTest, TheNudgeArrivesEveryIntervalFromTheFirstIntervalOn)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // Made and started at about 0.07 s: nudges at 0.5 s and 1 s after.
            bench.Call("FeedbackScenes", "Make");
            bench.StepFrames(1);
            bench.TakeJournal();
            bench.StepFrames(14);
            EXPECT_EQ(bench.TakeJournal(), "");
            bench.StepFrames(2);
            EXPECT_EQ(bench.TakeJournal(), "Selector.selector 2");
            bench.StepFrames(15);
            EXPECT_EQ(bench.TakeJournal(), "Selector.selector 2");
        });
}
