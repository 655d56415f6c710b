// Achievements, progress reports, resets and scores through the bridge, with
// the recording platform class and the stand-in service.
#include "PlatformDependent/iPhonePlayer/GameCenterAchievements.h"
#include "PlatformDependent/iPhonePlayer/GameCenterCallbackQueue.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "Tests/GameCenter/GameCenterTestSupport.h"
#include "Tests/Support/FreshProcess.h"

#include <gtest/gtest.h>

namespace
{
// Builds a record whose completed flag follows from the percentage: 37.5 gives false, 100.0 gives
// true. The date is in seconds and may carry a fraction.
GameCenterAchievement Achievement(const char* identifier, double percent, double date = 0.0, bool hidden = false)
{
    GameCenterAchievement achievement;
    achievement.identifier = identifier;
    achievement.percentComplete = percent;
    achievement.completed = percent >= 100.0;
    achievement.hidden = hidden;
    achievement.lastReportedDate = date;
    return achievement;
}

TEST(GameCenterAchievementsTest, ALoadAnswersRecordsByFieldNameAndReplacesTheCache)
{
    RunInFreshProcess(
        []
        {
            StartGameCenterRuntime();
            // In the reply each record reads identifier/percent/completed/hidden/date. The first
            // date, 1900000000.7, loses its fraction and arrives as 1900000000.
            GameCenterService::Get().SetAchievements(
                {Achievement("first", 37.5, 1.9e9 + 0.7, true), Achievement("done", 100.0, 1e12)});
            GameCenterLoadAchievements();
            // The date beyond the 32-bit range is clamped.
            EXPECT_EQ(SettleGameCenter(),
                      "AchievementCallbackWrapper(first/37.5/0/1/1900000000,done/100/1/0/2147483647)@main;");
            EXPECT_EQ(GameCenterGetAchievementCacheCount(), 2);

            // An error gives an empty array and keeps the cache; the answer
            // comes on the handler's thread.
            GameCenterService::Get().FailRequest("loadAchievements", GameCenterError{"offline", "GKErrorDomain", 3});
            GameCenterService::Get().SetDelivery(kGameCenterDeliverOnWorkerThread);
            GameCenterLoadAchievements();
            EXPECT_EQ(SettleGameCenter(), "AchievementCallbackWrapper()@other;");
            EXPECT_EQ(GameCenterGetAchievementCacheCount(), 2);
        });
}

// The cases share one process and one cache, so their order matters: "half" starts at 50, a report
// of 50 is turned down, and 60 then goes through. An identifier the service does not know, such as
// "new", has no earlier progress to beat and is reported.
TEST(GameCenterAchievementsTest, ProgressIsReportedOnlyWhenItGoesUp)
{
    RunInFreshProcess(
        []
        {
            StartGameCenterRuntime();
            GameCenterService& service = GameCenterService::Get();
            service.SetAchievements({Achievement("half", 50.0), Achievement("full", 100.0)});

            struct Case
            {
                const char* identifier;
                double progress;
                const char* reply;
                bool reported;
            };
            const Case cases[] = {
                // The first report of the run loads the achievements first.
                {"half", 50.0, "ProgressCallbackWrapper(0)@main;", false},
                {"half", 60.0, "ProgressCallbackWrapper(1)@main;", true},
                {"full", 100.0, "ProgressCallbackWrapper(0)@main;", false},
                {"new", 10.0, "ProgressCallbackWrapper(1)@main;", true},
            };
            for (const Case& entry : cases)
            {
                testing::internal::CaptureStdout();
                // Remembered so that a report from an earlier case is not counted for this one. In
                // the third case the last recorded call is still the second case's
                // reportAchievement, and only the unchanged size tells that nothing new was sent.
                const size_t callsBefore = service.GetCalls().size();
                GameCenterReportProgress(entry.identifier, entry.progress);
                EXPECT_EQ(SettleGameCenter(), entry.reply) << entry.identifier << " " << entry.progress;
                const std::string console = testing::internal::GetCapturedStdout();
                const std::vector<std::string> calls = service.GetCalls();
                const bool reported = calls.size() > callsBefore && calls.back() == "reportAchievement";
                EXPECT_EQ(reported, entry.reported) << entry.identifier << " " << entry.progress;
                // The console must carry the notice exactly when no report was made, so both sides
                // of the comparison flip together.
                EXPECT_EQ(console.find("Already reported") != std::string::npos, !entry.reported);
            }
            EXPECT_EQ(service.GetCalls().front(), "loadAchievements");
        });
}

// When the load that precedes the first report fails, the script hears nothing, not even
// ProgressCallbackWrapper(0). The console line is the one sign of it, and the progress itself is
// not sent: the service sees just the load.
TEST(GameCenterAchievementsTest, AFailedCacheFillAnswersNothing)
{
    RunInFreshProcess(
        []
        {
            StartGameCenterRuntime();
            GameCenterService::Get().FailRequest("loadAchievements", GameCenterError{"offline", "GKErrorDomain", 3});
            testing::internal::CaptureStdout();
            GameCenterReportProgress("any", 10.0);
            EXPECT_EQ(SettleGameCenter(), "");
            EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to populate achievement cache\n");
            EXPECT_EQ(GameCenterService::Get().GetCalls(), std::vector<std::string>{"loadAchievements"});
        });
}

// The same steps run under two system versions, each in its own process because the version is
// given when the runtime starts. The service begins without achievements, so "banner" is a first
// report in both.
TEST(GameCenterAchievementsTest, TheBannerFlagGoesWithFirstReportsFrom50)
{
    for (const char* version : {"5.0", "4.3"})
    {
        RunInFreshProcess(
            [version]
            {
                StartGameCenterRuntime(version);
                GameCenterSetShowAchievementBanner(true);
                GameCenterReportProgress("banner", 20.0);
                // The report follows the first load of the achievements, so both have to settle
                // before the service's list is read.
                SettleGameCenter();
                const std::vector<GameCenterAchievement> kept = GameCenterService::Get().GetAchievements();
                ASSERT_EQ(kept.size(), 1u);
                // Converting to std::string compares the characters; comparing the two const char
                // pointers directly would compare addresses.
                EXPECT_EQ(kept[0].showsCompletionBanner, std::string(version) == "5.0");
            });
    }
}

// Checks a reset and a score first with success and then with failure. The outcome arrives as 1 or
// 0 in the callback's argument.
TEST(GameCenterAchievementsTest, ResetsAndScoresQueueTheirOutcome)
{
    RunInFreshProcess(
        []
        {
            StartGameCenterRuntime();
            GameCenterService& service = GameCenterService::Get();
            service.SetAchievements({Achievement("half", 50.0)});
            // Fills the cache first; otherwise the count of 1 after the reset would prove nothing.
            GameCenterLoadAchievements();
            SettleGameCenter();
            GameCenterResetAllAchievements();
            EXPECT_EQ(SettleGameCenter(), "TriggerResetAchievementCallback(1)@main;");
            // The cache is not emptied by a reset.
            EXPECT_EQ(GameCenterGetAchievementCacheCount(), 1);
            // The value is 4294967301, which does not fit in 32 bits. Cut to 32 bits it would
            // become 5, and the comparison with the service's reported score would fail.
            GameCenterReportScore((int64_t(1) << 32) + 5, "best");
            EXPECT_EQ(SettleGameCenter(), "ScoreCallbackWrapper(1)@main;");
            ASSERT_EQ(service.GetReportedScores().size(), 1u);
            EXPECT_EQ(service.GetReportedScores()[0].value, (int64_t(1) << 32) + 5);

            service.FailRequest("resetAchievements", GameCenterError{"offline", "GKErrorDomain", 3});
            service.FailRequest("reportScore", GameCenterError{"offline", "GKErrorDomain", 3});
            // Both requests are made before anything settles, so the expected text also fixes the
            // order of the two replies: the reset first, then the score.
            GameCenterResetAllAchievements();
            GameCenterReportScore(1, "best");
            EXPECT_EQ(SettleGameCenter(), "TriggerResetAchievementCallback(0)@main;ScoreCallbackWrapper(0)@main;");
        });
}
} // namespace
