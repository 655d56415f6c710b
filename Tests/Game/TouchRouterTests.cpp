// The touch router in the bench: fingers over boxes that one or two cameras
// see, as tables of frames with the messages each frame brings; stacked
// objects, hide mode, finger ids sharing the last slot, objects destroyed or
// gone with their level while touched; scene copies whose masks and flags
// come and go; one persistent router across level loads; the debug lines; and
// what a frame of the router allocates.
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/ManagedAllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const int kBoxLayer = 8;
const int kOtherLayer = 9;

// The standard scene: the main camera 10 units before the origin looking
// along +z (and, with two cameras, a second one at the same place), boxes A at
// the origin and B behind it (stacked on one ray), C to the right, D to the
// left, E right of C on the other layer, and a scene copy of the router for
// the box layer.
void MakeScene(GameBench& bench, int cameras)
{
    const auto camera = [&bench](const char* name, float depth, bool main)
    {
        Vector3f position(0.0F, 0.0F, -10.0F);
        bench.Call("TouchScenes", "Camera", {GameBench::String(name), &position, &depth, &main});
    };
    camera("Main Camera", 0.0F, true);
    if (cameras == 2)
        camera("Second Camera", 1.0F, false);
    const auto box = [&bench](const char* name, Vector3f position, int layer) {
        bench.Call("TouchScenes", "Box", {GameBench::String(name), &position, &layer});
    };
    box("A", Vector3f(0.0F, 0.0F, 0.0F), kBoxLayer);
    box("B", Vector3f(0.0F, 0.0F, 3.0F), kBoxLayer);
    box("C", Vector3f(2.5F, 0.0F, 0.0F), kBoxLayer);
    box("D", Vector3f(-2.5F, 0.0F, 0.0F), kBoxLayer);
    box("E", Vector3f(5.0F, 0.0F, 0.0F), kOtherLayer);
}

std::string Router(GameBench& bench, const char* name, int layerMask, bool hide = false, bool log = false,
                   bool spare = false)
{
    return bench.Text("TouchScenes", "Router", {GameBench::String(name), &layerMask, &hide, &log, &spare});
}

std::string RouterState(GameBench& bench)
{
    return bench.Text("TouchScenes", "RouterState");
}

// The state without the persistent object's instance ID.
std::string Settings(GameBench& bench)
{
    const std::string state = RouterState(bench);
    return state.substr(0, state.find(" id="));
}

Vector3f Where(const char* name)
{
    if (std::string(name) == "A")
        return Vector3f(0.0F, 0.0F, 0.0F);
    if (std::string(name) == "C")
        return Vector3f(2.5F, 0.0F, 0.0F);
    if (std::string(name) == "D")
        return Vector3f(-2.5F, 0.0F, 0.0F);
    if (std::string(name) == "E")
        return Vector3f(5.0F, 0.0F, 0.0F);
    // Nothing there.
    return Vector3f(0.0F, 3.0F, 0.0F);
}

struct RouterRow
{
    const char* name;
    int cameras;
    std::vector<JournalStep> frames;
};

void Press(GameBench& bench, int finger, const char* where)
{
    bench.Fingers().PressAt(finger, Where(where));
}

void MoveTo(GameBench& bench, int finger, const char* where)
{
    bench.Fingers().MoveTo(finger, Where(where));
}

void Lift(GameBench& bench, int finger)
{
    bench.Fingers().Lift(finger);
}

void PressCAndD(GameBench& bench)
{
    Press(bench, 1, "C");
    Press(bench, 2, "D");
}

void Destroy(GameBench& bench, const char* name)
{
    bench.Call("BenchScene", "Destroy", {GameBench::String(name)});
}

