// LevelStats and ScoreBook in the bench, as a table of finishes at chosen
// level times on the bench's levels (par 180, par 240, a level without par and
// a scene outside the level table): the time bonus and score, the stored bests
// (only raised, stars and score each on its own), the continue index (also
// lowered), the completed event after the index is stored, the total of the
// bests, and the total submitted to the game's leaderboard only when it would
// rank there (the stand-in game service holds a full board).
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/GameCenterSteps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Bench levels (build indexes) and their place in the game's level table.
const int kBenchLevel = 0; // outside the table
const int kLevel01 = 1;    // table index 0, no par time
const int kLevel07 = 2;    // table index 6, par 240 s
const int kLevel02 = 3;    // table index 1, par 180 s
// A finish one frame after the level loaded.
const float kOneFrame = -1.0F;

const char kContinueKey[] = "ContinueLevel";

struct FinishCase
{
    const char* name;
    int level;
    const char* scene;
    int stars;
    float seconds;
    // LevelStats after the finish.
    const char* stats;
    // The scene's stored "<stars>/<score>".
    const char* bests;
    int total;
    // The total submitted, or 0 when it would not rank.
    int64_t submitted;
};

TEST(LevelStatsTest, FinishesScoreStoreTheBestsUnlockTheNextLevelAndSubmitTheTotalWhenItWouldRank)
{
    // A full board whose loaded entries end at 250000: a total below them
    // does not rank.
    const FinishCase cases[] = {
        {"under par, continue lowered from 20", kLevel02, "Level02", 3, 100.5F,
         "stars=3 points=90000 bonus=79500 score=169500 next=2 newBest=true finished=true", "3/169500", 169500, 0},
        {"another level", kLevel07, "Level07", 2, 180.0F,
         "stars=2 points=60000 bonus=60000 score=120000 next=7 newBest=true finished=true", "2/120000", 289500, 289500},
        {"at par: more stars, a lower score", kLevel07, "Level07", 3, 240.0F,
         "stars=3 points=90000 bonus=0 score=90000 next=7 newBest=false finished=true", "3/120000", 289500, 289500},
        {"over par without stars", kLevel07, "Level07", 0, 300.0F,
         "stars=0 points=0 bonus=0 score=0 next=7 newBest=false finished=false", "3/120000", 289500, 289500},
        {"a better score with fewer stars", kLevel02, "Level02", 1, 10.0F,
         "stars=1 points=30000 bonus=170000 score=200000 next=2 newBest=true finished=true", "3/200000", 320000,
         320000},
        // (180 - 1/30) × 1000 = 179966.67, rounded up.
        {"one frame in", kLevel02, "Level02", 2, kOneFrame,
         "stars=2 points=60000 bonus=179967 score=239967 next=2 newBest=true finished=true", "3/239967", 359967,
         359967},
        {"a level without par time", kLevel01, "Level01", 2, 5.0F,
         "stars=2 points=60000 bonus=0 score=60000 next=1 newBest=true finished=true", "2/60000", 419967, 419967},
        // Scored and stored under its name, outside the total.
        {"a scene outside the table", kBenchLevel, "Bench", 3, 5.0F,
         "stars=3 points=90000 bonus=0 score=90000 next=1 newBest=true finished=true", "3/90000", 419967, 419967},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            // Level times far past the longest frame step come in one frame.
            GetTimeManager().SetMaximumDeltaTime(1000.0F);
            GameCenterService& service = GameCenterService::Get();
            const std::string board = bench.Text("SocialChecks", "LeaderboardId");
            GameCenterLeaderboardData full;
            full.scores = {BoardScore(board, 500000, 1), BoardScore(board, 400000, 2), BoardScore(board, 250000, 3)};
            full.maxRange = 150;
            full.title = bench.Text("SocialChecks", "ExpectedTitle");
            service.SetLeaderboard(board, full);
            bench.Call("LevelStatsChecks", "Watch");
            EXPECT_FALSE(bench.Value<bool>("LevelStatsChecks", "SignedIn"));
            SettleGameCenter(bench);
            ASSERT_TRUE(bench.Value<bool>("LevelStatsChecks", "SignedIn"));
            PlayerPrefsSetInt(kContinueKey, 20);

            for (const FinishCase& finish : cases)
            {
                SCOPED_TRACE(finish.name);
                ASSERT_TRUE(bench.LoadLevel(finish.level));
                bench.Call("LevelStatsChecks", "StartLevel");
                if (finish.seconds != kOneFrame)
                    bench.Clock().Advance(finish.seconds - GameBench::kFrameSeconds);
                bench.StepFrames(1);
                const float seconds = finish.seconds != kOneFrame ? finish.seconds : float(GameBench::kFrameSeconds);
                EXPECT_FLOAT_EQ(bench.Value<float>("LevelStatsChecks", "LevelTime"), seconds);

                const size_t reportedBefore = service.GetReportedScores().size();
                bench.TakeJournal();
                int stars = finish.stars;
                int launches = 4;
                EXPECT_EQ(bench.Text("LevelStatsChecks", "Finish", {&stars, &launches}), finish.stats);
                // Raised once, with the next index already stored.
                const int next = PlayerPrefsGetInt(kContinueKey, -1);
                EXPECT_EQ(bench.TakeJournal(), "completed@" + std::to_string(next));
                EXPECT_EQ(bench.Text("LevelStatsChecks", "Bests", {GameBench::String(finish.scene)}), finish.bests);
                EXPECT_EQ(bench.Value<int>("LevelStatsChecks", "TotalScore"), finish.total);

                SettleGameCenter(bench);
                const auto reported = service.GetReportedScores();
                ASSERT_EQ(reported.size(), reportedBefore + (finish.submitted != 0 ? 1 : 0));
                if (finish.submitted != 0)
                {
                    EXPECT_EQ(reported.back().category, board);
                    EXPECT_EQ(reported.back().value, finish.submitted);
                }
            }

            // The stored bests are signed preferences under the scene name and
            // the suffixes; the level table's lookups read them.
            for (const char* key : {"Level02_stars", "Level02_score", "Bench_stars", "Bench_score"})
                EXPECT_TRUE(PlayerPrefsHasKey(key)) << key;
            struct TableCase
            {
                int index;
                bool completed;
                int best;
            };
            for (const TableCase& entry : {TableCase{0, true, 60000}, TableCase{1, true, 239967},
                                           TableCase{2, false, 0}, TableCase{6, true, 120000}})
            {
                int index = entry.index;
                EXPECT_EQ(bench.Value<bool>("LevelStatsChecks", "IsLevelCompleted", {&index}), entry.completed)
                    << index;
                EXPECT_EQ(bench.Value<int>("LevelStatsChecks", "LevelBestScore", {&index}), entry.best) << index;
            }
            int pastTheTable = 26;
            EXPECT_EQ(bench.Value<int>("LevelStatsChecks", "LevelBestScore", {&pastTheTable}), 0);
            for (const auto& [score, rank] : {std::pair<int, int>{260000, 3}, {450000, 2}, {240000, 0}})
            {
                int argument = score;
                EXPECT_EQ(bench.Value<int>("LevelStatsChecks", "RankOf", {&argument}), rank) << score;
            }
        });
}
// Forged best scores (valid digests) of the bench's two table levels: the
// total holds at the int limits instead of wrapping.
TEST(LevelStatsTest, TheTotalOfForgedBestScoresHoldsAtTheIntLimits)
{
    const int32_t kMax = std::numeric_limits<int32_t>::max();
    const int32_t kMin = std::numeric_limits<int32_t>::min();
    struct ForgedCase
    {
        int32_t level01;
        int32_t level02;
        int32_t total;
    };
    const ForgedCase cases[] = {
        {kMax, kMax, kMax}, {kMax, 1, kMax}, {kMin, kMin, kMin}, {kMax, kMin, -1}, {kMax - 1, 1, kMax},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const ForgedCase& forged : cases)
            {
                int level01 = forged.level01;
                int level02 = forged.level02;
                bench.Call("LevelStatsChecks", "ForgeBestScore", {GameBench::String("Level01"), &level01});
                bench.Call("LevelStatsChecks", "ForgeBestScore", {GameBench::String("Level02"), &level02});
                EXPECT_EQ(bench.Value<int>("LevelStatsChecks", "TotalScore"), forged.total)
                    << forged.level01 << " + " << forged.level02;
            }
        });
}
} // namespace
