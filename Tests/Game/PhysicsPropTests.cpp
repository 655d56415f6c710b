// Physics props in the bench, with real bodies: a hazard that destroys what
// rests on it long enough, started and kicked bodies, bodies that sleep out of
// the camera's view, and, under gravity, a weakened hinge, a released body,
// an orbiter, a moved child and a velocity marker.
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
void UseGravity()
{
    GetPhysicsManager().SetGravity(Vector3f(0.0F, -10.0F, 0.0F));
}

// The body on a bench under gravity whose resting bodies stay awake (a
// sleeping body sends no stay messages to the hazard it rests on), once the
// clock is followed.
void RunHazardBench(const std::function<void(GameBench&)>& body)
{
    RunInGameBench(
        [&](GameBench& bench)
        {
            UseGravity();
            GetPhysicsManager().SetSleepVelocity(0.0F);
            bench.FollowTheClock();
            body(bench);
        });
}

TEST(ContactDestroyerTest, DestroysATaggedBodyOnEntryAfterEnoughContactOrNever)
{
    struct HazardCase
    {
        const char* name;
        float contactTime;
        // After 12 frames (0.4 s) of contact and after 9 more (0.7 s).
        const char* early;
        const char* late;
        const char* journal;
    };
    // The body rests on the box's top at (0, 0.5, 0). At 0 the entry acts,
    // and the stay of the same step (the body not gone yet) leaves no second
    // splash.
    const HazardCase cases[] = {
        {"on entry", 0.0F, "missing timer=0.00", "missing timer=0.00", "Splash(Clone)@(0.00, 0.50, 0.00)"},
        {"after half a second", 0.5F, "active timer=0.40", "missing timer=0.00", "Splash(Clone)@(0.00, 0.50, 0.00)"},
        {"off", -1.0F, "active timer=0.00", "active timer=0.00", ""},
    };
    RunHazardBench(
        [&](GameBench& bench)
        {
            for (const HazardCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                float contactTime = row.contactTime;
                bench.Call("PropScenes", "MakeHazard", {&contactTime});
                bench.TakeJournal();
                bench.StepFrames(12);
                EXPECT_EQ(bench.Text("PropScenes", "Hazard"), row.early);
                bench.StepFrames(9);
                EXPECT_EQ(bench.Text("PropScenes", "Hazard"), row.late);
                EXPECT_EQ(bench.TakeJournal(), row.journal);
                bench.Call("PropScenes", "Clear");
                bench.StepFrames(1);
            }
            // A contact that ends before the threshold starts the count again.
            float contactTime = 0.5F;
            bench.Call("PropScenes", "MakeHazard", {&contactTime});
            bench.StepFrames(12);
            bench.Call("PropScenes", "Lift");
            bench.StepFrames(2);
            EXPECT_EQ(bench.Text("PropScenes", "Hazard"), "active timer=0.00");
        });
}

// Two hazards that a body touches in the same step (as the view's edges meet
// at its corners) leave one splash between them: the one that acts first
// destroys the body, and the other sees a body already destroyed.
TEST(ContactDestroyerTest, TwoHazardsReachingTheirContactTimeInOneStepLeaveOneSplash)
{
    RunHazardBench(
        [&](GameBench& bench)
        {
            for (float contactTime : {0.0F, 0.5F})
            {
                SCOPED_TRACE(contactTime == 0.0F ? "on entry" : "after half a second");
                bench.Call("PropScenes", "MakeHazardPair", {&contactTime});
                bench.TakeJournal();
                bench.StepFrames(21);
                EXPECT_EQ(bench.Text("PropScenes", "Hazard").rfind("missing", 0), 0U) << "the body stays";
                EXPECT_EQ(bench.TakeJournal(), "Splash(Clone)@(0.00, 0.50, 0.00)");
                bench.Call("PropScenes", "Clear");
                bench.StepFrames(1);
            }
        });
}