const RouterRow kRows[] = {
    {"a finger slides off",
     1,
     {{[](GameBench& b) { Press(b, 1, "C"); }, 1, "C.press"},
      {[](GameBench& b) { MoveTo(b, 1, "nothing"); }, 1, "C.exit"},
      {nullptr, 1, ""},
      {[](GameBench& b) { Lift(b, 1); }, 1, "C.release"},
      {nullptr, 1, ""}}},
    {"a finger ends over another object",
     1,
     {{[](GameBench& b) { Press(b, 1, "C"); }, 1, "C.press"},
      {[](GameBench& b) { MoveTo(b, 1, "D"); }, 1, "D.hold C.exit"},
      {[](GameBench& b) { Lift(b, 1); }, 1, "D.end D.exit C.release"},
      {nullptr, 1, ""}}},
    {"a cancelled touch ends like a lifted one",
     1,
     {{[](GameBench& b) { Press(b, 1, "D"); }, 1, "D.press"},
      {[](GameBench& b) { b.Fingers().Cancel(1); }, 1, "D.end D.exit D.release"}}},
    {"two cameras see one object",
     2,
     {{[](GameBench& b) { Press(b, 1, "C"); }, 1, "C.press C.press"},
      {nullptr, 1, "C.hold C.hold"},
      {[](GameBench& b) { Lift(b, 1); }, 1, "C.end C.end C.exit C.release"}}},
    {"a box on a layer outside the mask",
     1,
     {{[](GameBench& b) { Press(b, 1, "E"); }, 1, ""}, {[](GameBench& b) { Lift(b, 1); }, 1, ""}}},
    {"two fingers on two objects",
     1,
     {{PressCAndD, 1, "C.press D.press"},
      {[](GameBench& b) { Lift(b, 2); }, 1, "C.hold D.end D.exit D.release"},
      {[](GameBench& b) { Lift(b, 1); }, 1, "C.end C.exit C.release"}}},
    // Destroyed at the end of the frame that follows: no release (and no exit)
    // for an object that is gone, and the other finger's messages go on.
    {"a pressed object destroyed before the lift",
     1,
     {{PressCAndD, 1, "C.press D.press"},
      {[](GameBench& b) { Destroy(b, "C"); }, 1, "D.hold"},
      {nullptr, 1, "D.hold"},
      {[](GameBench& b) { Lift(b, 1); }, 1, "D.hold"},
      {[](GameBench& b) { Lift(b, 2); }, 1, "D.end D.exit D.release"}}},
    {"an object destroyed while a finger rests on it",
     1,
     {{PressCAndD, 1, "C.press D.press"},
      {nullptr, 1, "C.hold D.hold"},
      {[](GameBench& b) { Destroy(b, "C"); }, 1, "D.hold"},
      {[](GameBench& b) { MoveTo(b, 1, "nothing"); }, 1, "D.hold"},
      {[](GameBench& b)
       {
           Lift(b, 1);
           Lift(b, 2);
       },
       1, "D.end D.exit D.release"}}},
};

TEST(TouchRouterTest, FingersOverBoxesBringTheirMessagesInTheirFrames)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            for (const RouterRow& row : kRows)
            {
                SCOPED_TRACE(row.name);
                MakeScene(bench, row.cameras);
                Router(bench, "Scene Router", 1 << kBoxLayer);
                bench.StepFrames(1);
                bench.TakeJournal();
                bench.ExpectJournalSteps(row.frames);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(2);
                bench.TakeJournal();
            }
        });
}
// The journal's entries as a list.
std::vector<std::string> Entries(const std::string& journal)
{
    std::vector<std::string> entries;
    std::istringstream words(journal);
    for (std::string entry; words >> entry;)
        entries.push_back(entry);
    return entries;
}

