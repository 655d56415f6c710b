// The results screen: hidden from the level's start without starting its
// presentation; after a finish the presentation's steps frame by frame
// (reveal, previous best, stars, bonus and score counted up, status, total,
// buttons); the status line by leaderboard rank and new best; skipping by
// holding the fire button, also at time scale 0.
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/GameCenterSteps.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The screen's state after each of frames frames, written as "<frame>:
// <state>" lines whenever it changed.
std::string ResultsTimeline(GameBench& bench, int frames)
{
    std::string timeline;
    std::string last;
    for (int frame = 1; frame <= frames; ++frame)
    {
        bench.StepFrames(1);
        std::string state = bench.Text("ResultsScreenScenes", "State");
        if (state != last)
            timeline += std::to_string(frame) + ": " + state + "\n";
        last = state;
    }
    return timeline;
}

void SetResult(GameBench& bench, int stars, int previousBest, int bonus, int score, int total)
{
    bench.Call("ResultsScreenScenes", "SetResult", {&stars, &previousBest, &bonus, &score, &total});
}

TEST(ResultsScreenTest, TheScreenStaysHiddenFromTheLevelsStart)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            int stars = 3;
            bench.Call("ResultsScreenScenes", "Make", {&stars});
            EXPECT_EQ(ResultsTimeline(bench, 45), "1: hidden\n");
            EXPECT_EQ(bench.Text("ResultsScreenScenes", "Bar"), "bar shown");
        });
}

TEST(ResultsScreenTest, AFinishPlaysThePresentationStepByStep)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            int stars = 3;
            bench.Call("ResultsScreenScenes", "Make", {&stars});
            bench.StepFrames(1);
            SetResult(bench, 0, 1500, 0, 0, 1000);
            // A finish of 2 stars in the bench scene (outside the table: no
            // bonus): 60000 points.
            int finished = 2;
            bench.Call("ResultsScreenScenes", "RecordFinish", {&finished});
            EXPECT_EQ(bench.Text("ResultsScreenScenes", "Bar"), "bar hidden");
            // 1 s, then 0.1 s (3 frames) per step and per star; the bonus of
            // 0 shows the zero text at once and the score has nothing left to
            // count; the total is the first table level's best (the bench
            // scene is outside the table).
            EXPECT_EQ(ResultsTimeline(bench, 60),
                      "1: panel- title- prev-1500 stars0/0 bonus-0 score-0 status-'-'0 total-- buttons- count- delay0.1\n"
                      "31: panel+ title- prev-1500 stars0/0 bonus-0 score-0 status-'-'0 total-- buttons- count- delay0.1\n"
                      "34: panel+ title+ prev+1500 stars1/1 bonus-0 score+30000 status-'-'0 total-- buttons- count- "
                      "delay0.1\n"
                      "37: panel+ title+ prev+1500 stars2/2 bonus-0 score+60000 status-'-'0 total-- buttons- count- "
                      "delay0.1\n"
                      "43: panel+ title+ prev+1500 stars2/2 bonus+0 score+60000 status-'-'0 total-- buttons- count- "
                      "delay0.1\n"
                      "52: panel+ title+ prev+1500 stars2/2 bonus+0 score+60000 status+'New best!'1 total+1000 "
                      "buttons+ count- delay0.1\n");
        });
}

TEST(ResultsScreenTest, CountersReachTheBonusAndTheScoreWithTheCountSound)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            int stars = 3;
            bench.Call("ResultsScreenScenes", "Make", {&stars});
            bench.StepFrames(1);
            SetResult(bench, 3, 0, 2500, 92500, 92500);
            bench.Call("ResultsScreenScenes", "Appear");
            // 1000 points a frame; the count sound plays while a counter
            // runs and stops in the frame after it reached its target.
            EXPECT_EQ(ResultsTimeline(bench, 60),
                      "1: panel- title- prev-0 stars0/0 bonus-0 score-0 status-'-'0 total-- buttons- count- delay0.1\n"
                      "31: panel+ title- prev-0 stars0/0 bonus-0 score-0 status-'-'0 total-- buttons- count- delay0.1\n"
                      "34: panel+ title+ prev+0 stars1/1 bonus-0 score+30000 status-'-'0 total-- buttons- count- delay0.1\n"
                      "37: panel+ title+ prev+0 stars2/2 bonus-0 score+60000 status-'-'0 total-- buttons- count- delay0.1\n"
                      "40: panel+ title+ prev+0 stars3/3 bonus-0 score+90000 status-'-'0 total-- buttons- count- delay0.1\n"
                      "46: panel+ title+ prev+0 stars3/3 bonus+1000 score+90000 status-'-'0 total-- buttons- count+ "
                      "delay0.1\n"
                      "47: panel+ title+ prev+0 stars3/3 bonus+2000 score+90000 status-'-'0 total-- buttons- count+ "
                      "delay0.1\n"
                      "48: panel+ title+ prev+0 stars3/3 bonus+2500 score+90000 status-'-'0 total-- buttons- count+ "
                      "delay0.1\n"
                      "49: panel+ title+ prev+0 stars3/3 bonus+2500 score+90000 status-'-'0 total-- buttons- count- "
                      "delay0.1\n"
                      "52: panel+ title+ prev+0 stars3/3 bonus+2500 score+91000 status-'-'0 total-- buttons- count+ "
                      "delay0.1\n"
                      "53: panel+ title+ prev+0 stars3/3 bonus+2500 score+92000 status-'-'0 total-- buttons- count+ "
                      "delay0.1\n"
                      "54: panel+ title+ prev+0 stars3/3 bonus+2500 score+92500 status-'-'0 total-- buttons- count+ "
                      "delay0.1\n"
                      "55: panel+ title+ prev+0 stars3/3 bonus+2500 score+92500 status-'-'0 total-- buttons- count- "
                      "delay0.1\n"
                      "58: panel+ title+ prev+0 stars3/3 bonus+2500 score+92500 status+'New best!'1 total+92500 "
                      "buttons+ count- delay0.1\n");
        });
}

