// Stepped wells in the bench: a table of hits (by charge, locked, under the
// global step lock, past the last key, into a gap, on a well that cannot be
// locked) with the step, the impact effect and the events each leaves; the
// well's sound at start and on later steps; the followers that hide their own
// objects and keep following; goal-group checks over a table of groups; the
// lock tap through a finger; a body colliding with a hit relay, and with a
// switch of two relays under frames as a window paces them; and the throws of
// the level whose switch steps two wells at once.
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/LevelSolution.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

namespace
{
// Where the hits' bodies stand, as the impact effect's copies journal it:
// unturned, though the effect itself is turned.
const char kImpact[] = "Impact(Clone)@(1, 2, 0)/0,0,0,1";

// Frame lengths (seconds) as a loaded machine gives them to a window, p99
// 51 ms, at most 67 ms: a frame holds up to four fixed steps of 0.02 s, and
// up to fourteen under fast forward's 4x.
const double kWindowFrames[] = {0.051, 0.067, 0.019, 0.044, 0.067, 0.031, 0.058, 0.024, 0.036};

struct HitCase
{
    const char* name;
    int startStep;
    bool lockable;
    // Before the hit: lock the well, set the global step lock.
    bool lockFirst;
    bool stepsLocked;
    float charge;
    // The journal of the lock and the hit, and the well after them.
    std::string journal;
    const char* state;
};

TEST(SteppedWellTest, HitsStepTheWellByTheChargeUnlessLockedOrNoStepHasTheNextKey)
{
    // Keys 0, 1, 2 and 4; step k has strengths 100k + 10 and 100k + 5 and
    // range radius k + 1.
    const HitCase cases[] = {
        {"a positive charge", 1, true, false, false, 1.0F, "stepChanged(2)",
         "step=2 outer=210 inner=205 radius=3 locked=false"},
        {"a zero charge steps down", 1, true, false, false, 0.0F, "stepChanged(0)",
         "step=0 outer=10 inner=5 radius=1 locked=false"},
        {"a negative charge", 2, true, false, false, -1.0F, "stepChanged(1)",
         "step=1 outer=110 inner=105 radius=2 locked=false"},
        {"locked", 1, true, true, false, 1.0F, std::string("lockChanged(Well) ") + kImpact,
         "step=1 outer=110 inner=105 radius=2 locked=true"},
        {"the global step lock", 1, true, false, true, 1.0F, kImpact,
         "step=1 outer=110 inner=105 radius=2 locked=false"},
        {"past the last key", 4, true, false, false, 1.0F, kImpact, "step=4 outer=410 inner=405 radius=5 locked=false"},
        {"below the first key", 0, true, false, false, -1.0F, kImpact, "step=0 outer=10 inner=5 radius=1 locked=false"},
        {"into the gap from below", 2, true, false, false, 1.0F, kImpact,
         "step=2 outer=210 inner=205 radius=3 locked=false"},
        {"into the gap from above", 4, true, false, false, -1.0F, kImpact,
         "step=4 outer=410 inner=405 radius=5 locked=false"},
        // The lock is refused but still announced.
        {"not lockable", 1, false, true, false, 1.0F, "lockChanged(Well) stepChanged(2)",
         "step=2 outer=210 inner=205 radius=3 locked=false"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const HitCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                int step = row.startStep;
                bool lockable = row.lockable;
                bench.Call("SteppedChecks", "Make", {&step, &lockable});
                bench.StepFrames(1);
                // The start unlocks the well, announcing it.
                EXPECT_EQ(bench.TakeJournal().find("lockChanged(Well)") != std::string::npos, true);
                if (row.lockFirst)
                {
                    bool locked = true;
                    bench.Call("SteppedChecks", "Lock", {&locked});
                }
                bool stepsLocked = row.stepsLocked;
                bench.Call("SteppedChecks", "LockSteps", {&stepsLocked});
                float charge = row.charge;
                bench.Call("SteppedChecks", "Hit", {&charge});
                EXPECT_EQ(bench.TakeJournal(), row.journal);
                EXPECT_EQ(bench.Text("SteppedChecks", "State"), row.state);

                stepsLocked = false;
                bench.Call("SteppedChecks", "LockSteps", {&stepsLocked});
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
                bench.TakeJournal();
            }
        });
}

