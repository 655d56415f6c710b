// The game's own data folder (<build>/Game/Data, the player's default data)
// in the bench: every scene of its build settings loads on its own without an
// error, assertion or exception entry, and the title's first frames sign the
// player in.
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
GameBenchOptions GameDataOptions()
{
    GameBenchOptions options;
    options.dataFolder = PathJoin(PathParentDirectory(DefaultDataFolder()), "Game/Data");
    return options;
}

// Frames until no scene is loading or queued (a level's shared scenes come
// in the background).
bool SettleLoading(GameBench& bench)
{
    return bench.RunFramesUntil([] { return !IsLoadingLevel() && !GetPreloadManager().IsLoadingOrQueued(); });
}
} // namespace

TEST(GameDataTest, EveryBuiltSceneLoadsWithoutAFault)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            const int count = GetBuildSettings().GetLevelCount();
            EXPECT_EQ(count, 34);
            for (int index = 0; index < count; ++index)
            {
                SCOPED_TRACE(GetBuildSettings().GetLevelName(index));
                ASSERT_TRUE(bench.LoadLevel(index));
                ASSERT_TRUE(SettleLoading(bench));
                bench.StepFrames(3);
                EXPECT_EQ(GetLoadedLevelName(), GetBuildSettings().GetLevelName(index));
                bench.Log().CheckNoUnexpectedEntries();
            }
        },
        GameDataOptions());
}

TEST(GameDataTest, TheTitleSignsThePlayerIn)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            EXPECT_EQ(GetLoadedLevelName(), "Title");
            ASSERT_TRUE(bench.RunFramesUntil(
                [&bench] { return bench.Log().CountLines("Game Center: the player is signed in.") > 0; }));
        },
        GameDataOptions());
}

// A tap on a menu button (a world point of the menu, which lies around
// x = 1000, away from every level's view) reaches the scene it names.
TEST(GameDataTest, MenuButtonsReachTheirScenes)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            struct Tap
            {
                const char* from;
                Vector3f point;
                const char* to;
            };
            for (const Tap& tap : {Tap{"Title", Vector3f(1000.0F, -0.45F, 0.0F), "LevelSelect"},
                                   Tap{"LevelSelect", Vector3f(994.6F, -4.0F, 0.0F), "Title"}})
            {
                SCOPED_TRACE(tap.from);
                ASSERT_EQ(GetLoadedLevelName(), tap.from);
                bench.StepFrames(2);
                bench.Fingers().PressAt(0, tap.point);
                bench.StepFrames(1);
                bench.Fingers().Lift(0);
                ASSERT_TRUE(bench.RunFramesUntil([&tap] { return GetLoadedLevelName() == tap.to; }));
            }
        },
        GameDataOptions());
}
