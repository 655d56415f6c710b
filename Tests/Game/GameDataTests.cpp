// The game's own data folder (<build>/Game/Data, the player's default data)
// in the bench: every scene of its build settings loads on its own without an
// error, assertion or exception entry, and the title's first frames sign the
// player in.
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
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
