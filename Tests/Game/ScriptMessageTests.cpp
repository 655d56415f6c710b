// Game scripts in the bench: the game's assembly loads beside the engine's,
// and fixture components receive every engine message, call form and
// coroutine wait the game relies on, in the frames they are due; the bench's
// fingers reach scripts in the frames asked for.
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Support/LoopbackHttpServer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
TEST(GameBenchTest, TheGameAssemblyLoadsBesideTheEngineAndTheFixtures)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // The lookup goes by assembly file name, an empty namespace and the class name, so
            // renaming one of these classes or moving it into a namespace fails here, with the
            // missing name printed.
            for (const char* name : {"GameState", "SignedPrefs", "ButtonInput", "TouchRouter", "TouchRegistry",
                                     "PausingOverlay", "GameTexts", "LevelEntry", "LevelGoal", "StarRating"})
                EXPECT_NE(GetMonoManager().FindClassInAssembly("GameScripts.dll", "", name), nullptr) << name;
            EXPECT_NE(bench.FixtureClass("Journal"), nullptr);
        });
}

// Both waits run frames until their condition holds, and give up after the
// frames they were given: their bound is game time, not the wall clock.
TEST(GameBenchTest, AWaitEndsWhenItsConditionHoldsOrItsFramesRunOut)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            // Both waits share one signature, so a pointer to member lets the same checks run over
            // each of them.
            typedef bool (GameBench::*Wait)(const std::function<bool()>&, int);
            for (Wait wait : {&GameBench::RunFramesUntil, &GameBench::StepFramesUntil})
            {
                // Read anew for each wait, because the clock keeps running from the first round
                // into the second.
                const double start = bench.Clock().GetTime();
                int frames = 0;
                // The condition counts its own evaluations and holds at the third, well inside the
                // ten frames allowed.
                EXPECT_TRUE((bench.*wait)([&] { return ++frames == 3; }, 10));
                EXPECT_EQ(frames, 3);
                // The counter is already 3 and only grows, so this condition cannot hold and the
                // wait uses up its frames: 3 + 10 = 13 evaluations.
                EXPECT_FALSE((bench.*wait)([&] { return ++frames == 0; }, 10));
                EXPECT_EQ(frames, 13);
                // Thirteen evaluations must have cost exactly thirteen frames of game time. A wait
                // that ran an extra frame before its first check or after its last one would show
                // up here.
                EXPECT_NEAR(bench.Clock().GetTime() - start, 13 * GameBench::kFrameSeconds, 1e-9);
            }
        });
}

TEST(GameBenchTest, TheLogGuardFailsOnUnannouncedErrorsAndExceptionsOnly)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            GameLogGuard& log = bench.Log();
            bench.Call("BenchLog", "Line", {GameBench::String("a plain line")});
            // Counted before the lines are taken, since TakeLines hands over what has gathered and
            // later checks start from there.
            EXPECT_EQ(log.CountLines("a plain line"), 1);
            EXPECT_EQ(log.TakeLines(), std::vector<std::string>{"a plain line"});
            bench.Call("BenchLog", "Error", {GameBench::String("Wheel came off")});
            // The macro passes only when the statement raises exactly one nonfatal failure
            // containing this text, so the guard's complaint is itself the expected result.
            EXPECT_NONFATAL_FAILURE(GameBench::Get().Log().CheckNoUnexpectedEntries(),
                                    "Unexpected error entry: Wheel came off");
            bench.Call("BenchLog", "Raise", {GameBench::String("Axle broke")});
            // Again exactly one failure may come, so the wheel entry already reported by the check
            // before must not be raised as a second one.
            EXPECT_NONFATAL_FAILURE(GameBench::Get().Log().CheckNoUnexpectedEntries(), "Axle broke");
            // Announced entries pass, however many come.
            log.Expect("Wheel came off");
            // Neither text equals the announced one. Both merely contain it, which shows that an
            // announcement matches part of an entry.
            bench.Call("BenchLog", "Error", {GameBench::String("Wheel came off again")});
            bench.Call("BenchLog", "Error", {GameBench::String("Wheel came off at last")});
            log.CheckNoUnexpectedEntries();
            // One unannounced entry and two announced ones make 3: neither a check nor an
            // announcement takes entries out of this count.
            EXPECT_EQ(log.CountFailures("Wheel came off"), 3);
        });
}

// One scenario: its steps run in order on the same objects, so a later step relies on what an
// earlier one made, disabled or destroyed.
struct MessageRow
{
    const char* name;
    std::vector<JournalStep> steps;
};

// Wraps a static method of the MessageRows fixture as the action of a step. A step with nullptr in
// its place just lets frames pass.
std::function<void(GameBench&)> Row(const char* method)
{
    return FixtureCall("MessageRows", method);
}

