// The launcher in the bench, under the touch router and driven by fingers:
// its speed arithmetic as a table, a throw from press to release, pops of a
// body in flight, pauses and the body types; the thrown body's give-up and
// end; the aim line taken over by preview overrides and given back.
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/PlayerState.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

namespace
{
// The launcher of LauncherChecks.Make.
const Vector3f kLauncher(-5.0F, 0.0F, 0.0F);

// The frames run before the text is read, so input queued just before the call shows in it. The
// text holds the armed flag, body, launch count and type index together, so one comparison checks
// all four.
std::string LauncherStateAfter(GameBench& bench, int frames)
{
    bench.StepFrames(frames);
    return bench.Text("LauncherChecks", "State");
}

// One row feeds both questions: the drag goes to SpeedForDrag as it is and to VelocityToward as
// the world point it reaches from the launcher.
struct DragCase
{
    const char* name;
    // Launcher bounds: speeds, then drags.
    float minSpeed;
    float maxSpeed;
    float minDrag;
    float maxDrag;
    Vector3f drag;
    // Kept apart from velocityToward because the two differ once the bounds are inverted: the last
    // row expects 5 here and 4 there.
    Vector3f speedForDrag;
    Vector3f velocityToward;
};

TEST(LauncherTest, TheSpeedFollowsTheDragWithinItsBoundsAndIsOnScreenAsksTheMainCamera)
{
    // A vector of length 1 (0.36 + 0.64), so the factors in the rows are the drag lengths and
    // speeds themselves.
    const Vector3f along(0.6F, 0.8F, 0.0F);
    // Between the bounds the speed is linear: a drag of 6 is (6 - 2) / (10 - 2) = 0.5 of the way,
    // so 5 + 0.5 * 7 = 8.5. A drag of 1 counts as 2 and one of 25 as 10. A zero drag has no
    // direction and gives zero, not the lowest speed.
    const DragCase cases[] = {
        {"zero drag", 5.0F, 12.0F, 2.0F, 10.0F, Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F),
         Vector3f(0.0F, 0.0F, 0.0F)},
        {"below the lower drag", 5.0F, 12.0F, 2.0F, 10.0F, along * 1.0F, along * 5.0F, along * 5.0F},
        {"at the lower drag", 5.0F, 12.0F, 2.0F, 10.0F, along * 2.0F, along * 5.0F, along * 5.0F},
        {"between", 5.0F, 12.0F, 2.0F, 10.0F, along * 6.0F, along * 8.5F, along * 8.5F},
        {"at the upper drag", 5.0F, 12.0F, 2.0F, 10.0F, along * 10.0F, along * 12.0F, along * 12.0F},
        {"beyond the upper drag", 5.0F, 12.0F, 2.0F, 10.0F, along * 25.0F, along * 12.0F, along * 12.0F},
        {"along z", 5.0F, 12.0F, 2.0F, 10.0F, Vector3f(0.0F, 0.0F, -6.0F), Vector3f(0.0F, 0.0F, -8.5F),
         Vector3f(0.0F, 0.0F, -8.5F)},
        // Bounds whose speeds fall with the drag: the speed for a drag of 6
        // (5) is below the lower bound, raised to it (6), then capped at the
        // upper one (4).
        {"a speed below the lower bound", 6.0F, 4.0F, 2.0F, 10.0F, along * 6.0F, along * 5.0F, along * 4.0F},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            int bodies = 1;
            // No journal is read in this test; the launcher tests below that compare journal text
            // pass true.
            bool watch = false;
            bench.Call("LauncherChecks", "Make", {&bodies, &watch});
            bench.StepFrames(1);
            for (const DragCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                // The calls take pointers to their arguments, so the values of the const row are
                // copied into locals first.
                float minSpeed = row.minSpeed;
                float maxSpeed = row.maxSpeed;
                float minDrag = row.minDrag;
                float maxDrag = row.maxDrag;
                // Each row sets all four bounds on the same launcher, so no row depends on the one
                // before it.
                bench.Call("LauncherChecks", "SetBounds", {&minSpeed, &maxSpeed, &minDrag, &maxDrag});
                Vector3f drag = row.drag;
                const Vector3f speed = bench.Value<Vector3f>("LauncherChecks", "SpeedForDrag", {&drag});
                EXPECT_TRUE(CompareApproximately(speed, row.speedForDrag, 1e-5F))
                    << speed.x << " " << speed.y << " " << speed.z;
                // VelocityToward takes a world point, not a drag. The sum gives the drag back only
                // while kLauncher agrees with the place where Make puts the launcher.
                Vector3f target = kLauncher + row.drag;
                const Vector3f toward = bench.Value<Vector3f>("LauncherChecks", "VelocityToward", {&target});
                EXPECT_TRUE(CompareApproximately(toward, row.velocityToward, 1e-5F))
                    << toward.x << " " << toward.y << " " << toward.z;
            }

            // The main camera at (0, 0, -10), 60 degrees of view, sees y
            // within about ±5.8 on the plane z = 0; the rows keep clear of the
            // edges.
            const std::pair<Vector3f, bool> onScreen[] = {
                {Vector3f(-5.0F, 0.0F, 0.0F), true},  {Vector3f(5.0F, -5.0F, 0.0F), true},
                {Vector3f(-9.5F, 0.0F, 0.0F), false}, {Vector3f(0.0F, 6.5F, 0.0F), false},
                {Vector3f(9.5F, -6.5F, 0.0F), false},
            };
            // Half the height seen is 10 * tan(30 degrees), about 5.77. The width depends on the
            // screen's shape: the rows hold while its half lies between 5 and 9.5 units. The last
            // point is outside on both axes.
            for (const auto& [point, seen] : onScreen)
            {
                Vector3f at = point;
                EXPECT_EQ(bench.Value<bool>("LauncherChecks", "IsOnScreenAt", {&at}), seen)
                    << point.x << " " << point.y;
            }
        });
}

