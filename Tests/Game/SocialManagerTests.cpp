// The social manager in the bench, through the engine's Game Center platform
// over the stand-in game service, which the tests script: the sign-in while
// one is outstanding, when signed in, failed (answered inside the call and
// later) and tried again; the loads and the report that follow each sign-in;
// ranks, WouldRank and submissions over a table of leaderboards; the one
// persistent manager across level loads and managers placed in scenes.
#include "PlatformDependent/iPhonePlayer/GameCenterPlatformState.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/GameCenterSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
const char kSignedIn[] = "Game Center: the player is signed in.";
const char kNotSignedIn[] = "Game Center: the player could not be signed in.";
const char kProgressReported[] = "Game Center: the achievement was reported.";
// Also what every sign-in after the first logs: the achievement is complete.
const char kProgressNotReported[] =
    "Game Center: the achievement is unchanged (complete already, or the report was not taken).";

typedef std::vector<std::string> Calls;

// The three entries 900, 500 and 100 (ranks 1 to 3) of the game's board,
// with its title and the total range.
GameCenterLeaderboardData ThreeEntries(GameBench& bench, uint32_t totalRange)
{
    const std::string board = bench.Text("SocialChecks", "LeaderboardId");
    GameCenterLeaderboardData data;
    data.scores = {BoardScore(board, 900, 1), BoardScore(board, 500, 2), BoardScore(board, 100, 3)};
    data.maxRange = totalRange;
    data.title = bench.Text("SocialChecks", "ExpectedTitle");
    return data;
}

int CountCalls(const char* name)
{
    const Calls calls = GameCenterService::Get().GetCalls();
    return int(std::count(calls.begin(), calls.end(), name));
}

TEST(SocialManagerTest, SignsInOnceAndAfterEachSignInLoadsTheAchievementsAndTheTopHundredThenReportsTheAchievement)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            GameCenterService& service = GameCenterService::Get();
            const std::string board = bench.Text("SocialChecks", "LeaderboardId");
            service.SetLeaderboard(board, ThreeEntries(bench, 3));
            service.SetHoldCompletions(true);
            // The first use of the class makes the manager; its Start asks
            // for the sign-in, and asking again while that is outstanding
            // asks nothing.
            EXPECT_TRUE(bench.Value<bool>("SocialChecks", "HasInstance"));
            bench.StepFrames(1);
            EXPECT_TRUE(bench.Value<bool>("SocialChecks", "Authenticating"));
            bench.Call("SocialChecks", "Authenticate");
            SettleGameCenter(bench);
            EXPECT_EQ(service.GetCalls(), Calls{"authenticate"});
            EXPECT_TRUE(bench.Value<bool>("SocialChecks", "Authenticating"));
            EXPECT_FALSE(bench.Value<bool>("SocialChecks", "HasBoard"));

            service.SetHoldCompletions(false);
            service.ReleaseHeldCompletions();
            SettleGameCenter(bench);
            EXPECT_FALSE(bench.Value<bool>("SocialChecks", "Authenticating"));
            EXPECT_EQ(bench.Log().CountLines(kSignedIn), 1);
            // The achievements, then the board's scores, then (once the
            // achievements are in) the achievement at 100 percent.
            Calls expected = {"authenticate", "loadPhoto", "loadAchievements", "loadScores", "reportAchievement"};
            EXPECT_EQ(service.GetCalls(), expected);
            const auto checkLoadsAndReport = [&](size_t signIns)
            {
                EXPECT_EQ(bench.Log().CountLines(kProgressReported), 1);
                EXPECT_EQ(bench.Log().CountLines(kProgressNotReported), int(signIns) - 1);
                const auto queries = service.GetLeaderboardQueries();
                ASSERT_EQ(queries.size(), signIns);
                EXPECT_EQ(queries.back().category, board);
                EXPECT_EQ(queries.back().rangeStart, 1);
                EXPECT_EQ(queries.back().rangeLength, 100);
                const auto achievements = service.GetAchievements();
                ASSERT_EQ(achievements.size(), 1u);
                EXPECT_EQ(achievements[0].identifier, bench.Text("SocialChecks", "AchievementId"));
                EXPECT_EQ(achievements[0].percentComplete, 100.0);
                EXPECT_TRUE(achievements[0].completed);
                EXPECT_TRUE(bench.Value<bool>("SocialChecks", "HasBoard"));
                // The loaded board answers.
                int64_t score = 600;
                EXPECT_EQ(bench.Value<int>("SocialChecks", "RankFor", {&score}), 2);
            };
            checkLoadsAndReport(1);

            // Signed in: a sign-in asks nothing more.
            bench.Call("SocialChecks", "Authenticate");
            SettleGameCenter(bench);
            EXPECT_EQ(service.GetCalls(), expected);
            EXPECT_EQ(bench.Log().CountLines(kSignedIn), 1);

            // The platform answers a sign-in again (the service signs the
            // player in anew): the same loads and report follow, with a new
            // board and the same progress handler. The platform keeps what
            // was reported and answers the report of a complete achievement
            // itself, with false.
            bench.Call("SocialChecks", "Keep");
            GameCenterPlatformState::Get().Authenticate();
            SettleGameCenter(bench);
            expected.insert(expected.end(), {"loadAchievements", "loadScores"});
            EXPECT_EQ(service.GetCalls(), expected);
            EXPECT_EQ(bench.Log().CountLines(kSignedIn), 2);
            checkLoadsAndReport(2);
            EXPECT_EQ(bench.Text("SocialChecks", "SinceKept"), "board new progress same");
        });
}

