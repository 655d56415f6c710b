// The delegate and its pacing, run through the application framework with a
// manual clock: launch order, frames per tick, frame intervals, the pacing
// thread, pause and resume (also through the window's own events), the
// accelerometer watchdog and the quit.

#include "Classes/AppController.h"
#include "Classes/PlayerOptions.h"
#include "Classes/ShellSeams.h"
#include "Classes/SurfaceServices.h"
#include "External/glimmer/Library/GlimmerLibrary.h"
#include "PlatformDependent/iPhonePlayer/Accelerometer.h"
#include "PlatformDependent/iPhonePlayer/Application.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerState.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Event
{
    std::string name;
    double time;
};

ManualPlatformClock* gClock = nullptr;
std::vector<Event> gEvents;
std::thread::id gMainThread;

void Record(const std::string& name)
{
    gEvents.push_back(Event{name, gClock != nullptr ? gClock->GetTime() : 0.0});
}

std::vector<std::string> EventNames()
{
    std::vector<std::string> names;
    for (const Event& event : gEvents)
        names.push_back(event.name);
    return names;
}

const Event* FindEvent(const std::string& name)
{
    for (const Event& event : gEvents)
    {
        if (event.name == name)
            return &event;
    }
    return nullptr;
}

// The options of a headless test run on a data folder, with a fresh root.
PlayerOptions HeadlessOptions(const std::string& dataFolder, int frames)
{
    PlayerOptions options;
    options.dataFolder = dataFolder;
    options.rootFolder = MakeTemporaryFolder();
    options.headless = true;
    options.frames = frames;
    return options;
}

// Runs the application and answers what it printed.
std::string RunCapturingOutput(const PlayerOptions& options)
{
    testing::internal::CaptureStdout();
    RunApplication(options);
    return testing::internal::GetCapturedStdout();
}

void RecordFrameLine(int frame)
{
    Record("frame " + std::to_string(frame));
}
} // namespace

TEST(AppControllerTest, LaunchRunsItsStepsInOrderAndPacesFramesByDisplayTicks)
{
    RunInFreshProcess(
        []
        {
            ManualPlatformClock clock;
            ScopedPlatformClock installed(clock);
            gClock = &clock;
            ShellSeams& seams = GetShellSeams();
            seams.startScriptingRuntime = [](const std::vector<std::string>& paths, const std::string& configuration)
            {
                Record("scripting " + (paths.size() == 1 && paths[0] == configuration ? paths[0] : std::string("?")));
                return true;
            };
            seams.createWindowAndContext = [](ShellWindowInfo& info)
            {
                Record("window");
                info.width = 320;
                info.height = 480;
                info.api = 2;
                return true;
            };
            seams.initPlatformInput = [] { Record("input"); };
            seams.probeSurfaceExtensions = [] { Record("probe"); };
            seams.createKeyboardDelegate = [] { Record("keyboard"); };
            seams.finalizeTouchFrame = [] { Record("touch"); };
            seams.updateOrientation = [] { Record("orientation"); };
            seams.beginFrameStats = [] { Record("stats"); };
            AppController::SetFrameHook(&RecordFrameLine);

            const std::string output = RunCapturingOutput(HeadlessOptions(DefaultDataFolder(), 4));

            const std::string managed = DefaultDataFolder() + "/Managed";
            const std::vector<std::string> expected = {"scripting " + managed,
                                                       "window",
                                                       "input",
                                                       "stats",
                                                       "probe",
                                                       "keyboard",
                                                       "touch",
                                                       "frame 0",
                                                       "orientation",
                                                       "touch",
                                                       "frame 1",
                                                       "orientation",
                                                       "touch",
                                                       "frame 2",
                                                       "orientation",
                                                       "touch",
                                                       "frame 3",
                                                       "orientation"};
            EXPECT_EQ(EventNames(), expected);

            // The first level 0.1 s after launch, two frames at once, then one
            // frame per tick: the target rate is unset, so every second tick.
            ASSERT_NE(FindEvent("frame 3"), nullptr);
            const double launch = FindEvent("input")->time;
            EXPECT_NEAR(FindEvent("probe")->time - launch, 0.1, 1e-9);
            EXPECT_EQ(FindEvent("frame 0")->time, FindEvent("frame 1")->time);
            const double tick = 2.0 / 60.0;
            EXPECT_NEAR(FindEvent("frame 2")->time - FindEvent("frame 1")->time, tick, 0.002);
            EXPECT_NEAR(FindEvent("frame 3")->time - FindEvent("frame 2")->time, tick, 0.002);

            // The lifecycle lines, in order, each on its own line.
            const size_t launched = output.find("-> applicationDidFinishLaunching()\n");
            const size_t banner = output.find("Initialize engine version: ");
            const size_t active = output.find("-> applicationDidBecomeActive()\n");
            const size_t terminate = output.find("-> applicationWillTerminate()\n");
            EXPECT_LT(launched, banner);
            EXPECT_LT(banner, active);
            EXPECT_LT(active, terminate);
            EXPECT_NE(terminate, std::string::npos) << output;
            EXPECT_EQ(GetPersistentManager(), nullptr) << "the clean-up ran";
        });
}