// Presses on the launcher, drags the finger to the world point and lifts it,
// a frame after each; gives the aim velocity of the frame before the lift.
Vector3f ThrowAt(GameBench& bench, int finger, const Vector3f& point)
{
    bench.Fingers().PressAt(finger, kLauncher);
    // This frame lets the press arm the launcher at its own place before the finger moves away.
    bench.StepFrames(1);
    bench.Fingers().MoveTo(finger, point);
    bench.StepFrames(1);
    // Read while the launcher is still armed, as the lift ends the aiming.
    const Vector3f aim = bench.Value<Vector3f>("LauncherChecks", "AimVelocity");
    bench.Fingers().Lift(finger);
    bench.StepFrames(1);
    return aim;
}

TEST(LauncherTest, APressDragAndReleaseThrowsOneBodyOfTheSelectedTypeTowardsTheFinger)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // With two types, one NextBodyType call moves the index from 0 to 1, so the throw
            // shows that the selected type is used and not just the first.
            int bodies = 2;
            bool watch = true;
            bench.Call("LauncherChecks", "Make", {&bodies, &watch});
            bench.StepFrames(1);
            EXPECT_TRUE(bench.Value<bool>("LauncherChecks", "IsGameStateLauncher"));
            bench.Call("LauncherChecks", "NextBodyType");
            float volume = 0.25F;
            bench.Call("LauncherChecks", "SetSoundVolume", {&volume});
            // The first entry comes from the launcher's start, the second from NextBodyType.
            // Taking the journal also empties it, so each later comparison sees only what happened
            // since.
            EXPECT_EQ(bench.TakeJournal(), "bodyTypeChanged(Body A) bodyTypeChanged(Body B)");

            bench.Fingers().PressAt(1, kLauncher);
            EXPECT_EQ(LauncherStateAfter(bench, 1), "armed=true body=none launches=0 index=1");
            const Vector3f point(1.0F, 0.5F, 0.0F);
            bench.Fingers().MoveTo(1, point);
            // Moving the finger changes the aim but makes no body; the body exists only after the
            // lift.
            EXPECT_EQ(LauncherStateAfter(bench, 1), "armed=true body=none launches=0 index=1");
            const Vector3f aim = bench.Value<Vector3f>("LauncherChecks", "AimVelocity");
            bench.Fingers().Lift(1);
            EXPECT_EQ(LauncherStateAfter(bench, 1), "armed=false body=Body B(Clone) launches=1 index=1");
            EXPECT_EQ(bench.TakeJournal(), "launched(Body B(Clone))");

            // From the launcher, unrotated although the launcher is turned.
            EXPECT_EQ(bench.Text("LauncherChecks", "Body"), "Body B(Clone) at (-5, 0, 0) turned 0,0,0,1");
            const Vector3f releasePoint = bench.Value<Vector3f>("LauncherChecks", "ReleasePoint");
            EXPECT_TRUE(CompareApproximately(releasePoint, point, 1e-3F))
                << releasePoint.x << " " << releasePoint.y << " " << releasePoint.z;
            // Compared with the aim read before the lift: the body must leave with the very
            // velocity that the aim gave.
            const Vector3f velocity = bench.Value<Vector3f>("LauncherChecks", "BodyVelocity");
            EXPECT_TRUE(CompareApproximately(velocity, aim, 1e-5F)) << velocity.x << " " << velocity.y;
            // Towards the finger, at the speed of the drag's length.
            const Vector3f drag = releasePoint - kLauncher;
            // The default bounds apply here, as the test sets none. The drag is about (6, 0.5),
            // 6.02 long, so the speed is 5 + 4.02 / 8 * 7, about 8.52. The formula does not clamp,
            // so the point must stay between 2 and 10 units from the launcher.
            const float speed = 5.0F + (Magnitude(drag) - 2.0F) / 8.0F * 7.0F;
            EXPECT_TRUE(CompareApproximately(velocity, drag / Magnitude(drag) * speed, 1e-4F));
            EXPECT_EQ(bench.Text("LauncherChecks", "Sound"), "playing at 0.25");

            // A lift with nothing armed throws nothing.
            bench.Fingers().Press(2, Vector2f(10.0F, 10.0F));
            bench.StepFrames(1);
            bench.Fingers().Lift(2);
            EXPECT_EQ(LauncherStateAfter(bench, 2), "armed=false body=Body B(Clone) launches=1 index=1");
            EXPECT_EQ(bench.TakeJournal(), "");
        });
}

