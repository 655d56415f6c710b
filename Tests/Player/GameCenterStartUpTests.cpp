// The player's start-up sets the game service up from its data folder: the
// configuration file there names the game's leaderboard, and the records the
// service kept beside the preferences of the root are read back.
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "Tests/Player/HeadlessPlayer.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
// The default data with a configuration file beside its own files.
std::filesystem::path DefaultDataWithConfiguration(const std::filesystem::path& folder)
{
    const std::filesystem::path data = folder / "Data";
    std::filesystem::create_directories(data);
    // Links instead of copies: the configuration file is then added to the new folder alone. The
    // default data must hold no file of that name, since writing through its link would change the
    // original.
    for (const auto& entry : std::filesystem::directory_iterator(DefaultDataFolder()))
        std::filesystem::create_symlink(entry.path(), data / entry.path().filename());
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // player reads it.
    std::ofstream(data / "GameCenter.json") << R"({"leaderboards": [{"identifier": "total", "title": "Total"}]})";
    return data;
}

TEST(GameCenterStartUpTest, ThePlayersStartUpConfiguresTheServiceAndReadsWhatItKept)
{
    RunInFreshProcess(
        []
        {
            const std::filesystem::path folder = MakeTemporaryFolder("gamecenter-start-up");
            const std::filesystem::path data = DefaultDataWithConfiguration(folder);
            const std::filesystem::path root = folder / "Root";
            // An output stream creates its file but no folders, so these must exist first.
            std::filesystem::create_directories(root / "Library" / "Preferences");
            // The score's leaderboard matches the identifier in the configuration file.
            std::ofstream(root / "Library" / "Preferences" / "gamecenter.json")
                << R"({"version": 1, "scores": [{"leaderboard": "total", "player": "G:1", "value": 1250,
                       "date": 1797465600}], "achievements": []})";
            RunDataHeadless(data.string(), 3, root.string());

            GameCenterService& service = GameCenterService::Get();
            ASSERT_TRUE(service.IsConfigured());
            // The run has returned and no more frames follow, so the answers are delivered on a
            // worker thread.
            service.SetDelivery(kGameCenterDeliverOnWorkerThread);
            service.AuthenticateLocalPlayer([](const GameCenterError*) {});
            auto request = std::make_shared<GameCenterLeaderboardRequest>();
            request->category = "total";
            GameCenterLeaderboardData board;
            // A null leaderboard leaves the board as it was, without a title or a score, and the
            // checks below fail.
            service.LoadScores(request, [&](const GameCenterError*, const GameCenterLeaderboardData* leaderboard)
                               { board = leaderboard != nullptr ? *leaderboard : board; });
            // The callback writes to the local board from another thread; it must have finished
            // before the board is read.
            service.WaitForThreads();
            // The title can only come from the configuration and the value from the kept record;
            // as the only score it ranks first.
            EXPECT_EQ(board.title, "Total");
            ASSERT_TRUE(board.hasLocalPlayerScore);
            EXPECT_EQ(board.localPlayerScore.value, 1250);
            EXPECT_EQ(board.localPlayerScore.rank, 1);
        });
}
} // namespace