TEST(AppControllerTest, FrameIntervalAtStartFollowsTheStartRule)
{
    struct Case
    {
        int target;
        int interval;
    };
    const Case cases[] = {{-1, 2}, {0, 2}, {20, 3}, {30, 2}, {45, 1}, {60, 1}, {100, 1}};
    for (const Case& entry : cases)
    {
        SetTargetFrameRate(entry.target);
        EXPECT_EQ(InitialDisplayLinkFrameInterval(), entry.interval) << "target " << entry.target;
    }
    SetTargetFrameRate(-1);
}

TEST(AppControllerTest, FrameIntervalAfterStartFollowsTheTargetSetByScripts)
{
    RunInFreshProcess(
        []
        {
            ManualPlatformClock clock;
            ScopedPlatformClock installed(clock);
            AppController::SetFrameHook(
                [](int frame)
                {
                    if (frame != 2)
                        return;
                    struct Case
                    {
                        int target;
                        int interval;
                    };
                    // After start a target of 0 or less gives 1, not the start's 2.
                    const Case cases[] = {{-1, 1}, {0, 1}, {20, 3}, {30, 2}, {45, 1}, {100, 1}};
                    for (const Case& entry : cases)
                    {
                        SetTargetFrameRate(entry.target);
                        EXPECT_EQ(GetDisplayLinkFrameInterval(), entry.interval) << "target " << entry.target;
                    }
                    SetTargetFrameRate(20);
                });
            RunCapturingOutput(HeadlessOptions(DefaultDataFolder(), 5));
            EXPECT_EQ(GetDisplayLinkFrameInterval(), 0) << "no display link after the end";
        });
}

TEST(AppControllerTest, PacingSleepFollowsTheRemainderRules)
{
    struct Case
    {
        int rate;
        double frameSeconds;
        double sleep;
    };
    const Case cases[] = {
        {30, 0.0, 1.0 / 30.0},           // a quick frame sleeps the rest
        {60, 0.010, 1.0 / 60.0 - 0.010}, // part of the frame left
        {30, 1.0 / 30.0, 0.0},           // exactly on time
        {30, 1.0 / 30.0 + 0.0005, 0.0},  // late by less than 1 ms: no sleep
        {30, 1.0 / 30.0 + 0.002, 0.001}, // late by more: 1 ms all the same
    };
    for (const Case& entry : cases)
        EXPECT_NEAR(PacingSleepSeconds(entry.rate, entry.frameSeconds), entry.sleep, 1e-12)
            << entry.rate << " fps, frame " << entry.frameSeconds;
}