TEST(LauncherTest, APressPopsABodyInFlightWithoutArmingAndPausedPressesDoNothing)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            int bodies = 1;
            bool watch = true;
            bench.Call("LauncherChecks", "Make", {&bodies, &watch});
            bench.StepFrames(1);
            ThrowAt(bench, 1, Vector3f(1.0F, 0.0F, 0.0F));
            // These frames carry the body away from the launcher, so the later pop has a place of
            // its own to be checked against.
            bench.StepFrames(5);
            // The body has to rest: its place is read as text before the pop and compared exactly,
            // and a moving body would be elsewhere by then.
            bench.Call("LauncherChecks", "StopBody");
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "bodyTypeChanged(Body A) launched(Body A(Clone))");

            // Paused, a press neither pops nor arms.
            bool paused = true;
            bench.Call("LauncherChecks", "Pause", {&paused});
            bench.Fingers().PressAt(1, kLauncher);
            EXPECT_EQ(LauncherStateAfter(bench, 1), "armed=false body=Body A(Clone) launches=1 index=0");
            // Lifted while still paused, so no finger is down when the game goes on.
            bench.Fingers().Lift(1);
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "");
            paused = false;
            bench.Call("LauncherChecks", "Pause", {&paused});

            // The pop: the effect where the body is, unrotated; the body is
            // gone after the frame and nothing is armed, also by the lift.
            const std::string body = bench.Text("LauncherChecks", "Body");
            // Cuts out the text between " at " and " turned ". In "Body B(Clone) at (-5, 0, 0)
            // turned 0,0,0,1" these start at 13 and 27, so 27 - 13 - 4 = 10 characters from 17 on
            // give "(-5, 0, 0)".
            const std::string where = body.substr(body.find(" at ") + 4, body.find(" turned ") - body.find(" at ") - 4);
            bench.Fingers().PressAt(1, kLauncher);
            EXPECT_EQ(LauncherStateAfter(bench, 1), "armed=false body=none launches=1 index=0");
            // The order counts: the effect appears first, then the end of the body is announced.
            EXPECT_EQ(bench.TakeJournal(), "Pop(Clone)@" + where + "/0,0,0,1 bodyDestroyed(Body A(Clone))");
            bench.Fingers().Lift(1);
            EXPECT_EQ(LauncherStateAfter(bench, 1), "armed=false body=none launches=1 index=0");

            // Paused, a press without a body does not arm either; unpaused,
            // the next press arms.
            paused = true;
            bench.Call("LauncherChecks", "Pause", {&paused});
            bench.Fingers().PressAt(1, kLauncher);
            EXPECT_EQ(LauncherStateAfter(bench, 1), "armed=false body=none launches=1 index=0");
            bench.Fingers().Lift(1);
            bench.StepFrames(1);
            paused = false;
            bench.Call("LauncherChecks", "Pause", {&paused});
            bench.Fingers().PressAt(1, kLauncher);
            // Shows that the paused press left nothing behind that blocks the next one. The empty
            // journal below shows that arming is not announced.
            EXPECT_EQ(LauncherStateAfter(bench, 1), "armed=true body=none launches=1 index=0");
            EXPECT_EQ(bench.TakeJournal(), "");
        });
}