// Each step gives an action, the frames to run after it and the journal expected since the step
// before. Zero frames show what happens inside the call itself: MakeLife with 0 writes Awake and
// OnEnable, while Start and Update wait for the next frame; DestroyLife with 0 writes OnDisable,
// and OnDestroy follows one frame later. Steps that expect an empty text prove that nothing
// further arrives, such as a second Ping or the coroutine stopped by name.
const MessageRow kMessageRows[] = {
    {"awake, enable, start and the updates",
     {{Row("MakeLife"), 0, "Life.Awake Life.OnEnable"},
      {nullptr, 1, "Life.Start Life.Update"},
      {nullptr, 2, "Life.Update Life.Update"}}},
    {"disable and enable",
     {{Row("MakeLife"), 1, "Life.Awake Life.OnEnable Life.Start Life.Update"},
      {Row("DisableLife"), 2, "Life.OnDisable"},
      {Row("EnableLife"), 1, "Life.OnEnable Life.Update"}}},
    {"destroy",
     {{Row("MakeLife"), 1, "Life.Awake Life.OnEnable Life.Start Life.Update"},
      {Row("DestroyLife"), 0, "Life.OnDisable"},
      {nullptr, 1, "Life.OnDestroy"}}},
    {"a GUI event every frame", {{Row("MakeGui"), 1, "Gui.OnGUI"}, {nullptr, 2, "Gui.OnGUI Gui.OnGUI"}}},
    {"a body through a trigger",
     {{Row("MakeTriggerPass"), 12, "Gate.OnTriggerEnter(Ball) Gate.OnTriggerStay(Ball)"}, {nullptr, 10, ""}}},
    {"a body against a wall",
     {{Row("MakeCollision"), 20, "Wall.OnCollisionEnter(Ball) Wall.OnCollisionStay(Ball) Wall.OnCollisionExit(Ball)"},
      {nullptr, 10, ""}}},
    {"messages by name and a delayed call",
     {{Row("MakeTargets"), 1, ""},
      {Row("SendPing"), 0, "Target.Ping"},
      {Row("SendPingWith"), 0, "Target.PingWith(7)"},
      {Row("BroadcastPing"), 0, "Target.Ping Child.Ping"},
      {Row("BroadcastPingWith"), 0, "Target.PingWith(seven) Child.PingWith(seven)"},
      {Row("InvokePing"), 1, ""},
      {nullptr, 1, "Target.Ping"},
      {nullptr, 3, ""}}},
    {"start as a coroutine waiting a frame",
     {{Row("MakeNextFrame"), 1, "Next.Start"}, {nullptr, 1, "Next.Next"}, {nullptr, 2, ""}}},
    {"a coroutine joining another, one stopped by name",
     {{Row("MakeJoin"), 1, "Join.Outer"},
      {nullptr, 1, "Join.Inner"},
      {nullptr, 1, "Join.InnerDone Join.Joined"},
      {nullptr, 2, ""}}},
    {"coroutines end with their behaviour", {{Row("MakeJoin"), 1, "Join.Outer"}, {Row("DestroyJoin"), 3, ""}}},
};

TEST(ScriptMessageTest, GameScriptsReceiveEachMessageCallFormAndWaitInItsFrame)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            for (const MessageRow& row : kMessageRows)
            {
                SCOPED_TRACE(row.name);
                bench.ExpectJournalSteps(row.steps);
                // Objects left by a row still write while they go, OnDestroy only in the following
                // frame. So one frame is run after the clearing and the journal is emptied, or
                // those messages would land in the next row's first step.
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
                bench.TakeJournal();
            }
        });
}

TEST(ScriptMessageTest, WaitForSecondsResumesOnTheFirstFrameAtItsGameTime)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("MessageRows", "MakeSeconds");
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "Seconds.Waiting");
            float previous = 0.0F;
            bool resumed = false;
            // Twelve frames are the upper bound; the loop ends early at the resume, so the
            // expectation inside is checked up to and including that frame.
            for (int frame = 0; frame < 12 && !resumed; ++frame)
            {
                bench.StepFrames(1);
                const float elapsed = bench.Value<float>("MessageRows", "SecondsSinceWaitStarted");
                const std::string journal = bench.TakeJournal();
                resumed = journal == "Seconds.Waited";
                // The first frame at or past 0.25 s of game time, never earlier.
                EXPECT_EQ(resumed, elapsed >= 0.25F && previous < 0.25F) << elapsed << " s: " << journal;
                // Needed to tell the first frame past the limit from later ones: with 0.24 s
                // before and 0.26 s now the resume is due in this frame, and a resume one frame
                // later fails twice.
                previous = elapsed;
            }
            // If game time never reached 0.25 s, every comparison in the loop would be false
            // against false and pass, so the resume is demanded once more here.
            EXPECT_TRUE(resumed);
        });
}