TEST(TouchRouterTest, StackedObjectsAreAllPressedAndTheLastHitAloneIsReleased)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeScene(bench, 1);
            Router(bench, "Scene Router", 1 << kBoxLayer);
            bench.StepFrames(1);
            // A and B lie on one ray; the ray's hits come in the physics
            // kit's order.
            const Vector2f point = TouchFingers::ScreenPointOf(Where("A"));
            float x = point.x;
            float y = point.y;
            const std::vector<std::string> hits = Entries(bench.Text("TouchScenes", "HitOrder", {&x, &y}));
            ASSERT_EQ(hits.size(), 2U);
            const std::string& first = hits[0];
            const std::string& last = hits[1];
            bench.TakeJournal();
            Press(bench, 1, "A");
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), first + ".press " + last + ".press");
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), first + ".hold " + last + ".hold");
            Lift(bench, 1);
            bench.StepFrames(1);
            // Ends in hit order; both leave (in no fixed order); the last hit,
            // which took the finger's slot, is released.
            const std::vector<std::string> lifted = Entries(bench.TakeJournal());
            ASSERT_EQ(lifted.size(), 5U);
            EXPECT_EQ(lifted[0], first + ".end");
            EXPECT_EQ(lifted[1], last + ".end");
            EXPECT_EQ((std::set<std::string>{lifted[2], lifted[3]}),
                      (std::set<std::string>{first + ".exit", last + ".exit"}));
            EXPECT_EQ(lifted[4], last + ".release");
        });
}

TEST(TouchRouterTest, FingerIdsFromNineOnShareTheLastSlot)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeScene(bench, 1);
            Router(bench, "Scene Router", 1 << kBoxLayer);
            bench.StepFrames(1);
            bench.TakeJournal();
            // Thirteen fingers: the table gives them ids 0 to 12 in order.
            // Finger 9 presses C, finger 12 D; the others touch nothing.
            for (int finger = 0; finger <= 12; ++finger)
                Press(bench, finger, finger == 9 ? "C" : finger == 12 ? "D" : "nothing");
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "C.press D.press");
            // Finger 12 pressed last, so slot 9 holds D: lifting finger 9
            // releases D, lifting finger 12 releases nothing.
            Lift(bench, 9);
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "C.end D.hold C.exit D.release");
            Lift(bench, 12);
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "D.end D.exit");
            for (int finger = 0; finger <= 11; ++finger)
            {
                if (finger != 9)
                    Lift(bench, finger);
            }
            bench.StepFrames(2);
            EXPECT_EQ(bench.TakeJournal(), "");
        });
}

TEST(TouchRouterTest, HideModeHidesTouchedObjectsAndEachHideRestartsTheOneRestore)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeScene(bench, 1);
            Router(bench, "Scene Router", 1 << kBoxLayer);
            Router(bench, "Hiding Router", 0, true);
            bench.StepFrames(1);
            bench.TakeJournal();
            const auto active = [&bench](const char* name)
            { return bench.Text("BenchScene", "Active", {GameBench::String(name)}); };
            const int framesPerSecond = 30;

            // Each finger taps once: a finger resting on a restored object
            // would hide it again.
            Press(bench, 1, "C");
            bench.StepFrames(1);
            // Hidden, and sent nothing.
            EXPECT_EQ(active("C"), "inactive");
            Lift(bench, 1);
            bench.StepFrames(3 * framesPerSecond);
            Press(bench, 2, "D");
            bench.StepFrames(1);
            EXPECT_EQ(active("D"), "inactive");
            Lift(bench, 2);
            // 5.5 s after C was hidden, 2.5 s after D: the restore of C was
            // moved to 5 s after D.
            bench.StepFrames(5 * framesPerSecond / 2);
            EXPECT_EQ(active("C"), "inactive");
            bench.StepFrames(2 * framesPerSecond);
            EXPECT_EQ(active("C"), "inactive");
            EXPECT_EQ(active("D"), "inactive");
            // 5.5 s after D: both back at once.
            bench.StepFrames(framesPerSecond);
            EXPECT_EQ(active("C"), "active");
            EXPECT_EQ(active("D"), "active");
            // Fingers that pressed in hide mode hold no object: their lifts
            // released nothing.
            EXPECT_EQ(bench.TakeJournal(), "");
        });
}