// A body's contact with a hazard ends when the body is destroyed, however it
// is: the contact time it gathered goes with it, and the next body on that
// hazard rests there its whole contact time (0.5 s: there after 0.4 s, gone
// by 0.7 s). Where two overlapping hazards touch the body, the one that does
// not destroy it sees it destroyed one step short of its own contact time;
// a body that a script destroys had rested 0.3 s on its hazard.
TEST(ContactDestroyerTest, ABodyDestroyedOnAHazardTakesItsContactTimeWithIt)
{
    struct NextBody
    {
        const char* name;
        float x;
    };
    struct DestroyedCase
    {
        const char* name;
        bool pair;
        std::vector<NextBody> nextBodies;
    };
    const DestroyedCase cases[] = {
        {"by the other hazard", true, {{"on the first hazard", -0.6F}, {"on the second hazard", 0.6F}}},
        {"by a script", false, {{"on the hazard", 0.0F}}},
    };
    RunHazardBench(
        [&](GameBench& bench)
        {
            for (const DestroyedCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                float contactTime = 0.5F;
                bench.Call("PropScenes", row.pair ? "MakeHazardPair" : "MakeHazard", {&contactTime});
                if (row.pair)
                {
                    bench.StepFrames(21);
                }
                else
                {
                    bench.StepFrames(9);
                    bench.Call("PropScenes", "DestroyBody");
                    bench.StepFrames(1);
                }
                ASSERT_EQ(bench.Text("PropScenes", "BodyState"), "missing") << "the first body stays";
                for (const NextBody& next : row.nextBodies)
                {
                    SCOPED_TRACE(next.name);
                    float x = next.x;
                    bench.Call("PropScenes", "PlaceBody", {&x});
                    bench.StepFrames(12);
                    EXPECT_EQ(bench.Text("PropScenes", "BodyState"), "active") << "destroyed early";
                    bench.StepFrames(9);
                    EXPECT_EQ(bench.Text("PropScenes", "BodyState"), "missing") << "never destroyed";
                }
                bench.Call("PropScenes", "Clear");
                bench.StepFrames(1);
            }
        });
}

TEST(RandomKickerTest, KicksAtRandomPausesBelowItsSpeedLimitAndEachKinematicChangeAddsAChain)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            // Equal ends give that velocity.
            Vector3f velocity(1.0F, -2.0F, 3.0F);
            bench.Call("PropScenes", "MakeStarter", {&velocity, &velocity});
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("PropScenes", "Velocity", {GameBench::String("Started")}), "(1.00, -2.00, 3.00)");
            bench.Call("PropScenes", "Clear");
            bench.StepFrames(1);

            // Pauses of 0.1 to 0.3 s over two seconds: from 7 to 21 kicks a
            // chain, and two chains run from the start (the kick at start and
            // the one for a dynamic body seen first as kinematic).
            float minDelay = 0.1F;
            float maxDelay = 0.3F;
            float unlimited = std::numeric_limits<float>::quiet_NaN();
            bench.Call("PropScenes", "MakeKicker", {&minDelay, &maxDelay, &unlimited});
            bench.StepFrames(60);
            float kicks = bench.Value<float>("PropScenes", "KickedSpeed");
            // Neither every pause the longest nor every one the shortest.
            EXPECT_GT(kicks, 14.0F);
            EXPECT_LT(kicks, 42.0F);
            bench.Call("PropScenes", "Clear");
            bench.StepFrames(1);

            // At 2.5 units a second it stops kicking: two kicks at start, one more.
            float limit = 2.5F;
            minDelay = maxDelay = 0.5F;
            bench.Call("PropScenes", "MakeKicker", {&minDelay, &maxDelay, &limit});
            bench.StepFrames(100);
            EXPECT_EQ(bench.Value<float>("PropScenes", "KickedSpeed"), 3.0F);
            bench.Call("PropScenes", "Clear");
            bench.StepFrames(1);

            // Fixed pauses of half a second (15 frames): the chains at start
            // kick in frames 1, 16, 31, ...; toggling the body kinematic and
            // back (frames 39 and 41) adds two chains.
            bench.Call("PropScenes", "MakeKicker", {&minDelay, &maxDelay, &unlimited});
            bench.StepFrames(8);
            float before = bench.Value<float>("PropScenes", "KickedSpeed");
            bench.StepFrames(30);
            EXPECT_EQ(bench.Value<float>("PropScenes", "KickedSpeed") - before, 4.0F);
            bool kinematic = true;
            bench.Call("PropScenes", "SetKinematic", {GameBench::String("Kicked"), &kinematic});
            bench.StepFrames(2);
            kinematic = false;
            bench.Call("PropScenes", "SetKinematic", {GameBench::String("Kicked"), &kinematic});
            bench.StepFrames(8);
            before = bench.Value<float>("PropScenes", "KickedSpeed");
            bench.StepFrames(30);
            EXPECT_EQ(bench.Value<float>("PropScenes", "KickedSpeed") - before, 8.0F);
        });
}

