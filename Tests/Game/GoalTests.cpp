// The goal in the bench: the capture zone with real bodies (entry velocities,
// pulls per game time at two frame rates, a replaced body, the lock and what
// it leaves, a destroyed body), the completion over a table of collected
// items, the view focus election, and the core loop from a throw to the
// finish or to a popped body.
#include "Runtime/Math/Vector3.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
struct CaptureEntryCase
{
    const char* name;
    Vector3f velocity;
    Vector3f after;
};

TEST(GoalTest, CaptureClampsTheEntryVelocityAndDampsItsPartAcrossTheLineToTheCentre)
{
    // The body enters at (-2, 0, 0): the line to the centre runs along x.
    const CaptureEntryCase cases[] = {
        {"head-on above the speed limit", Vector3f(8.0F, 0.0F, 0.0F), Vector3f(5.0F, 0.0F, 0.0F)},
        {"head-on below it", Vector3f(3.0F, 0.0F, 0.0F), Vector3f(3.0F, 0.0F, 0.0F)},
        {"sideways below it", Vector3f(0.0F, 4.0F, 0.0F), Vector3f(0.0F, 2.4F, 0.0F)},
        {"sideways above it", Vector3f(0.0F, 8.0F, 0.0F), Vector3f(0.0F, 3.0F, 0.0F)},
        {"oblique above it", Vector3f(4.8F, 6.4F, 0.0F), Vector3f(3.0F, 2.4F, 0.0F)},
        {"oblique below it", Vector3f(1.5F, 2.0F, 0.0F), Vector3f(1.5F, 1.2F, 0.0F)},
        {"away from the centre", Vector3f(-3.0F, 0.0F, 4.0F), Vector3f(-3.0F, 0.0F, 2.4F)},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const CaptureEntryCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
                bench.Call("CaptureChecks", "Goal");
                Vector3f position(-2.0F, 0.0F, 0.0F);
                Vector3f velocity = row.velocity;
                const Vector3f after = bench.Value<Vector3f>("CaptureChecks", "EntryVelocity", {&position, &velocity});
                EXPECT_TRUE(CompareApproximately(after, row.after, 1e-5F))
                    << after.x << " " << after.y << " " << after.z;
            }
        });
}

// Captures a body of the name at rest at the position, runs frames of the
// length until 0.6 s of game time have passed, stops the pull and lets the
// physics apply the last pulls; gives the pulls the body had.
float PullsOver(GameBench& bench, const char* name, Vector3f position, int frames, double frameSeconds)
{
    bench.Call("CaptureChecks", "CaptureAtRest", {GameBench::String(name), &position});
    for (int frame = 0; frame < frames; ++frame)
        bench.StepFrameLasting(frameSeconds);
    bench.Call("CaptureChecks", "StopPulling");
    bench.StepFrameLasting(0.04);
    return bench.Value<float>("CaptureChecks", "Pulls", {GameBench::String(name)});
}

TEST(GoalTest, ThePullRunsOncePerFixedStepOfGameTimeAtEveryFrameRateAlsoForAReplacedBody)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            // 0.6 s at 60 and at 25 frames per second, around the fixed step
            // rate of 50 per second: 30 pulls either way.
            const float pullsAt = [&]
            {
                bench.Call("CaptureChecks", "Goal");
                return PullsOver(bench, "Fast", Vector3f(-5.0F, 0.0F, 0.0F), 36, 1.0 / 60.0);
            }();
            bench.Call("BenchScene", "Clear");
            bench.StepFrames(1);
            bench.Call("CaptureChecks", "Goal");
            const float pullsAtSlow = PullsOver(bench, "Slow", Vector3f(-5.0F, 0.0F, 0.0F), 15, 1.0 / 25.0);
            EXPECT_NEAR(pullsAt, std::round(pullsAt), 1e-3F);
            EXPECT_NEAR(pullsAt, 30.0F, 1.0F);
            EXPECT_NEAR(pullsAtSlow, pullsAt, 1e-3F);

            // A body captured while another is pulled takes its place; the
            // pull keeps its rate.
            bench.Call("BenchScene", "Clear");
            bench.StepFrames(1);
            bench.Call("CaptureChecks", "Goal");
            Vector3f first(-5.0F, 0.0F, 0.0F);
            bench.Call("CaptureChecks", "CaptureAtRest", {GameBench::String("First"), &first});
            bench.StepFrames(5);
            const float replaced = PullsOver(bench, "Second", Vector3f(0.0F, -5.0F, 0.0F), 36, 1.0 / 60.0);
            EXPECT_NEAR(replaced, pullsAt, 1e-3F);
            EXPECT_EQ(bench.Text("CaptureChecks", "Zone"), "Second pulling=false reveal=hidden");
        });
}