TEST(TouchRouterTest, ScenesCopiesSetTheMaskWhileTheyLiveAndSwitchFlagsOnForGood)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeScene(bench, 1);
            EXPECT_EQ(RouterState(bench), "no router");
            struct CopyStep
            {
                std::function<void()> change;
                const char* settings;
            };
            const CopyStep steps[] = {
                {[&] { Router(bench, "R8", 1 << kBoxLayer); },
                 "mask=256 hide=false log=false spare=false enabled=true routers=1 persistent=1"},
                {[&] { Router(bench, "R9", 1 << kOtherLayer, false, true); },
                 "mask=768 hide=false log=true spare=false enabled=true routers=2 persistent=1"},
                {[&] { Router(bench, "R0", 0, false, false, true); },
                 "mask=768 hide=false log=true spare=true enabled=true routers=3 persistent=1"},
                {[&]
                 {
                     Destroy(bench, "R8");
                     bench.StepFrames(1);
                 },
                 "mask=512 hide=false log=true spare=true enabled=true routers=2 persistent=1"},
                // With no copy left the mask is 0; the flags stay on.
                {[&]
                 {
                     Destroy(bench, "R9");
                     Destroy(bench, "R0");
                     bench.StepFrames(1);
                 },
                 "mask=0 hide=false log=true spare=true enabled=true routers=0 persistent=1"},
            };
            std::string persistentID;
            for (size_t index = 0; index < std::size(steps); ++index)
            {
                steps[index].change();
                EXPECT_EQ(Settings(bench), steps[index].settings) << "step " << index;
                // One persistent router for the whole run.
                const std::string state = RouterState(bench);
                const std::string id = state.substr(state.find(" id=") + 4);
                if (persistentID.empty())
                    persistentID = id;
                EXPECT_EQ(id, persistentID) << "step " << index;
            }
            // A copy stays disabled, the persistent router runs.
            Router(bench, "R8 again", 1 << kBoxLayer);
            EXPECT_FALSE(bench.Value<bool>("TouchScenes", "CopyEnabled", {GameBench::String("R8 again")}));
            bench.StepFrames(1);
            bench.Log().TakeLines();
            bench.TakeJournal();
            Press(bench, 1, "C");
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "C.press");
            Lift(bench, 1);
            bench.StepFrames(1);
            bench.TakeJournal();
            // Rays hit nothing with the mask 0.
            Destroy(bench, "R8 again");
            bench.StepFrames(1);
            Press(bench, 1, "C");
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "");
        });
}

TEST(TouchRouterTest, OneRouterServesEveryLevelAndALevelLoadWhileTouchingLogsNothing)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            ASSERT_TRUE(bench.LoadLevel(1));
            EXPECT_EQ(Settings(bench), "mask=256 hide=false log=false spare=false enabled=true routers=1 persistent=1");
            const std::string state = RouterState(bench);
            const std::string persistentID = state.substr(state.find(" id=") + 4);
            bench.TakeJournal();
            // A finger on the level's box (in the middle of the screen) while
            // the next level loads.
            Press(bench, 1, "A");
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "Level01 Box.press");
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "Level01 Box.hold");
            ASSERT_TRUE(bench.LoadLevel(2));
            // The next level's copy replaces the mask and switches its flag on.
            EXPECT_EQ(Settings(bench), "mask=512 hide=false log=true spare=false enabled=true routers=1 persistent=1");
            const std::string after = RouterState(bench);
            EXPECT_EQ(after.substr(after.find(" id=") + 4), persistentID);
            bench.StepFrames(2);
            bench.TakeJournal();
            // The lift releases nothing: the pressed box went with its level.
            Lift(bench, 1);
            bench.StepFrames(1);
            const std::vector<std::string> lifted = Entries(bench.TakeJournal());
            EXPECT_EQ(std::count(lifted.begin(), lifted.end(), "Level01 Box.release"), 0);
            // Messages keep flowing to the new level's box.
            Press(bench, 2, "A");
            bench.StepFrames(1);
            EXPECT_EQ(bench.TakeJournal(), "Level07 Box.press");
            ASSERT_TRUE(bench.LoadLevel(1));
            EXPECT_EQ(Settings(bench), "mask=256 hide=false log=true spare=false enabled=true routers=1 persistent=1");
        });
}
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "|") + line;
    return text;
}