TEST(OffscreenSleepTest, ABodyOutOfEveryViewTurnsKinematicTheFrameAfterAndDynamicWhenSeenAgain)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("PropScenes", "MakeSleepers");
            auto moveSeen = [](float x)
            {
                return [x](GameBench& b)
                {
                    Vector3f position(x, 0.0F, 0.0F);
                    b.Call("PropScenes", "MoveTo", {GameBench::String("Seen"), &position});
                };
            };
            // "Bare" has no renderer: dropped at wake-up, left dynamic.
            bench.ExpectTextSteps(
                {
                    {{}, 2, "dynamic dynamic bodies=1"},
                    // Rendered out of view in the first frame, put to sleep in the next.
                    {moveSeen(40.0F), 1, "dynamic dynamic bodies=1"},
                    {{}, 1, "kinematic dynamic bodies=1"},
                    {moveSeen(0.0F), 1, "kinematic dynamic bodies=1"},
                    {{}, 1, "dynamic dynamic bodies=1"},
                },
                "PropScenes", "Sleep");
            bool logged = false;
            for (const std::string& line : bench.Log().TakeLines())
                logged = logged || line.find("Offscreen sleep ignores the body Bare") != std::string::npos;
            EXPECT_TRUE(logged);
        });
}

TEST(PhysicsPropTest, UnderGravityAWeakenedHingeBreaksAReleasedBodyFallsAndTheMarkerFollows)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            UseGravity();
            bench.FollowTheClock();
            bench.Call("PropScenes", "MakeHolders");
            bench.StepFrames(10);
            EXPECT_EQ(bench.Text("PropScenes", "Holders"), "present hanging=0.00 held=0.00");
            bench.Call("PropScenes", "Weaken");
            bench.Call("PropScenes", "Release");
            bench.StepFrames(15);
            std::string holders = bench.Text("PropScenes", "Holders");
            EXPECT_EQ(holders.substr(0, 5), "gone ") << holders;
            EXPECT_EQ(holders.find("hanging=0.00"), std::string::npos) << holders;
            EXPECT_EQ(holders.find("held=0.00"), std::string::npos) << holders;
            bench.Call("PropScenes", "Clear");
            bench.StepFrames(1);

            bench.Call("PropScenes", "MakeMarker");
            bench.StepFrames(10);
            std::string marker = bench.Text("PropScenes", "Marker");
            const size_t bar = marker.find('|');
            EXPECT_EQ(marker.substr(0, bar), marker.substr(bar + 1));
            EXPECT_NE(marker.substr(0, bar), "(0.00, 0.00, 0.00)");
        });
}

TEST(PhysicsPropTest, TheOrbiterTurnsAboutItsAxisAndReportsACentreAlongUpAndAMovedChildKeepsItsLocalOffset)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            // 180 degrees a second: 6 degrees about z in the first frame, a
            // quarter turn in 15.
            Vector3f beside(2.0F, 0.0F, 0.0F);
            bench.Call("PropScenes", "MakeOrbiter", {&beside});
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("PropScenes", "Orbit"), "axis=(0.000, 0.000, 1.000) at=(1.99, 0.21, 0.00)");
            bench.StepFrames(14);
            EXPECT_EQ(bench.Text("PropScenes", "Orbit"), "axis=(0.000, 0.000, 1.000) at=(0.00, 2.00, 0.00)");
            bench.Call("PropScenes", "Clear");
            bench.StepFrames(1);

            bench.Log().Expect("has its centre along its up direction");
            Vector3f above(0.01F, 2.0F, 0.0F);
            bench.Call("PropScenes", "MakeOrbiter", {&above});
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("PropScenes", "Orbit").substr(0, 27), "axis=(0.000, 0.000, 0.005) ");
            bench.Call("PropScenes", "Clear");
            bench.StepFrames(1);

            bench.Call("PropScenes", "MakeReparent");
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("PropScenes", "Reparented"),
                      "New Parent local=(1.00, 2.00, 3.00) world=(11.00, 2.00, 3.00)");
        });
}
} // namespace