TEST(ScriptMessageTest, ACoroutineWaitingForAWebRequestResumesWhenTheRequestIsDone)
{
    GameBenchOptions options;
    options.loopbackWeb = true;
    RunInGameBench(
        [](GameBench& bench)
        {
            LoopbackHttpServer server;
            TestHttpResponse response;
            response.body = "level data";
            // Holds the reply back before its first piece until ReleaseGate, which gives the test
            // a time when the request is sent but cannot be done.
            response.gateBeforePiece = 0;
            server.Route("/level", response);
            MonoString* url = GameBench::String(server.Url("/level"));
            bench.Call("MessageRows", "MakeWebWait", {url});
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "Web.Requested");
            // Held by the server: frames pass without a resume.
            bench.StepFrames(5);
            EXPECT_EQ(bench.TakeJournal(), "");
            server.ReleaseGate();
            std::string journal;
            EXPECT_TRUE(bench.RunFramesUntil(
                [&]
                {
                    // TakeJournal empties the journal, so what the condition takes must be kept
                    // for the comparison after the wait.
                    journal += bench.TakeJournal();
                    return !journal.empty();
                }));
            EXPECT_EQ(journal, "Web.Fetched(True,level data)");
        },
        options);
}

TEST(TouchFingersTest, PhasesArriveInTheFramesAskedFor)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("TouchPhaseProbe", "Make");
            bench.StepFrames(1);
            // Drops whatever the probe wrote in its first frame, so that the first step sees the
            // touch alone.
            bench.TakeJournal();
            // An entry reads slot, phase and position. The slot is not the finger's number: finger
            // 1 appears as 0 and finger 2 as 1, finger 2 keeps 1 after finger 1 has gone, and
            // finger 3 gets 0 once both are gone. A finger that ends is still reported for that
            // one frame.
            bench.ExpectJournalSteps({
                {[](GameBench& b) { b.Fingers().Press(1, Vector2f(100.0F, 50.0F)); }, 1, "0:Began@100,50"},
                {nullptr, 1, "0:Stationary@100,50"},
                {[](GameBench& b) { b.Fingers().Move(1, Vector2f(120.0F, 60.0F)); }, 1, "0:Moved@120,60"},
                {[](GameBench& b) { b.Fingers().Press(2, Vector2f(300.0F, 200.0F)); }, 1,
                 "0:Stationary@120,60 1:Began@300,200"},
                {[](GameBench& b) { b.Fingers().Lift(1); }, 1, "0:Ended@120,60 1:Stationary@300,200"},
                {[](GameBench& b) { b.Fingers().Cancel(2); }, 1, "1:Canceled@300,200"},
                {nullptr, 1, ""},
                // A tap between two frames: began, then ended in the next.
                {[](GameBench& b)
                 {
                     b.Fingers().Press(3, Vector2f(10.0F, 10.0F));
                     b.Fingers().Lift(3);
                 },
                 1, "0:Began@10,10"},
                {nullptr, 1, "0:Ended@10,10"},
                {nullptr, 1, ""},
            });
        });
}
// Lives outside the test because the function put into the engine's seam captures nothing and can
// reach only static data.
int gPlatformInputResets = 0;

TEST(ButtonInputTest, TheGamesVirtualButtonsFollowTheFirstFingerAndKeysAndResetGoesToThePlatform)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("ButtonProbe", "Make");
            bench.StepFrames(1);
            bench.TakeJournal();
            const int kF = 'f';
            const int kL = 'l';
            // The engine hands a reset of the axes to the platform's input.
            GetEngineSeams().resetPlatformInput = [] { ++gPlatformInputResets; };
            // Sets the key state in the input manager directly, without fingers or a window; the
            // change is seen by scripts in the frame that follows.
            const auto key = [](int code, bool down) { GetInputManager().SetKeyState(code, down); };
            // The frame of a press reports down and held together, later frames held alone, and
            // the release up alone. The steps capture the helpers by reference, which holds
            // because they run before this call returns.
            bench.ExpectJournalSteps({
                // Fire is mouse button 0, which the first finger drives.
                {[](GameBench& b) { b.Fingers().Press(1, Vector2f(100.0F, 100.0F)); }, 1, "Fire:downheld"},
                {nullptr, 1, "Fire:held"},
                {[](GameBench& b) { b.Fingers().Lift(1); }, 1, "Fire:up"},
                {nullptr, 1, ""},
                {[&](GameBench&) { key(kF, true); }, 1, "Fast:downheld"},
                {[&](GameBench&) { key(kL, true); }, 1, "Fast:held Lock:downheld"},
                {[&](GameBench&)
                 {
                     key(kF, false);
                     key(kL, false);
                 },
                 1, "Fast:up Lock:up"},
                {FixtureCall("ButtonProbe", "ResetInNextUpdate"), 1, "reset"},
            });
            // The script resets once, so the platform's function must have been called once: zero
            // would mean the seam was not used, two a repeated hand-over.
            EXPECT_EQ(gPlatformInputResets, 1);
        });
}
} // namespace