struct FailedSignInCase
{
    const char* name;
    // Scripts the service before the platform is first used.
    std::function<void(GameCenterService&)> script;
    // The failure is answered inside the sign-in request.
    bool answeredInside;
    // Requests the service receives per attempt.
    int serviceCallsPerAttempt;
};

TEST(SocialManagerTest, AFailedSignInLeavesNoBoardAndIsTriedAgainWhetherAnsweredInsideTheRequestOrLater)
{
    const FailedSignInCase cases[] = {
        // The service's availability is decided at the platform's first use;
        // without it the platform answers inside the request.
        {"no game service", [](GameCenterService& service) { service.SetExists(false); }, true, 0},
        {"sign-in refused",
         [](GameCenterService& service)
         {
             GameCenterError error;
             error.description = "cancelled";
             service.FailRequest("authenticate", error);
         },
         false, 1},
    };
    for (const FailedSignInCase& failure : cases)
    {
        SCOPED_TRACE(failure.name);
        RunInGameBench(
            [&](GameBench& bench)
            {
                GameCenterService& service = GameCenterService::Get();
                failure.script(service);
                bench.Call("SocialChecks", "Authenticate");
                EXPECT_EQ(bench.Value<bool>("SocialChecks", "Authenticating"), !failure.answeredInside);
                EXPECT_EQ(bench.Log().CountLines(kNotSignedIn), failure.answeredInside ? 1 : 0);
                SettleGameCenter(bench);
                // Answered inside, the flag was clear again when the
                // manager's Start asked: a second attempt.
                const int attempts = failure.answeredInside ? 2 : 1;
                EXPECT_EQ(bench.Log().CountLines(kNotSignedIn), attempts);
                EXPECT_EQ(CountCalls("authenticate"), attempts * failure.serviceCallsPerAttempt);
                EXPECT_FALSE(bench.Value<bool>("SocialChecks", "Authenticating"));
                EXPECT_FALSE(bench.Value<bool>("SocialChecks", "HasBoard"));
                int64_t score = 1000;
                EXPECT_EQ(bench.Value<int>("SocialChecks", "RankFor", {&score}), 0);
                EXPECT_FALSE(bench.Value<bool>("SocialChecks", "WouldRank", {&score}));

                // The next attempt reaches the platform again.
                service.ClearFailure("authenticate");
                bench.Call("SocialChecks", "Authenticate");
                SettleGameCenter(bench);
                EXPECT_EQ(bench.Log().CountLines(kNotSignedIn), attempts + (failure.answeredInside ? 1 : 0));
                EXPECT_EQ(CountCalls("authenticate"), (attempts + 1) * failure.serviceCallsPerAttempt);
                EXPECT_EQ(bench.Log().CountLines(kSignedIn), failure.answeredInside ? 0 : 1);
                EXPECT_EQ(bench.Value<bool>("SocialChecks", "HasBoard"), !failure.answeredInside);
            });
    }
}

// How a row's board reaches the manager.
enum BoardLoad
{
    kNoBoard,
    // Loaded by the sign-in of the manager's Start.
    kAtSignIn,
    kLoadedAgain,
    kLoadFailed,
};

struct BoardCase
{
    const char* name;
    BoardLoad load;
    std::function<GameCenterLeaderboardData(GameBench&)> board;
    // Scores and the ranks RankFor gives them.
    std::vector<std::pair<int64_t, int>> ranks;
    bool submits;
};

GameCenterLeaderboardData WithOwnBest(GameCenterLeaderboardData data, int64_t value, int rank)
{
    data.hasLocalPlayerScore = true;
    data.localPlayerScore = BoardScore(data.scores[0].category, value, rank);
    data.localPlayerScore.playerID = "G:1";
    return data;
}