TEST(AppControllerTest, WithoutADisplayLinkThePacingThreadRunsFramesOnTheMainThread)
{
    RunInFreshProcess(
        []
        {
            ManualPlatformClock clock;
            ScopedPlatformClock installed(clock);
            gClock = &clock;
            SetSystemVersion("3.0");
            Accelerometer::Shared().SetDeliversRestingSamples(false);
            gMainThread = std::this_thread::get_id();
            AppController::SetFrameHook(
                [](int frame)
                {
                    EXPECT_EQ(std::this_thread::get_id(), gMainThread) << "frame " << frame;
                    EXPECT_EQ(GetDisplayLinkFrameInterval(), 0);
                    Record("frame");
                });
            RunCapturingOutput(HeadlessOptions(DefaultDataFolder(), 6));
            EXPECT_EQ(gEvents.size(), 6u);
            // The frames take no clock time, so the thread sleeps a whole frame
            // at the unset target's 30 frames a second.
            EXPECT_GE(clock.GetSleepCount(), 1);
            EXPECT_NEAR(clock.GetLastSleep(), 1.0 / 30.0, 1e-6);
        });
}

namespace
{
// The frame the hook saw last, and how often the endless source ran after
// each frame (before the next).
int gLastFrame = -1;
std::vector<int> gSourceRunsAfterFrame;
int gSourceRuns = 0;
// Far more runs than the test has ticks: a tick that served the source until
// it stopped posting would show them all after one frame.
constexpr int kSourceRunLimit = 2000;

// Stands for a download whose next bytes are there as soon as the last were
// taken: every run posts the next one.
void RunEndlessSource()
{
    ++gSourceRunsAfterFrame[size_t(gLastFrame)];
    if (++gSourceRuns < kSourceRunLimit)
        GetMainRunLoop().Post(&RunEndlessSource, false);
}
} // namespace

TEST(AppControllerTest, ASourceThatKeepsPostingTakesTurnsWithTheFrames)
{
    RunInFreshProcess(
        []
        {
            ManualPlatformClock clock;
            // Time moves while the loop is busy, as a real clock's does: the
            // source never leaves the loop idle, so no wait would move it.
            clock.SetTickPerRead(0.001);
            ScopedPlatformClock installed(clock);
            gClock = &clock;
            AppController::SetFrameHook(
                [](int frame)
                {
                    gLastFrame = frame;
                    gSourceRunsAfterFrame.push_back(0);
                    if (frame == 1)
                        GetMainRunLoop().Post(&RunEndlessSource, false);
                });
            RunCapturingOutput(HeadlessOptions(DefaultDataFolder(), 8));
            ASSERT_EQ(gSourceRunsAfterFrame.size(), 8u);
            // Frames 0 and 1 run at once at launch; from then on the source
            // and the frames take turns. Between two ticks (1/30 s) the loop
            // reads the clock at least once per source it handles, so a gap
            // holds at most about 33 runs.
            EXPECT_EQ(gSourceRunsAfterFrame[0], 0);
            for (size_t frame = 1; frame < gSourceRunsAfterFrame.size(); ++frame)
            {
                EXPECT_GE(gSourceRunsAfterFrame[frame], 1) << "after frame " << frame;
                EXPECT_LE(gSourceRunsAfterFrame[frame], 34) << "after frame " << frame;
            }
        });
}

namespace
{
std::vector<std::string> gPauseCalls;
}