TEST(SteppedWellTest, TheStartsStepIsSilentAndLaterStepsSoundAtTheSoundVolume)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            float soundVolume = 0.25F;
            bench.Call("SteppedChecks", "SetSoundVolume", {&soundVolume});
            int step = 1;
            bool lockable = true;
            bench.Call("SteppedChecks", "Make", {&step, &lockable});
            bench.StepFrames(1);
            // The start took step 1 (range radius 2) without a sound.
            EXPECT_EQ(bench.Text("SteppedChecks", "State"), "step=1 outer=110 inner=105 radius=2 locked=false");
            EXPECT_EQ(bench.Text("SteppedChecks", "Sound"), "mute=false volume=0.5 playing=false");

            FixtureCall("SteppedChecks", "SetStep", "Well", 2)(bench);
            EXPECT_EQ(bench.Text("SteppedChecks", "Sound"), "mute=false volume=0.25 playing=true");
            // A hit that changes nothing makes no sound.
            bench.Call("SteppedChecks", "Stop");
            float charge = 1.0F;
            bench.Call("SteppedChecks", "Hit", {&charge});
            EXPECT_EQ(bench.Text("SteppedChecks", "Sound"), "mute=false volume=0.25 playing=false");
            charge = -1.0F;
            bench.Call("SteppedChecks", "Hit", {&charge});
            EXPECT_EQ(bench.Text("SteppedChecks", "Sound"), "mute=false volume=0.25 playing=true");
        });
}

TEST(SteppedWellTest, FollowersThatHideTheirOwnObjectsKeepFollowingTheirWell)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("FollowerChecks", "Make");
            bench.StepFrames(1);
            const auto step = [](const char* well, int key)
            { return FixtureCall("SteppedChecks", "SetStep", well, key); };
            const auto lock = [](const char* well, bool value)
            { return FixtureCall("FollowerChecks", "Lock", well, value); };
            // A at step 1, unlocked: "Step Shown" (keys 2, 4) hides itself
            // with its child, "Step Flag" (key 1) shows, the lock mirror hides
            // itself and the lamp. Another well's steps and locks change
            // nothing.
            bench.ExpectTextSteps(
                {
                    {nullptr, 1,
                     "Step Shown:inactive Step Child:inactive Step Flag:active Flag Child:active Lock Shown:inactive "
                     "Lamp:inactive lamp:false"},
                    {step("A", 2), 1,
                     "Step Shown:active Step Child:active Step Flag:inactive Flag Child:active Lock Shown:inactive "
                     "Lamp:inactive lamp:false"},
                    {lock("A", true), 1,
                     "Step Shown:active Step Child:active Step Flag:inactive Flag Child:active Lock Shown:active "
                     "Lamp:active lamp:true"},
                    {lock("B", false), 1,
                     "Step Shown:active Step Child:active Step Flag:inactive Flag Child:active Lock Shown:active "
                     "Lamp:active lamp:true"},
                    {step("B", 4), 1,
                     "Step Shown:active Step Child:active Step Flag:inactive Flag Child:active Lock Shown:active "
                     "Lamp:active lamp:true"},
                    {lock("A", false), 1,
                     "Step Shown:active Step Child:active Step Flag:inactive Flag Child:active Lock Shown:inactive "
                     "Lamp:inactive lamp:false"},
                    {step("A", 1), 1,
                     "Step Shown:inactive Step Child:inactive Step Flag:active Flag Child:active Lock Shown:inactive "
                     "Lamp:inactive lamp:false"},
                    {step("A", 4), 1,
                     "Step Shown:active Step Child:active Step Flag:inactive Flag Child:active Lock Shown:inactive "
                     "Lamp:inactive lamp:false"},
                },
                "FollowerChecks", "State");
        });
}

struct GoalCase
{
    const char* name;
    // Groups "|", conditions ";", "<well>=<keys>"; wells A at step 1 and B at
    // step 2.
    const char* groups;
    bool shown;
};