TEST(LauncherTest, NextBodyTypeWrapsOverThreeTypesAndAnnouncesEachOneAsStartDoes)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            int bodies = 3;
            bool watch = true;
            bench.Call("LauncherChecks", "Make", {&bodies, &watch});
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "bodyTypeChanged(Body A)");
            // The third call wraps from the last type to the first; the fourth shows that the
            // cycle goes on from there.
            for (const char* expected : {"Body B", "Body C", "Body A", "Body B"})
            {
                bench.Call("LauncherChecks", "NextBodyType");
                EXPECT_EQ(bench.TakeJournal(), std::string("bodyTypeChanged(") + expected + ")");
            }
            // Four steps from index 0 over three types end at 4 % 3 = 1.
            EXPECT_EQ(LauncherStateAfter(bench, 1), "armed=false body=none launches=0 index=1");
        });
}

// Stars above zero stand for a finished level, in which the fingers no longer end the body.
struct GiveUpCase
{
    const char* name;
    int stars;
    int fingers;
    bool destroyed;
};

TEST(LaunchedBodyTest, ThreeFingersGiveTheThrowUpWhileTheLevelIsInPlay)
{
    // Two and three fingers mark the threshold from both sides, and four shows that it is a lower
    // limit, not an exact count.
    const GiveUpCase cases[] = {
        {"three fingers in play", 0, 3, true},
        {"four fingers in play", 0, 4, true},
        {"two fingers in play", 0, 2, false},
        {"three fingers after a finish", 1, 3, false},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            int bodies = 1;
            bool watch = true;
            bench.Call("LauncherChecks", "Make", {&bodies, &watch});
            bench.StepFrames(1);
            // Drops the announcement made at the start, which would otherwise appear in the first
            // row's comparison.
            bench.TakeJournal();
            for (const GiveUpCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                int stars = row.stars;
                bench.Call("LaunchedBodyChecks", "SetStars", {&stars});
                bench.Call("LaunchedBodyChecks", "Spawn");
                bench.StepFrames(1);
                // The fingers go down 50 pixels apart (x = 40, 90, 140, 190) with no frame between
                // them, so the body meets the full count at once.
                for (int finger = 0; finger < row.fingers; ++finger)
                    bench.Fingers().Press(finger, Vector2f(40.0F + 50.0F * float(finger), 20.0F));
                bench.StepFrames(1);
                EXPECT_EQ(bench.TakeJournal(), row.destroyed ? "bodyDestroyed(Body A(Clone))" : "");
                EXPECT_EQ(bench.Text("LaunchedBodyChecks", "Copy"), row.destroyed ? "none" : "Body A(Clone)");
                for (int finger = 0; finger < row.fingers; ++finger)
                    bench.Fingers().Lift(finger);
                // Rows whose body survived need this to clear the bench for the next one. It is
                // also called when the body is already gone.
                bench.Call("LaunchedBodyChecks", "DestroyCopy");
                bench.StepFrames(2);
                // Ending a surviving body here is announced too, and that entry must not reach the
                // next row.
                bench.TakeJournal();
            }
        });
}