TEST(GoalTest, TheLockAtTheRadiusAnnouncesTheBodyThenPlacesItAtTheCentreAsAKinematicChild)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("CaptureChecks", "Goal");
            // Just outside the radius: pulled, not locked.
            Vector3f outside(0.25F, 0.0F, 0.0F);
            bench.Call("CaptureChecks", "CaptureAtRest", {GameBench::String("Outside"), &outside});
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("CaptureChecks", "Zone"), "Outside pulling=true reveal=hidden");
            EXPECT_EQ(bench.TakeJournal(), "");
            bench.StepFrames(30);
            const std::string journal = bench.TakeJournal();
            EXPECT_EQ(journal.rfind("captured(Outside)@", 0), 0U) << journal;
            EXPECT_NE(journal.find("kinematic=false Outside Child.captured@(0, 0, 0) parent=Goal"), std::string::npos)
                << journal;

            bench.Call("BenchScene", "Clear");
            bench.StepFrames(1);
            bench.Call("CaptureChecks", "Goal");
            Vector3f at(0.2F, 0.0F, 0.0F);
            bench.Call("CaptureChecks", "CaptureAtRest", {GameBench::String("Body"), &at});
            bench.StepFrames(1);
            // The handlers see the body where it was, before the lock moves it.
            EXPECT_EQ(bench.TakeJournal(),
                      "captured(Body)@(0.2, 0, 0) kinematic=false Body Child.captured@(0, 0, 0) parent=Goal");
            EXPECT_EQ(bench.Text("CaptureChecks", "Zone"), "Body pulling=false reveal=shown");
            bench.StepFrames(2);
            EXPECT_EQ(bench.Text("CaptureChecks", "Body", {GameBench::String("Body")}),
                      "(0, 0, 0) parent=Goal kinematic=true enabled=[ViewFocusTarget] focus=Body");
            EXPECT_EQ(bench.TakeJournal(), "");
        });
}

TEST(GoalTest, ABodyDestroyedWhilePulledLeavesTheRepeatHarmless)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("CaptureChecks", "Goal");
            Vector3f position(-3.0F, 0.0F, 0.0F);
            bench.Call("CaptureChecks", "CaptureAtRest", {GameBench::String("Body"), &position});
            bench.StepFrames(2);
            bench.Call("BenchScene", "Destroy", {GameBench::String("Body")});
            bench.StepFrames(10);
            EXPECT_EQ(bench.Text("CaptureChecks", "Zone"), "none pulling=true reveal=hidden");
            EXPECT_EQ(bench.TakeJournal(), "");
        });
}

struct GoalFinishCase
{
    const char* name;
    // Items the body collected: H a star, P another collectable, O a
    // handover item.
    const char* items;
    // The completed event with the stars, the captured message, the result.
    const char* journal;
    const char* result;
};

TEST(GoalTest, TheCaptureEndsTheLevelWithAtMostThreeStarsOnceAndShowsTheCompletion)
{
    const GoalFinishCase cases[] = {
        {"none", "", "completed(0)", "stars=0 goal=0 body=0 launcher=false state=false done=shown"},
        {"one star", "H", "completed(1)", "stars=1 goal=1 body=0 launcher=false state=false done=shown"},
        {"three stars", "HHH", "completed(3)", "stars=3 goal=3 body=0 launcher=false state=false done=shown"},
        {"six stars", "HHHHHH", "completed(3)", "stars=3 goal=6 body=0 launcher=false state=false done=shown"},
        {"stars among other items", "HPHOP", "completed(2)",
         "stars=2 goal=5 body=0 launcher=false state=false done=shown"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const GoalFinishCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                bench.Call("CollectableScenes", "Clear");
                bench.StepFrames(1);
                bench.Call("GoalChecks", "Make");
                bench.StepFrames(1);
                bench.Call("GoalChecks", "Body", {GameBench::String("Body"), GameBench::String(row.items)});
                bench.TakeJournal();
                bench.StepFrames(3);
                EXPECT_EQ(bench.Text("GoalChecks", "Result", {GameBench::String("Body")}), row.result);
                EXPECT_EQ(bench.TakeJournal(), std::string(row.journal) + " Body Child.captured@(0, 0, 0) parent=Goal");
            }

            // The level has ended: a later capture is locked but records
            // nothing and takes no items.
            bench.Call("GoalChecks", "Body", {GameBench::String("Late"), GameBench::String("H")});
            bench.StepFrames(3);
            EXPECT_EQ(bench.TakeJournal(), "Late Child.captured@(0, 0, 0) parent=Goal");
            EXPECT_EQ(bench.Text("GoalChecks", "Result", {GameBench::String("Late")}),
                      "stars=2 goal=5 body=1 launcher=false state=false done=shown");
        });
}

