// The game's menus drawn by the running player on the game's own data,
// headless on the OpenGL ES 2.0 device at a small 3 : 2 screen (240 × 160 at
// scale 1), under a manual clock with the scripts' generator seeded from a
// fixed calendar time: the title, and the level select on an empty store and
// after every level was finished with three stars.
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Game/Support/GameBench.h"
#include "Tests/Game/Support/GameDataShot.h"

#include <gtest/gtest.h>

namespace
{
// The menus' headings have grown in and their buttons rest between pulses
// by this frame (frames after a scene's load for the level select).
constexpr int kShotFrame = 150;
constexpr int kLevelSelect = 1;
// Frames the run goes on past the shot frame, for loads still settling then.
constexpr int kSettleFrames = 30;

struct MenuShot
{
    // Scene index loaded in the first frame; the title (0) needs no load.
    int level = 0;
    // Whether every level holds a three-star record before the load.
    bool everyLevelFinished = false;
};

MenuShot gShot;
int gLoadFrame = 0;
int gShotLevel = -1;
bool gRecordsStored = false;

void LoadAndShoot(int frame)
{
    if (frame == 1 && gShot.level != 0)
    {
        if (gShot.everyLevelFinished)
        {
            MonoClass* scenes = FindFixtureClass("MenuGoldenScenes");
            gRecordsStored =
                scenes != nullptr && CallStaticMethodByName(scenes, "StoreThreeStarsEverywhere", nullptr) == nullptr;
        }
        if (PreloadLevelOperation* operation = LoadLevelAsync("", gShot.level, false, true))
            operation->Release();
        gLoadFrame = frame;
    }
    if (gShotLevel >= 0)
        return;
    // What is loading is in place in the next frame, however long the
    // loading thread takes: the scene has run the same frames at the shot
    // whatever the machine's load.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    // Once, at the shot frame or after it as soon as no scene is loading.
    if (frame < gLoadFrame + kShotFrame || IsLoadingLevel() || GetPreloadManager().IsLoadingOrQueued())
        return;
    gShotLevel = GetLoadedLevel();
    QueueGameDataShot();
}

void ShootMenu(const MenuShot& shot, const char* golden)
{
    gShot = shot;
    ShootGameData(&LoadAndShoot, kShotFrame + kSettleFrames, golden,
                  [&shot]
                  {
                      EXPECT_EQ(gRecordsStored, shot.everyLevelFinished);
                      EXPECT_EQ(gShotLevel, shot.level);
                  });
}

TEST(MenuGoldenTest, TheTitle)
{
    ShootMenu(MenuShot{}, "MenuTitle");
}

TEST(MenuGoldenTest, TheLevelSelectOnAnEmptyStore)
{
    ShootMenu(MenuShot{kLevelSelect, false}, "MenuLevelSelect");
}

TEST(MenuGoldenTest, TheLevelSelectWithEveryLevelFinishedWithThreeStars)
{
    ShootMenu(MenuShot{kLevelSelect, true}, "MenuLevelSelectAllStars");
}
} // namespace
