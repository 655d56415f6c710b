// Game scripts in the bench: the game's assembly loads beside the engine's,
// and fixture components receive every engine message, call form and
// coroutine wait the game relies on, in the frames they are due; the bench's
// fingers reach scripts in the frames asked for.
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Support/LoopbackHttpServer.h"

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
            for (const char* name : {"GameState", "SignedPrefs", "ButtonInput", "TouchRouter", "TouchRegistry",
                                     "PausingOverlay", "GameTexts", "LevelEntry", "LevelGoal", "StarRating"})
                EXPECT_NE(GetMonoManager().FindClassInAssembly("GameScripts.dll", "", name), nullptr) << name;
            EXPECT_NE(bench.FixtureClass("Journal"), nullptr);
        });
}

// One step of a row: a call of MessageRows (none when empty), then frames,
// then what the journal holds.
struct Step
{
    const char* call;
    int frames;
    const char* journal;
};

struct MessageRow
{
    const char* name;
    std::vector<Step> steps;
};

const MessageRow kMessageRows[] = {
    {"awake, enable, start and the updates",
     {{"MakeLife", 0, "Life.Awake Life.OnEnable"}, {"", 1, "Life.Start Life.Update"}, {"", 2, "Life.Update Life.Update"}}},
    {"disable and enable",
     {{"MakeLife", 1, "Life.Awake Life.OnEnable Life.Start Life.Update"},
      {"DisableLife", 2, "Life.OnDisable"},
      {"EnableLife", 1, "Life.OnEnable Life.Update"}}},
    {"destroy",
     {{"MakeLife", 1, "Life.Awake Life.OnEnable Life.Start Life.Update"},
      {"DestroyLife", 0, "Life.OnDisable"},
      {"", 1, "Life.OnDestroy"}}},
    {"a GUI event every frame", {{"MakeGui", 1, "Gui.OnGUI"}, {"", 2, "Gui.OnGUI Gui.OnGUI"}}},
    {"a body through a trigger",
     {{"MakeTriggerPass", 12, "Gate.OnTriggerEnter(Ball) Gate.OnTriggerStay(Ball)"}, {"", 10, ""}}},
    {"a body against a wall",
     {{"MakeCollision", 20, "Wall.OnCollisionEnter(Ball) Wall.OnCollisionStay(Ball) Wall.OnCollisionExit(Ball)"},
      {"", 10, ""}}},
    {"messages by name and a delayed call",
     {{"MakeTargets", 1, ""},
      {"SendPing", 0, "Target.Ping"},
      {"SendPingWith", 0, "Target.PingWith(7)"},
      {"BroadcastPing", 0, "Target.Ping Child.Ping"},
      {"BroadcastPingWith", 0, "Target.PingWith(seven) Child.PingWith(seven)"},
      {"InvokePing", 1, ""},
      {"", 1, "Target.Ping"},
      {"", 3, ""}}},
    {"start as a coroutine waiting a frame", {{"MakeNextFrame", 1, "Next.Start"}, {"", 1, "Next.Next"}, {"", 2, ""}}},
    {"a coroutine joining another, one stopped by name",
     {{"MakeJoin", 1, "Join.Outer"},
      {"", 1, "Join.Inner"},
      {"", 1, "Join.InnerDone Join.Joined"},
      {"", 2, ""}}},
    {"coroutines end with their behaviour",
     {{"MakeJoin", 1, "Join.Outer"}, {"DestroyJoin", 3, ""}}},
};

