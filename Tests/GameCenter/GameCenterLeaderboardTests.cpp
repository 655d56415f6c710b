// Leaderboard loads through the bridge: records read back by field name in
// C#, the owner's four calls and the queued answer, and the score loader.
#include "PlatformDependent/iPhonePlayer/GameCenterCallbackQueue.h"
#include "PlatformDependent/iPhonePlayer/GameCenterLeaderboard.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/GameCenter/GameCenterTestSupport.h"
#include "Tests/Support/FreshProcess.h"

#include <gtest/gtest.h>

namespace
{
// Builds one record in the fixed category "best". The date is a double in seconds, and the
// expected logs show its fraction dropped toward zero: 1.9e9 + 0.7 reads 1900000000 and -1.9e9 -
// 0.7 reads -1900000000, where rounding down would give -1900000001.
GameCenterScore Score(int64_t value, const char* player, const char* formatted, double date, int rank)
{
    GameCenterScore score;
    score.category = "best";
    score.value = value;
    score.playerID = player;
    score.formattedValue = formatted;
    score.date = date;
    score.rank = rank;
    return score;
}

MonoObject* NewOwner()
{
    return CallStaticMethodByName(GetScriptingClassTable().GetClass(kScriptingGameCenterPlatform), "NewLeaderboard",
                                  nullptr);
}

GameCenterLeaderboardData BestLeaderboard(bool withLocalScore)
{
    GameCenterLeaderboardData leaderboard;
    // 2^32 + 5 splits into its two words; an unformatted score has a null
    // text.
    leaderboard.scores = {Score((int64_t(1) << 32) + 5, "G:2", "", 1.9e9 + 0.7, 1),
                          Score(-1, "G:3", "-1 pt", -1.9e9 - 0.7, 2)};
    // The local score below is filled in either way, so with false the tests show that this flag
    // alone decides whether it is passed on.
    leaderboard.hasLocalPlayerScore = withLocalScore;
    leaderboard.localPlayerScore = Score(7, "G:1", "7 pts", 0.0, 3);
    // Differs from the two scores in the list, so SetMaxRange(40) in the log cannot come from
    // counting them.
    leaderboard.maxRange = 40;
    leaderboard.title = "Best";
    return leaderboard;
}

TEST(GameCenterLeaderboardTest, ALoadWithAnOwnerSendsTheOwnersCallsThenQueuesItsAnswer)
{
    RunInFreshProcess(
        []
        {
            StartGameCenterRuntime();
            GameCenterService& service = GameCenterService::Get();
            service.SetLeaderboard("best", BestLeaderboard(true));
            GameCenterLeaderboard leaderboard;
            leaderboard.Create();
            leaderboard.SetOwner(NewOwner());
            EXPECT_FALSE(leaderboard.IsLoading());
            // Holding the completion keeps the request pending, which lets the test see IsLoading
            // between the request and its answer.
            service.SetHoldCompletions(true);
            leaderboard.LoadScores("best", 1, 10, 0, 2);
            EXPECT_TRUE(leaderboard.IsLoading());
            // Holding ends before the release, because the second load further down has to
            // complete without a release of its own.
            service.SetHoldCompletions(false);
            service.ReleaseHeldCompletions();
            // The value is logged as high word, then low word: 2^32 + 5 reads 1:5, and -1 reads
            // -1:-1 because both words have all bits set. The owner has all its data before the
            // queued callback reports success with 1.
            EXPECT_EQ(SettleGameCenter(),
                      "SetScores(best/1:5/1900000000/null/G:2/1,best/-1:-1/-1900000000/-1 pt/G:3/2)@main;"
                      "SetLocalScore(best/0:7/0/7 pts/G:1/3)@main;SetMaxRange(40)@main;SetTitle(Best)@main;"
                      "LeaderboardCallbackWrapper(1)@main;");
            EXPECT_FALSE(leaderboard.IsLoading());

            // Without a local score: no SetLocalScore, a console line instead.
            service.SetLeaderboard("best", BestLeaderboard(false));
            // The capture spans both the load and the settling, so the line is caught whichever of
            // them prints it.
            testing::internal::CaptureStdout();
            leaderboard.LoadScores("best", 1, 10, 0, 2);
            const std::string log = SettleGameCenter();
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "No local player score found\n");
            EXPECT_EQ(log.find("SetLocalScore"), std::string::npos);
            EXPECT_NE(log.find("SetMaxRange(40)@main;SetTitle(Best)@main;LeaderboardCallbackWrapper(1)@main;"),
                      std::string::npos);

            // Releasing twice must be tolerated, and IsLoading must still answer false afterwards.
            leaderboard.Release();
            leaderboard.Release();
            EXPECT_FALSE(leaderboard.IsLoading());
        });
}

TEST(GameCenterLeaderboardTest, AFailedLoadWithAnOwnerOnlyQueuesZero)
{
    RunInFreshProcess(
        []
        {
            StartGameCenterRuntime();
            GameCenterService::Get().FailRequest("loadScores", GameCenterError{"offline", "GKErrorDomain", 3});
            // The handler runs on a thread of its own, yet the log expects @main: the answer has
            // to pass through the callback queue.
            GameCenterService::Get().SetDelivery(kGameCenterDeliverOnNewThread);
            GameCenterLeaderboard leaderboard;
            leaderboard.Create();
            leaderboard.SetOwner(NewOwner());
            leaderboard.LoadScores("best", 1, 10, 0, 2);
            // Released before its handler ran: the handler keeps its own.
            leaderboard.Release();
            // A failure makes none of the owner's data calls, so the owner keeps what it had and
            // only learns of the 0.
            EXPECT_EQ(SettleGameCenter(), "LeaderboardCallbackWrapper(0)@main;");
        });
}

TEST(GameCenterLeaderboardTest, TheScoreLoaderAnswersWithTheArrayOnTheHandlersThread)
{
    RunInFreshProcess(
        []
        {
            StartGameCenterRuntime();
            GameCenterService& service = GameCenterService::Get();
            service.SetLeaderboard("best", BestLeaderboard(true));
            // There is no owner here: the scores travel as the callback's argument. The
            // leaderboard has a local score too, but only the two listed scores are expected.
            GameCenterLoadScores("best");
            EXPECT_EQ(SettleGameCenter(), "ScoreLoaderCallbackWrapper(best/1:5/1900000000/null/G:2/1,"
                                          "best/-1:-1/-1900000000/-1 pt/G:3/2)@main;");
            // The leaderboard stays configured, so the empty answer below shows that the error
            // wins over available data.
            service.FailRequest("loadScores", GameCenterError{"offline", "GKErrorDomain", 3});
            service.SetDelivery(kGameCenterDeliverOnWorkerThread);
            GameCenterLoadScores("best");
            // @other shows that this callback is called straight from the handler's thread, unlike
            // the owner's answer, which is queued for the main thread.
            EXPECT_EQ(SettleGameCenter(), "ScoreLoaderCallbackWrapper()@other;");
        });
}
} // namespace