TEST(SocialManagerTest, RanksOnTheLoadedBoardAndSubmissionsOnlyToALoadedBoard)
{
    const int64_t kBig = int64_t(1) << 33;
    const BoardCase cases[] = {
        {"no board yet", kNoBoard, nullptr, {{0, 0}, {1000, 0}}, false},
        // The board of the sign-in, set before the first frame.
        {"three entries, three in all",
         kAtSignIn,
         nullptr,
         {{1000, 1}, {900, 1}, {600, 2}, {500, 2}, {100, 3}, {50, 4}},
         true},
        {"the own best above the argument counts",
         kLoadedAgain,
         [](GameBench& bench) { return WithOwnBest(ThreeEntries(bench, 3), 700, 2); },
         {{50, 2}, {800, 2}, {950, 1}},
         true},
        {"the own best below the argument",
         kLoadedAgain,
         [](GameBench& bench) { return WithOwnBest(ThreeEntries(bench, 3), 80, 4); },
         {{50, 4}, {600, 2}},
         true},
        {"fewer loaded than in all",
         kLoadedAgain,
         [](GameBench& bench) { return ThreeEntries(bench, 50); },
         {{50, 51}, {600, 2}},
         true},
        {"the search stops at the total range",
         kLoadedAgain,
         [](GameBench& bench) { return ThreeEntries(bench, 1); },
         {{100, 2}, {1000, 1}},
         true},
        {"a full board has no rank below its entries",
         kLoadedAgain,
         [](GameBench& bench) { return ThreeEntries(bench, 250); },
         {{50, 0}, {100, 3}, {600, 2}},
         true},
        {"a total range past the top bit",
         kLoadedAgain,
         [](GameBench& bench) { return ThreeEntries(bench, 3000000000u); },
         {{50, 0}, {600, 2}},
         true},
        {"64-bit values",
         kLoadedAgain,
         [kBig](GameBench& bench)
         {
             GameCenterLeaderboardData data = ThreeEntries(bench, 3);
             data.scores[0].value = kBig + 5;
             data.scores[1].value = kBig;
             data.scores[2].value = 7;
             return data;
         },
         {{kBig + 5, 1}, {kBig + 1, 2}, {6, 4}},
         true},
        {"another title",
         kLoadedAgain,
         [](GameBench& bench)
         {
             GameCenterLeaderboardData data;
             data.title = "Another Board";
             (void)bench;
             return data;
         },
         {{50, 1}},
         false},
        // Stored without entries or title: rank 1 for any score, and nothing
        // is submitted.
        {"a failed load", kLoadFailed, nullptr, {{50, 1}, {1000000, 1}}, false},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            GameCenterService& service = GameCenterService::Get();
            const std::string board = bench.Text("SocialChecks", "LeaderboardId");
            // The first row runs before the first frame, whose Start of the
            // manager signs in and loads this board.
            service.SetLeaderboard(board, ThreeEntries(bench, 3));
            int64_t submitted = 1000;
            for (const BoardCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                if (row.load == kLoadedAgain || row.load == kLoadFailed)
                {
                    if (row.board)
                        service.SetLeaderboard(board, row.board(bench));
                    GameCenterError error;
                    error.description = "offline";
                    if (row.load == kLoadFailed)
                        service.FailRequest("loadScores", error);
                    bench.Call("SocialChecks", "LoadBoard");
                    SettleGameCenter(bench);
                    service.ClearFailure("loadScores");
                }
                EXPECT_EQ(bench.Value<bool>("SocialChecks", "HasBoard"), row.load != kNoBoard);
                for (const auto& [score, rank] : row.ranks)
                {
                    int64_t argument = score;
                    EXPECT_EQ(bench.Value<int>("SocialChecks", "RankFor", {&argument}), rank) << score;
                    EXPECT_EQ(bench.Value<bool>("SocialChecks", "WouldRank", {&argument}), rank > 0) << score;
                }
                const size_t reportedBefore = service.GetReportedScores().size();
                ++submitted;
                bench.Call("SocialChecks", "SubmitScore", {&submitted});
                SettleGameCenter(bench);
                const auto reported = service.GetReportedScores();
                ASSERT_EQ(reported.size(), reportedBefore + (row.submits ? 1 : 0));
                if (row.submits)
                {
                    EXPECT_EQ(reported.back().category, board);
                    EXPECT_EQ(reported.back().value, submitted);
                }
            }
            EXPECT_EQ(bench.Log().CountLines("Game Center: score reported: True"), 8);

            bench.Call("SocialChecks", "ShowLeaderboard");
            EXPECT_EQ(CountCalls("createLeaderboardView"), 1);
            EXPECT_EQ(service.FinishViews(), 1);
        });
}

TEST(SocialManagerTest, OneManagerLivesAcrossLevelLoadsAndManagersPlacedInScenesRemoveTheirObjects)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            const char kOne[] = "instance=Social Manager [Social Manager]";
            // A placed manager that is the class's first use: the persistent
            // one is made first and the placed one removes its object.
            bench.Call("SocialChecks", "PlaceInScene", {GameBench::String("Placed First")});
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("SocialChecks", "Managers"), kOne);
            for (int level : {1, 2})
            {
                ASSERT_TRUE(bench.LoadLevel(level));
                EXPECT_EQ(bench.Text("SocialChecks", "Managers"), kOne) << level;
            }
            bench.Call("SocialChecks", "PlaceInScene", {GameBench::String("Placed Later")});
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("SocialChecks", "Managers"), kOne);

            // The network message the game never receives writes its error.
            bench.Log().Expect("has no network play");
            bench.Call("SocialChecks", "SendConnected");
            EXPECT_EQ(bench.Log().CountFailures("The game has no network play: SocialManager ignores the connection"),
                      1);
        });
}
} // namespace