// The lines of a tap on C and a slide off D with logTouches.
std::string LinesOfTouches(GameBench& bench)
{
    MakeScene(bench, 1);
    Router(bench, "Logging Router", 1 << kBoxLayer, false, true);
    bench.StepFrames(1);
    bench.Log().TakeLines();
    Press(bench, 1, "C");
    Press(bench, 2, "D");
    bench.StepFrames(1);
    std::string lines = Joined(bench.Log().TakeLines());
    MoveTo(bench, 2, "nothing");
    bench.StepFrames(1);
    lines += " / " + Joined(bench.Log().TakeLines());
    Lift(bench, 1);
    bench.StepFrames(1);
    lines += " / " + Joined(bench.Log().TakeLines());
    return lines;
}

TEST(TouchRouterTest, LogTouchesWritesALinePerMessageInADebugBuildOnly)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // The end line's text is the message's name.
            EXPECT_EQ(LinesOfTouches(bench), "Finger pressed|Finger pressed / Finger held|Finger left / "
                                             "OnFingerEnd|Finger left|Finger lifted");
        });
    GameBenchOptions release;
    release.dataFolder = ReleaseGameBenchDataFolder();
    RunInGameBench([](GameBench& bench) { EXPECT_EQ(LinesOfTouches(bench), " /  / "); }, release);
}

TEST(TouchRouterTest, AFrameOfTheRouterMakesOnlyTheTouchCameraAndHitArrays)
{
    GameBenchOptions options;
    options.countManagedAllocations = true;
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("TouchBench", "MakeScene");
            bench.StepFrames(1);
            // Ten fingers rest on the ten boxes, which both cameras see.
            for (int finger = 0; finger < 10; ++finger)
            {
                const float x = (float(finger) - 4.5F) * 1.5F;
                bench.Fingers().PressAt(finger, Vector3f(x, 0.0F, 0.0F));
            }
            bench.StepFrames(3);
            ASSERT_EQ(bench.Value<int>("TouchBench", "TouchedNow"), 10);
            MonoClass* touches = ManagedAllocationCounter::ArrayClassOf("OrvexEngine.dll", "OrvexEngine", "Touch");
            MonoClass* cameras = ManagedAllocationCounter::ArrayClassOf("OrvexEngine.dll", "OrvexEngine", "Camera");
            MonoClass* hits = ManagedAllocationCounter::ArrayClassOf("OrvexEngine.dll", "OrvexEngine", "RaycastHit");
            const int rounds = 20;
            int count = rounds;
            ManagedAllocationCounter::Start();
            bench.Call("TouchBench", "ProcessTouches", {&count});
            ManagedAllocationCounter::Stop();
            // Per pass: the touches of the frame, the camera list of each
            // touch and the hits of each ray; nothing else.
            EXPECT_EQ(ManagedAllocationCounter::CountOf(touches), std::uint64_t(rounds));
            EXPECT_EQ(ManagedAllocationCounter::CountOf(cameras), std::uint64_t(rounds * 10));
            EXPECT_EQ(ManagedAllocationCounter::CountOf(hits), std::uint64_t(rounds * 20));
            EXPECT_EQ(ManagedAllocationCounter::CountExcept({touches, cameras, hits}), 0U)
                << ManagedAllocationCounter::Describe();
        },
        options);
}
} // namespace