TEST(GoalTest, TheViewFocusKeepsTheFramesHighestEarliestOfferAndOneFocusObjectAcrossLoads)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            auto state = [&] { return bench.Text("ViewFocusChecks", "State"); };
            auto offer = [&](int priority, const char* name) {
                bench.Call("ViewFocusChecks", "Offer", {&priority, GameBench::String(name)});
            };
            EXPECT_EQ(state(), "none priority=-1 objects=0 name=none");
            offer(2, "A");
            offer(2, "B");
            EXPECT_EQ(state(), "A priority=2 objects=1 name=View Focus");
            offer(3, "C");
            EXPECT_EQ(state(), "C priority=3 objects=1 name=View Focus");
            bench.StepFrames(1);
            EXPECT_EQ(state(), "C priority=-1 objects=1 name=View Focus");
            bench.StepFrames(1);
            EXPECT_EQ(state(), "C priority=-1 objects=1 name=View Focus");
            offer(0, "D");
            EXPECT_EQ(state(), "D priority=0 objects=1 name=View Focus");

            const int focusObject = bench.Value<int>("ViewFocusChecks", "FocusObjectID");
            ASSERT_TRUE(bench.LoadLevel(1));
            bench.StepFrames(1);
            // D went with the level; the focus object stayed.
            EXPECT_EQ(state(), "none priority=-1 objects=1 name=View Focus");
            EXPECT_EQ(bench.Value<int>("ViewFocusChecks", "FocusObjectID"), focusObject);
            int priority = 4;
            bench.Call("ViewFocusChecks", "Target", {&priority});
            bench.StepFrames(1);
            EXPECT_EQ(state(), "Target priority=-1 objects=1 name=View Focus");
        });
}

TEST(GoalTest, AThrowCollectsTheStarAndIsCapturedToTheFinishOrIsPoppedAndTheStarShowsAgain)
{
    const Vector3f launcher(-5.0F, 0.0F, 0.0F);
    auto throwThroughTheStar = [&](GameBench& bench)
    {
        bench.Fingers().PressAt(1, launcher);
        bench.StepFrames(1);
        bench.Fingers().MoveTo(1, Vector3f(0.0F, 0.0F, 0.0F));
        bench.StepFrames(1);
        bench.Fingers().Lift(1);
        bench.StepFrames(1);
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            Vector3f goal(5.0F, 0.0F, 0.0F);
            bench.Call("CoreLoopChecks", "Make", {&goal});
            bench.StepFrames(1);
            throwThroughTheStar(bench);
            bench.StepFrames(90);
            const int score = bench.Value<int>("CoreLoopChecks", "Score");
            EXPECT_GT(score, 0);
            EXPECT_EQ(bench.Text("CoreLoopChecks", "State"),
                      "star=hidden body=(5, 0, 0) in Goal kinematic=true launcher=false stars=1");
            EXPECT_EQ(bench.Text("CoreLoopChecks", "Bests"), "1/" + std::to_string(score));
        });
    RunInGameBench(
        [&](GameBench& bench)
        {
            // The goal off the flight path.
            Vector3f goal(5.0F, 4.0F, 0.0F);
            bench.Call("CoreLoopChecks", "Make", {&goal});
            bench.StepFrames(1);
            throwThroughTheStar(bench);
            bench.StepFrames(30);
            const std::string flying = bench.Text("CoreLoopChecks", "State");
            EXPECT_EQ(flying.rfind("star=hidden body=(", 0), 0U) << flying;
            bench.Fingers().PressAt(2, launcher);
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("CoreLoopChecks", "State"), "star=shown body=none launcher=true stars=0");
        });
}
} // namespace