TEST(GoalGroupCheckTest, ItShowsItsTargetWhileAnyGroupIsFullyMet)
{
    const GoalCase cases[] = {
        {"no groups", "", true},
        {"an empty group", "()|A=4", true},
        {"the first group met", "A=1;B=1,2|B=4", true},
        {"the second group met", "A=2|B=4;A=4|A=0,1;B=2", true},
        {"no group met", "A=2;B=2|B=1", false},
        {"one condition of a group fails", "A=1;B=4", false},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.Call("FollowerChecks", "Make");
            bench.StepFrames(1);
            for (const GoalCase& row : cases)
            {
                bench.Call("FollowerChecks", "Goal", {GameBench::String(row.groups)});
                bench.StepFrames(1);
                const std::string shown = row.shown ? "active" : "inactive";
                EXPECT_EQ(bench.Text("BenchScene", "Active", {GameBench::String("Goal")}), shown) << row.name;
                EXPECT_EQ(bench.Text("BenchScene", "Active", {GameBench::String("Goal Child")}), shown) << row.name;
                bench.Call("FollowerChecks", "DestroyGoal");
                bench.StepFrames(1);
            }

            // One well in two conditions: subscribed twice, re-evaluated on
            // its steps while its target is hidden, unsubscribed both times
            // when destroyed. A's own step change and the journal make two
            // handlers, its step indicators two more.
            const auto handlers = [&bench]
            { return bench.Value<int>("FollowerChecks", "StepHandlers", {GameBench::String("A")}); };
            const int before = handlers();
            bench.Call("FollowerChecks", "Goal", {GameBench::String("A=1,2;A=2")});
            bench.StepFrames(1);
            EXPECT_EQ(handlers(), before + 2);
            EXPECT_EQ(bench.Text("BenchScene", "Active", {GameBench::String("Goal")}), "inactive");
            FixtureCall("SteppedChecks", "SetStep", "A", 2)(bench);
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("BenchScene", "Active", {GameBench::String("Goal")}), "active");
            FixtureCall("SteppedChecks", "SetStep", "A", 1)(bench);
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("BenchScene", "Active", {GameBench::String("Goal")}), "inactive");
            bench.Call("FollowerChecks", "DestroyGoal");
            bench.StepFrames(1);
            EXPECT_EQ(handlers(), before);
        });
}

int gInputResets = 0;

TEST(WellLockTapTest, ATapOnItsColliderTogglesTheLockOfALockableWellOnceAndResetsTheInput)
{
    for (const bool lockable : {true, false})
    {
        SCOPED_TRACE(lockable ? "lockable" : "not lockable");
        RunInGameBench(
            [lockable](GameBench& bench)
            {
                bool argument = lockable;
                bench.Call("TapChecks", "Make", {&argument});
                bench.StepFrames(1);
                bench.TakeJournal();
                // The well is the parent's.
                EXPECT_EQ(bench.Text("TapChecks", "TapWell"), "Well");
                gInputResets = 0;
                GetEngineSeams().resetPlatformInput = [] { ++gInputResets; };

                struct TapStep
                {
                    const char* name;
                    Vector3f where;
                    bool locked;
                    int resets;
                    std::string journal;
                };
                // Taps on the tap's box at (0, 2) and beside it. Resetting the
                // axes leaves the platform's input as it is here: the other
                // tap target, which updates after the lock tap, still sees the
                // press.
                const std::string toggled = lockable ? "lockChanged(Well) Other Tap.fire" : "Other Tap.fire";
                const TapStep taps[] = {
                    {"on the box", Vector3f(0.0F, 2.0F, 0.0F), lockable, lockable ? 1 : 0, toggled},
                    {"on the box again", Vector3f(0.0F, 2.0F, 0.0F), false, lockable ? 2 : 0, toggled},
                    {"beside the box", Vector3f(3.0F, 2.0F, 0.0F), false, lockable ? 2 : 0, "Other Tap.fire"},
                };
                for (const TapStep& tap : taps)
                {
                    SCOPED_TRACE(tap.name);
                    bench.Fingers().PressAt(0, tap.where);
                    bench.StepFrames(1);
                    EXPECT_EQ(bench.Value<bool>("TapChecks", "Locked"), tap.locked);
                    EXPECT_EQ(gInputResets, tap.resets);
                    EXPECT_EQ(bench.TakeJournal(), tap.journal);
                    // Held, then lifted: no further toggle.
                    bench.StepFrames(1);
                    bench.Fingers().Lift(0);
                    bench.StepFrames(2);
                    EXPECT_EQ(bench.Value<bool>("TapChecks", "Locked"), tap.locked);
                    EXPECT_EQ(bench.TakeJournal(), "");
                }
            });
    }
}