TEST(ScriptMessageTest, GameScriptsReceiveEachMessageCallFormAndWaitInItsFrame)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            for (const MessageRow& row : kMessageRows)
            {
                SCOPED_TRACE(row.name);
                for (size_t index = 0; index < row.steps.size(); ++index)
                {
                    const Step& step = row.steps[index];
                    if (*step.call != '\0')
                        bench.Call("MessageRows", step.call);
                    bench.StepFrames(step.frames);
                    EXPECT_EQ(bench.TakeJournal(), step.journal) << "step " << index << " (" << step.call << ")";
                }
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
            for (int frame = 0; frame < 12 && !resumed; ++frame)
            {
                bench.StepFrames(1);
                const float elapsed = bench.Value<float>("MessageRows", "SecondsSinceWaitStarted");
                const std::string journal = bench.TakeJournal();
                resumed = journal == "Seconds.Waited";
                // The first frame at or past 0.25 s of game time, never earlier.
                EXPECT_EQ(resumed, elapsed >= 0.25F && previous < 0.25F) << elapsed << " s: " << journal;
                previous = elapsed;
            }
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
            bench.TakeJournal();
            TouchFingers& fingers = bench.Fingers();
            struct Frame
            {
                std::function<void()> events;
                const char* journal;
            };
            const Frame frames[] = {
                {[&] { fingers.Press(1, Vector2f(100.0F, 50.0F)); }, "0:Began@100,50"},
                {[] {}, "0:Stationary@100,50"},
                {[&] { fingers.Move(1, Vector2f(120.0F, 60.0F)); }, "0:Moved@120,60"},
                {[&] { fingers.Press(2, Vector2f(300.0F, 200.0F)); }, "0:Stationary@120,60 1:Began@300,200"},
                {[&] { fingers.Lift(1); }, "0:Ended@120,60 1:Stationary@300,200"},
                {[&] { fingers.Cancel(2); }, "1:Canceled@300,200"},
                {[] {}, ""},
                // A tap between two frames: began, then ended in the next.
                {[&]
                 {
                     fingers.Press(3, Vector2f(10.0F, 10.0F));
                     fingers.Lift(3);
                 },
                 "0:Began@10,10"},
                {[] {}, "0:Ended@10,10"},
                {[] {}, ""},
            };
            for (size_t index = 0; index < std::size(frames); ++index)
            {
                frames[index].events();
                bench.StepFrames(1);
                EXPECT_EQ(bench.TakeJournal(), frames[index].journal) << "frame " << index;
            }
        });
}
int gPlatformInputResets = 0;

TEST(ButtonInputTest, TheGamesVirtualButtonsFollowTheFirstFingerAndKeysAndResetGoesToThePlatform)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("ButtonProbe", "Make");
            bench.StepFrames(1);
            bench.TakeJournal();
            TouchFingers& fingers = bench.Fingers();
            InputManager& input = GetInputManager();
            const int kF = 'f';
            const int kL = 'l';
            // The engine hands a reset of the axes to the platform's input.
            GetEngineSeams().resetPlatformInput = [] { ++gPlatformInputResets; };
            struct Frame
            {
                std::function<void()> events;
                const char* journal;
            };
            const Frame frames[] = {
                // Fire is mouse button 0, which the first finger drives.
                {[&] { fingers.Press(1, Vector2f(100.0F, 100.0F)); }, "Fire:downheld"},
                {[] {}, "Fire:held"},
                {[&] { fingers.Lift(1); }, "Fire:up"},
                {[] {}, ""},
                {[&] { input.SetKeyState(kF, true); }, "Fast:downheld"},
                {[&] { input.SetKeyState(kL, true); }, "Fast:held Lock:downheld"},
                {[&]
                 {
                     input.SetKeyState(kF, false);
                     input.SetKeyState(kL, false);
                 },
                 "Fast:up Lock:up"},
                {[&] { bench.Call("ButtonProbe", "ResetInNextUpdate"); }, "reset"},
            };
            for (size_t index = 0; index < std::size(frames); ++index)
            {
                frames[index].events();
                bench.StepFrames(1);
                EXPECT_EQ(bench.TakeJournal(), frames[index].journal) << "frame " << index;
            }
            EXPECT_EQ(gPlatformInputResets, 1);
        });
}
} // namespace