TEST(LaunchedBodyTest, TheEndOfABodyIsAnnouncedUnlessTheApplicationQuits)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            int bodies = 1;
            bool watch = true;
            bench.Call("LauncherChecks", "Make", {&bodies, &watch});
            // Spawned before the first frame, so the journal holds the type announcement as well
            // as the body's end.
            bench.Call("LaunchedBodyChecks", "Spawn");
            bench.StepFrames(1);
            bench.Call("LaunchedBodyChecks", "DestroyCopy");
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "bodyTypeChanged(Body A) bodyDestroyed(Body A(Clone))");

            bench.Call("LaunchedBodyChecks", "Spawn");
            bench.StepFrames(1);
            EXPECT_FALSE(bench.Value<bool>("LaunchedBodyChecks", "CopySuppressed"));
            // Only the quit message is sent; the bench runs on, so the body's end can still be
            // watched.
            SendApplicationQuit();
            EXPECT_TRUE(bench.Value<bool>("LaunchedBodyChecks", "CopySuppressed"));
            bench.Call("LaunchedBodyChecks", "DestroyCopy");
            bench.StepFrames(1);
            // Proves that the body really ended, so the empty journal means a suppressed
            // announcement and not a surviving body.
            EXPECT_EQ(bench.Text("LaunchedBodyChecks", "Copy"), "none");
            EXPECT_EQ(bench.TakeJournal(), "");
        });
}

TEST(AimPreviewOverrideTest, OverridesTakeTheAimLineOverAndGiveItBackOnlyWhileTheyHoldIt)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("PreviewOverrideChecks", "Make");
            bench.StepFrames(1);
            // Every override gets the same target, which the checks use only for the armed one.
            // The source is read right after adding, with no frame between, so an override must
            // take the line at once.
            const auto add = [&](const char* name, const char* body, bool armed)
            {
                Vector3f target(1.0F, 2.0F, 0.0F);
                bench.Call("PreviewOverrideChecks", "Add",
                           {GameBench::String(name), GameBench::String(body), &target, &armed});
            };
            const auto setEnabled = [&](const char* name, bool enabled) {
                bench.Call("PreviewOverrideChecks", "SetEnabled", {GameBench::String(name), &enabled});
            };
            const auto source = [&] { return bench.Text("PreviewOverrideChecks", "Source"); };
            EXPECT_EQ(source(), "Launcher");

            add("Override 1", "Body B", false);
            EXPECT_EQ(source(), "Override 1");
            EXPECT_EQ(bench.TakeJournal(), "Aim Line.bodyType(Body B)");
            // Giving the line back also restores the launcher's own body type, Body A.
            setEnabled("Override 1", false);
            EXPECT_EQ(source(), "Launcher");
            EXPECT_EQ(bench.TakeJournal(), "Aim Line.bodyType(Body A)");

            // A second override takes over: the first one's give-back changes
            // nothing, the second one's gives the line back.
            setEnabled("Override 1", true);
            add("Override 2", "Body C", false);
            // The journal was not taken after enabling the first override again, so both takeovers
            // appear in order.
            EXPECT_EQ(bench.TakeJournal(), "Aim Line.bodyType(Body B) Aim Line.bodyType(Body C)");
            setEnabled("Override 1", false);
            EXPECT_EQ(source(), "Override 2");
            EXPECT_EQ(bench.TakeJournal(), "");
            // The line goes to the launcher and not to the first override, which is disabled by
            // now.
            setEnabled("Override 2", false);
            EXPECT_EQ(source(), "Launcher");
            EXPECT_EQ(bench.TakeJournal(), "Aim Line.bodyType(Body A)");

            // An armed override shows the throw towards its target; without
            // the launcher it keeps the line.
            add("Override 3", "Body B", true);
            // The aim text is read only after a frame, which gives the armed override time to
            // update the line.
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("PreviewOverrideChecks", "Aim"),
                      "shown " +
                          bench.Text("PreviewOverrideChecks", "VelocityToTarget", {GameBench::String("Override 3")}));
            // The launcher must be forgotten before the override is disabled, as the give-back is
            // what has to find none.
            bench.Call("PreviewOverrideChecks", "ForgetLauncher");
            setEnabled("Override 3", false);
            // With nobody to give the line to, the disabled override stays its source.
            EXPECT_EQ(source(), "Override 3");
            bench.TakeJournal();
        });
}
} // namespace