TEST(AppControllerTest, ResigningTwiceAndBecomingActiveOnceResumesOnceAndPausedTicksRunNoFrame)
{
    RunInFreshProcess(
        []
        {
            ManualPlatformClock clock;
            ScopedPlatformClock installed(clock);
            gClock = &clock;
            // Called by every Repaint that is not skipped.
            GetShellSeams().updateOrientation = [] { Record("repaint"); };
            AppController::SetFrameHook(
                [](int frame)
                {
                    Record("frame " + std::to_string(frame));
                    // The engine's pause and resume reach the audio slot once
                    // each (in place of the one start-up filled).
                    if (frame == 0)
                        GetPlayerLoopSeams().audioSetPause = [](bool paused)
                        { gPauseCalls.push_back(paused ? "pause" : "resume"); };
                    if (frame != 2)
                        return;
                    PostLifecycleEvent(kLifecycleResignActive);
                    PostLifecycleEvent(kLifecycleResignActive);
                    GetMainRunLoop().PerformAfterDelay(0.5,
                                                       []
                                                       {
                                                           Record("become active");
                                                           PostLifecycleEvent(kLifecycleBecomeActive);
                                                       });
                });
            const std::string output = RunCapturingOutput(HeadlessOptions(DefaultDataFolder(), 5));

            // The launch's activation came without a resign: no pause call.
            EXPECT_EQ(gPauseCalls, (std::vector<std::string>{"pause", "resume"}));
            EXPECT_EQ(CountOccurrences(output, "-> applicationWillResignActive()\n"), 2);
            EXPECT_EQ(CountOccurrences(output, "-> applicationDidBecomeActive()\n"), 2);
            // Half a second of ticks while paused: Repaint did nothing.
            const std::vector<std::string> expected = {"frame 0", "repaint", "frame 1",       "repaint",
                                                       "frame 2", "repaint", "become active", "frame 3",
                                                       "repaint", "frame 4", "repaint"};
            EXPECT_EQ(EventNames(), expected);
            EXPECT_GE(FindEvent("frame 3")->time - FindEvent("frame 2")->time, 0.5);
        });
}

namespace
{
// A window event as the window system queues it.
void PushWindowEvent(Uint8 windowEvent)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = windowEvent;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// The window loses the focus now; half a second later, while the
// application is inactive, the given event comes.
void LoseFocusThenPush(const char* name, Uint8 windowEvent)
{
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    GetMainRunLoop().PerformAfterDelay(0.5,
                                       [name, windowEvent]
                                       {
                                           Record(name);
                                           PushWindowEvent(windowEvent);
                                       });
}
} // namespace

TEST(AppControllerTest, AnInactiveWindowStillReadsItsEventsSoFocusBackResumesAndACloseEndsThePlayer)
{
    RunInFreshProcess(
        []
        {
            ManualPlatformClock clock;
            ScopedPlatformClock installed(clock);
            gClock = &clock;
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            Glimmer::RegisterGlimmer();
            InstallSurfaceServices();
            AppController::SetFrameHook(
                [](int frame)
                {
                    Record("frame " + std::to_string(frame));
                    // A player that never reads the events that end the
                    // pause would wait for ever: end it, long after the close.
                    if (frame == 0)
                        GetMainRunLoop().PerformAfterDelay(10.0,
                                                           []
                                                           {
                                                               Record("never ended");
                                                               RequestApplicationTermination();
                                                           });
                    if (frame == 2)
                        LoseFocusThenPush("focus back", SDL_WINDOWEVENT_FOCUS_GAINED);
                    if (frame == 4)
                        LoseFocusThenPush("close", SDL_WINDOWEVENT_CLOSE);
                });
            PlayerOptions options = HeadlessOptions(DefaultDataFolder(), -1);
            options.headless = false;
            const std::string output = RunCapturingOutput(options);

            // No frame while inactive; frames again once the focus is back;
            // none after the close.
            const std::vector<std::string> expected = {"frame 0", "frame 1", "frame 2", "focus back",
                                                       "frame 3", "frame 4", "close"};
            EXPECT_EQ(EventNames(), expected);
            ASSERT_NE(FindEvent("frame 3"), nullptr);
            EXPECT_GE(FindEvent("frame 3")->time - FindEvent("frame 2")->time, 0.5);
            const size_t resigned = output.find("-> applicationWillResignActive()\n");
            EXPECT_NE(output.find("-> applicationDidBecomeActive()\n", resigned), std::string::npos) << output;
            EXPECT_EQ(CountOccurrences(output, "-> applicationWillResignActive()\n"), 2);
            EXPECT_EQ(CountOccurrences(output, "-> applicationWillTerminate()\n"), 1);
            EXPECT_EQ(GetPersistentManager(), nullptr) << "the clean-up ran";
        });
}

