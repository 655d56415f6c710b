// The training level (table entry 0, Level01) drawn by the running player on
// the game's own data, as GameDataShot.h takes the pictures: in its first
// frames, the level bar loaded and nothing thrown yet (the banner of the
// game's sign-in at start-up still over the bar); and its results screen
// with the buttons shown, after its stored solution's finish, played by
// fingers from the frame hook.
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Tests/Game/Support/GameDataShot.h"
#include "Tests/Game/Support/LevelSolution.h"
#include "Tests/Game/Support/TouchFingers.h"

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/Surface/TouchInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace
{
const int kTrainingLevelIndex = 7;
const char kTrainingLevel[] = "Level01";
// Frames after the level's load at which its start is shot: the bar has
// come in and the launcher's idle look has run a while, well before the
// solution's throw (frame 90).
const int kStartShotFrame = 45;
// Frames after the results' buttons show at which the screen is shot: the
// buttons have settled.
const int kResultsSettleFrames = 30;
// Frames the runs last: the results come about ten seconds after the load.
const int kRunFrames = 600;

struct LevelShot
{
    // Plays the level's solution and shoots the results; else shoots the
    // level's start.
    bool results = false;
    // Holds the loading thread before each operation, as a loaded machine
    // does: the picture must not change.
    bool slowLoadingThread = false;
};

// How long a slow loading thread is held before each operation: many frames
// of the run (far more than the banner's two seconds over a load) pass in
// that time when nothing waits for it.
constexpr std::chrono::milliseconds kSlowLoadingHold(250);

LevelShot gLevelShot;
LevelSolution gSolution;
std::unique_ptr<TouchFingers> gFingers;
int gLevelLoadFrame = -1;
std::size_t gNextAction = 0;
int gButtonsFrame = -1;
bool gShotTaken = false;
std::string gLevelShotScene;
std::string gFailure;

// Plays the solution's finger actions due by the frame since the level's
// load; a wait holds the actions after it until its object is active.
// Whether a finger event was sent.
bool PlayActionsUntilAWait(int levelFrame)
{
    bool sent = false;
    while (gNextAction < gSolution.actions.size() && gSolution.actions[gNextAction].frame <= levelFrame)
    {
        const SolutionAction& action = gSolution.actions[gNextAction];
        switch (action.kind)
        {
        case SolutionAction::kWait:
            if (FindActiveObject(action.target) == nullptr)
                return sent;
            break;
        case SolutionAction::kPress:
            gFingers->PressAt(0, action.point);
            break;
        case SolutionAction::kMove:
            gFingers->MoveTo(0, action.point);
            break;
        case SolutionAction::kLift:
            gFingers->Lift(0);
            break;
        case SolutionAction::kTap:
            gFailure = "the picture's run plays no taps";
            break;
        }
        sent = sent || action.kind != SolutionAction::kWait;
        ++gNextAction;
    }
    return sent;
}

// The due actions, and the touch phases settled after them.
void PlayDueActions(int levelFrame)
{
    const bool sent = PlayActionsUntilAWait(levelFrame);
    // The shell settled the touch phases before this hook; the fingers'
    // events are settled again, as the input step of a frame after them does,
    // so that this frame's loop shows them (on the phone they arrive between
    // frames, before the input step).
    if (sent)
        BeginTouchFrame();
}

bool Settled()
{
    return !IsLoadingLevel() && !GetPreloadManager().IsLoadingOrQueued();
}

void Shoot()
{
    gShotTaken = true;
    gLevelShotScene = GetLoadedLevelName();
    QueueGameDataShot();
}

void HoldTheLoadingThread(PreloadManagerOperation&)
{
    std::this_thread::sleep_for(kSlowLoadingHold);
}

void PlayAndShoot(int frame)
{
    if (gShotTaken)
        return;
    if (frame == 1)
    {
        // Touch times come from the clock the run installed.
        gFingers = std::make_unique<TouchFingers>(GetPlatformClock());
        if (gLevelShot.slowLoadingThread)
            PreloadManager::SetBeforePerformHookForTests(&HoldTheLoadingThread);
        if (PreloadLevelOperation* operation = LoadLevelAsync("", kTrainingLevelIndex, false, true))
            operation->Release();
    }
    // What is loading (the level, then the scenes its bootstrap adds: the
    // bar, the pause menu, the results) is in place in the next frame,
    // however long the loading thread takes: the frames of the run, and so
    // the sign-in banner's two seconds of game time, do not depend on the
    // machine's load.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    if (frame == 1)
        return;
    if (gLevelLoadFrame < 0)
    {
        if (GetLoadedLevelName() == kTrainingLevel)
            gLevelLoadFrame = frame - 1;
        return;
    }
    const int levelFrame = frame - gLevelLoadFrame - 1;
    if (!gLevelShot.results)
    {
        if (levelFrame >= kStartShotFrame && Settled() && FindActiveObject("Level Bar") != nullptr)
            Shoot();
        return;
    }
    PlayDueActions(levelFrame);
    if (gButtonsFrame < 0 && FindActiveObject("Next Button") != nullptr)
        gButtonsFrame = frame;
    if (gButtonsFrame >= 0 && frame >= gButtonsFrame + kResultsSettleFrames && Settled())
        Shoot();
}

void ShootTrainingLevel(const LevelShot& shot, const char* golden)
{
    std::string error;
    ASSERT_TRUE(ReadLevelSolution(LevelSolutionsFolder() + "/" + kTrainingLevel + ".json", gSolution, error)) << error;
    gLevelShot = shot;
    ShootGameData(&PlayAndShoot, kRunFrames, golden,
                  [&shot]
                  {
                      EXPECT_EQ(gFailure, "");
                      EXPECT_EQ(gLevelShotScene, kTrainingLevel);
                      EXPECT_EQ(gNextAction, shot.results ? gSolution.actions.size() : 0U) << "actions played";
                  });
}
} // namespace

TEST(LevelGoldenTest, TheTrainingLevelBeforeAThrow)
{
    ShootTrainingLevel(LevelShot{false}, "LevelTrainingStart");
}

TEST(LevelGoldenTest, TheTrainingLevelBeforeAThrowWhileTheLoadingThreadLags)
{
    ShootTrainingLevel(LevelShot{false, true}, "LevelTrainingStart");
}

TEST(LevelGoldenTest, TheTrainingLevelsResultsAfterItsSolution)
{
    ShootTrainingLevel(LevelShot{true}, "LevelTrainingResults");
}