TEST(WellHitRelayTest, ABodyWithAWellThatHitsTheRelayStepsItsWellAndIsDestroyed)
{
    struct RelayCase
    {
        const char* name;
        float charge;
        bool bodyHasWell;
        const char* journal;
        const char* body;
    };
    const RelayCase cases[] = {
        {"a positive body", 1.0F, true, "stepChanged(2)", "missing"},
        {"a negative body", -1.0F, true, "stepChanged(0)", "missing"},
        {"a body without a well", 1.0F, false, "", "active"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const RelayCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                float charge = row.charge;
                bool bodyHasWell = row.bodyHasWell;
                bench.Call("RelayChecks", "Make", {&charge, &bodyHasWell});
                bench.StepFrames(1);
                bench.TakeJournal();
                // 1.25 units to the box's face at 6 units a second.
                bench.StepFrames(15);
                EXPECT_EQ(bench.TakeJournal(), row.journal);
                EXPECT_EQ(bench.Text("BenchScene", "Active", {GameBench::String("Body")}), row.body);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}
// One touch of a body and a static collider raises one enter on each of the
// collider's receivers, however many fixed steps a frame holds: a body with a
// well steps each of the two wells once and is gone, one without a well stays
// against the box and enters once.
TEST(WellHitRelayTest, ABodyMeetingASwitchOfTwoRelaysEntersItOnceUnderAWindowsFrames)
{
    struct SwitchCase
    {
        const char* name;
        bool bodyHasWell;
        // A finger held down elsewhere: fast forward's 4x.
        bool fingerDown;
        const char* journal;
        const char* steps;
        const char* body;
    };
    const SwitchCase cases[] = {
        {"a body with a well", true, false, "stepChanged(2) stepChanged(2) Switch.enter(Body)", "2 2", "missing"},
        {"a body with a well, fast", true, true, "stepChanged(2) stepChanged(2) Switch.enter(Body)", "2 2", "missing"},
        {"a body without a well", false, false, "Switch.enter(Body)", "1 1", "active"},
        {"a body without a well, fast", false, true, "Switch.enter(Body)", "1 1", "active"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const SwitchCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                bool bodyHasWell = row.bodyHasWell;
                bench.Call("SwitchChecks", "Make", {&bodyHasWell});
                if (row.fingerDown)
                    bench.Fingers().Press(0, Vector2f(10.0F, 10.0F));
                bench.StepFrames(1);
                bench.TakeJournal();
                // 1.25 units to the box's face at 6 units a second, then as
                // long again against it.
                double gameTime = 0.0;
                for (int frame = 0; gameTime < 0.5; ++frame)
                {
                    const double seconds = kWindowFrames[std::size_t(frame) % std::size(kWindowFrames)];
                    bench.StepFrameLasting(seconds);
                    gameTime += seconds * (row.fingerDown ? 4.0 : 1.0);
                }
                EXPECT_EQ(bench.TakeJournal(), row.journal);
                EXPECT_EQ(bench.Text("SwitchChecks", "Steps"), row.steps);
                EXPECT_EQ(bench.Text("BenchScene", "Active", {GameBench::String("Body")}), row.body);
                if (row.fingerDown)
                    bench.Fingers().Lift(0);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(2);
            }
        });
}

// Level16's switch (a relay to each of its two wells) takes each of the
// solution's throws at it as one hit: the first steps both wells to 1 and
// lights lamp A; the second, with well A locked, steps well B to 2 and leaves
// one impact effect (well A's: a hit that moves a well nothing leaves it).
TEST(WellHitRelayTest, EachOfLevel16sThrowsAtItsSwitchStepsEachWellOnce)
{
    LevelSolution solution;
    std::string error;
    ASSERT_TRUE(ReadLevelSolution(LevelSolutionsFolder() + "/Level16.json", solution, error)) << error;
    // The frames before the lock tap and before the third throw: the bodies
    // of the throws before them have hit.
    const int kFirstThrowDone = 121;
    const int kSecondThrowDone = 164;
    const char kImpactCopy[] = "Hit Sparks(Clone)";
    GameBenchOptions options;
    options.dataFolder = GameDataFolder();
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            ASSERT_TRUE(StartTableLevel(bench, "Level16"));
            SolutionPlayer player(bench);
            bool watching = false;
            for (const SolutionAction& action : solution.actions)
            {
                for (const int done : {kFirstThrowDone, kSecondThrowDone})
                {
                    if (action.frame <= done || player.Frame() > done)
                        continue;
                    ASSERT_TRUE(player.StepTo(done));
                    const bool first = done == kFirstThrowDone;
                    SCOPED_TRACE(first ? "the first throw" : "the second throw");
                    EXPECT_EQ(bench.TakeJournal(),
                              first ? "Stepped Well A.step(1) Stepped Well B.step(1)" : "Stepped Well B.step(2)");
                    EXPECT_EQ(CountSceneObjects(kImpactCopy), first ? 0 : 1);
                    EXPECT_NE(FindActiveObject("Lamp A"), nullptr);
                    EXPECT_EQ(FindActiveObject("Lamp B") != nullptr, !first);
                }
                ASSERT_TRUE(player.Apply(action, error)) << error;
                if (!watching)
                {
                    for (const char* well : {"Stepped Well A", "Stepped Well B"})
                        ASSERT_TRUE(bench.Value<bool>("SwitchChecks", "WatchLevelWell", {GameBench::String(well)}));
                    bench.TakeJournal();
                    watching = true;
                }
            }
            ASSERT_TRUE(player.RunUntilFinished(kSolutionFinishFrames)) << "the level did not finish";
            EXPECT_EQ(bench.GameStatic<int>("LevelStats", "stars"), solution.stars);
        },
        options);
}
} // namespace