TEST(ResultsScreenTest, NoStarsAndMissingStarObjectsAwardNothingAndWaitNothing)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // A routine that ends without waiting gives the screen back in
            // the next frame.
            int stars = 3;
            bench.Call("ResultsScreenScenes", "Make", {&stars});
            bench.StepFrames(1);
            SetResult(bench, 0, 0, 0, 0, 0);
            bench.Call("ResultsScreenScenes", "Appear");
            EXPECT_EQ(ResultsTimeline(bench, 50),
                      "1: panel- title- prev-0 stars0/0 bonus-0 score-0 status-'-'0 total-- buttons- count- delay0.1\n"
                      "31: panel+ title- prev-0 stars0/0 bonus-0 score-0 status-'-'0 total-- buttons- count- delay0.1\n"
                      "34: panel+ title+ prev+0 stars0/0 bonus-0 score+0 status-'-'0 total-- buttons- count- delay0.1\n"
                      "38: panel+ title+ prev+0 stars0/0 bonus+0 score+0 status-'-'0 total-- buttons- count- delay0.1\n"
                      "46: panel+ title+ prev+0 stars0/0 bonus+0 score+0 status-'-'0 total+0 buttons+ count- "
                      "delay0.1\n");
        });
    RunInGameBench(
        [](GameBench& bench)
        {
            // One star object of three: the second and third stars are
            // skipped without a wait.
            int starObjects = 1;
            bench.Call("ResultsScreenScenes", "Make", {&starObjects});
            bench.StepFrames(1);
            SetResult(bench, 3, 0, 0, 90000, 90000);
            bench.Call("ResultsScreenScenes", "Appear");
            std::string timeline = ResultsTimeline(bench, 50);
            EXPECT_NE(timeline.find("34: panel+ title+ prev+0 stars1/1 bonus-0 score+30000"), std::string::npos)
                << timeline;
            EXPECT_NE(timeline.find("40: panel+ title+ prev+0 stars1/1 bonus+0 score+30000"), std::string::npos)
                << timeline;
        });
}

TEST(ResultsScreenTest, TheStatusLineShowsTheRankOrANewBest)
{
    struct StatusCase
    {
        const char* name;
        int previousBest;
        int score;
        int total;
        const char* status;
    };
    // The board: 500000, 400000 and 250000 at ranks 1 to 3, of 150.
    const StatusCase cases[] = {
        {"ranked new best", 0, 60000, 450000, "status+'New best! Rank 2'1"},
        {"ranked", 90000, 60000, 260000, "status+'Rank 3'1"},
        {"new best only", 0, 60000, 100000, "status+'New best!'1"},
        {"neither", 90000, 60000, 100000, "status-'-'0"},
        {"equal to the previous best", 60000, 60000, 100000, "status-'-'0"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            GameCenterService& service = GameCenterService::Get();
            const std::string board = bench.Text("SocialChecks", "LeaderboardId");
            GameCenterLeaderboardData data;
            data.scores = {BoardScore(board, 500000, 1), BoardScore(board, 400000, 2), BoardScore(board, 250000, 3)};
            data.maxRange = 150;
            data.title = bench.Text("SocialChecks", "ExpectedTitle");
            service.SetLeaderboard(board, data);
            EXPECT_TRUE(bench.Value<bool>("SocialChecks", "HasInstance"));
            bench.StepFrames(1);
            SettleGameCenter(bench);
            ASSERT_TRUE(bench.Value<bool>("SocialChecks", "HasBoard"));
            for (const StatusCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
                int stars = 3;
                bench.Call("ResultsScreenScenes", "Make", {&stars});
                bench.StepFrames(1);
                SetResult(bench, 0, row.previousBest, 0, row.score, row.total);
                bench.Call("ResultsScreenScenes", "Appear");
                bench.Call("ResultsScreenScenes", "ShowStatus");
                const std::string state = bench.Text("ResultsScreenScenes", "State");
                EXPECT_NE(state.find(row.status), std::string::npos) << state;
            }
        });
}

TEST(ResultsScreenTest, HoldingFireSkipsTheWaitsAlsoAtTimeScaleZero)
{
    for (bool stopped : {false, true})
    {
        SCOPED_TRACE(stopped ? "time scale 0" : "time scale 1");
        RunInGameBench(
            [&](GameBench& bench)
            {
                int stars = 3;
                bench.Call("ResultsScreenScenes", "Make", {&stars});
                bench.StepFrames(1);
                SetResult(bench, 3, 0, 2500, 92500, 92500);
                bench.Call("ResultsScreenScenes", "Appear");
                // Past the first delay and into the first star's wait.
                bench.StepFrames(34);
                bench.Fingers().Press(0, Vector2f(240.0F, 160.0F));
                // The wait under way ends in game time; every later one is 0.
                bench.StepFrames(4);
                if (stopped)
                {
                    float scale = 0.0F;
                    bench.Call("ResultsScreenScenes", "SetTimeScale", {&scale});
                }
                std::string timeline = ResultsTimeline(bench, 12);
                EXPECT_NE(timeline.find("status+'New best!'1 total+92500 buttons+ count- delay0"),
                          std::string::npos)
                    << timeline;
                // Each counter ends within one frame: no partial count shows.
                EXPECT_EQ(timeline.find("bonus+1000"), std::string::npos) << timeline;
                EXPECT_EQ(timeline.find("score+91000"), std::string::npos) << timeline;
            });
    }
}
} // namespace