TEST(AppControllerTest, WatchdogRegistersAgainOnTheFirstFrameAndEvery90thWhileNoSampleComes)
{
    struct Case
    {
        bool samples;
        int frames;
        int registrations;
    };
    // Without samples: frames 0, 90 and 180. With them: only the first frame,
    // which comes right after the registration, before any sample.
    for (const Case entry : {Case{false, 181, 3}, Case{true, 200, 1}})
    {
        SCOPED_TRACE(entry.samples ? "resting samples" : "no samples");
        RunInFreshProcess(
            [entry]
            {
                ManualPlatformClock clock;
                ScopedPlatformClock installed(clock);
                Accelerometer::Shared().SetDeliversRestingSamples(entry.samples);
                const std::string output = RunCapturingOutput(HeadlessOptions(DefaultDataFolder(), entry.frames));
                EXPECT_EQ(CountOccurrences(output, "-> force accelerometer registration\n"), entry.registrations);
            });
    }
}

TEST(AppControllerTest, WithoutAccelerometerFrequencyTheDelegateIsRemovedAndTheWatchdogNeverRuns)
{
    RunInFreshProcess(
        []
        {
            ManualPlatformClock clock;
            ScopedPlatformClock installed(clock);
            Accelerometer::Shared().SetDeliversRestingSamples(false);
            AppController::SetFrameHook([](int) { EXPECT_EQ(Accelerometer::Shared().GetDelegate(), nullptr); });
            const std::string output = RunCapturingOutput(HeadlessOptions(TestDataFolder("ShellAutoRotation"), 100));
            EXPECT_EQ(CountOccurrences(output, "force accelerometer registration"), 0);
        });
}

namespace
{
int gQuitFrame = -1;
int gFramesBeforeExit = 0;

void CheckQuitExit()
{
    // After the clean-up: the engine is gone and no worker is left.
    const bool clean = GetPersistentManager() == nullptr && GetJobScheduler() == nullptr;
    std::fprintf(stderr, "exit after %d frames, %s\n", gFramesBeforeExit, clean ? "cleaned up" : "NOT cleaned up");
}
} // namespace

TEST(AppControllerTest, AScriptsQuitEndsTheProcessWithCodeZeroAfterTheCleanUp)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ManualPlatformClock clock;
            ScopedPlatformClock installed(clock);
            gQuitFrame = 7;
            std::atexit(&CheckQuitExit);
            // What Application.Quit sets, at a chosen frame.
            AppController::SetFrameHook(
                [](int frame)
                {
                    gFramesBeforeExit = frame + 1;
                    if (frame == gQuitFrame)
                        GetInputManager().SetQuitRequested(true);
                });
            // Not captured: the process ends inside the run, and GoogleTest
            // would leave the capture's file in /tmp.
            RunApplication(HeadlessOptions(DefaultDataFolder(), -1));
            std::_Exit(3);
        },
        testing::ExitedWithCode(0), "exit after 8 frames, cleaned up");
}

TEST(AppControllerTest, ASignalEndsTheRunAsTheSystemsTerminationDoes)
{
    for (int signalNumber : {SIGINT, SIGTERM})
    {
        SCOPED_TRACE(signalNumber);
        RunInFreshProcess(
            [signalNumber]
            {
                ManualPlatformClock clock;
                ScopedPlatformClock installed(clock);
                static int s_Signal = 0;
                s_Signal = signalNumber;
                AppController::SetFrameHook(
                    [](int frame)
                    {
                        Record("frame " + std::to_string(frame));
                        if (frame == 3)
                            std::raise(s_Signal);
                    });
                const std::string output = RunCapturingOutput(HeadlessOptions(DefaultDataFolder(), -1));
                // The frame in progress ends; no other follows.
                EXPECT_EQ(gEvents.size(), 4u);
                EXPECT_EQ(CountOccurrences(output, "-> applicationWillTerminate()\n"), 1);
                EXPECT_EQ(GetPersistentManager(), nullptr) << "the clean-up ran";
            });
    }
}
