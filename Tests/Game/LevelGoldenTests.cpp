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

#include <memory>
#include <string>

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
};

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

void PlayAndShoot(int frame)
{
    if (frame == 1)
    {
        // Touch times come from the clock the run installed.
        gFingers = std::make_unique<TouchFingers>(GetPlatformClock());
        if (PreloadLevelOperation* operation = LoadLevelAsync("", kTrainingLevelIndex, false, true))
            operation->Release();
        return;
    }
    if (gShotTaken)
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

TEST(LevelGoldenTest, TheTrainingLevelsResultsAfterItsSolution)
{
    ShootTrainingLevel(LevelShot{true}, "LevelTrainingResults");
}
