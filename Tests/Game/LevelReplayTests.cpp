// Every level with a stored solution (Data/Game/Solutions/LevelNN.json) is
// replayed on the game's own data: the level's scene on a fresh store and
// root, the bench's fixed frame time and screen, the scripts' generator seeded
// from a fixed calendar time. The solution finishes the level with the stars
// it claims, without an error, and the finish is stored as the best.
//
// The recorder (LevelSolutionRecorder, disabled: run it by hand) remakes a
// level's solution from its plan: taps, waits and throws, the throws fixed or
// swept around the launcher.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Scripting/RandomBindings.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/HandPacedPlayer.h"
#include "Tests/Game/Support/LevelPlan.h"
#include "Tests/Game/Support/LevelSolution.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
class LevelReplayTest : public testing::TestWithParam<std::string>
{
};

TEST_P(LevelReplayTest, TheSolutionFinishesWithItsStars)
{
    const std::string level = GetParam();
    LevelSolution solution;
    std::string error;
    ASSERT_TRUE(ReadLevelSolution(LevelSolutionsFolder() + "/" + level + ".json", solution, error)) << error;
    ASSERT_EQ(solution.level, level);
    ASSERT_NE(LevelBuildIndex(level), -1) << "not a level of the table";
    GameBenchOptions options;
    options.dataFolder = GameDataFolder();
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            ASSERT_TRUE(StartTableLevel(bench, level)) << "the loaded level is " << GetLoadedLevelName();
            SolutionPlayer player(bench);
            for (const SolutionAction& action : solution.actions)
                ASSERT_TRUE(player.Apply(action, error)) << error;
            ASSERT_TRUE(player.RunUntilFinished(kSolutionFinishFrames)) << "the level did not finish";
            const int stars = bench.GameStatic<int>("LevelStats", "stars");
            const int score = bench.GameStatic<int>("LevelStats", "score");
            EXPECT_EQ(stars, solution.stars);
            EXPECT_EQ(SignedPrefsInt(bench, level + "_stars"), stars);
            EXPECT_GT(score, 0);
            EXPECT_EQ(SignedPrefsInt(bench, level + "_score"), score);
        },
        options);
}

// The seeds of the frame lengths and the hand's choices a solution is
// replayed with at a hand's pace.
const std::uint32_t kHandPacedSeeds[] = {1, 2, 3};

class HandPacedReplayTest : public testing::TestWithParam<std::string>
{
};

// Each solution replayed as a person plays it on a busy phone (frames of 1/45
// to 1/20 s, the drag over several frames before the release), once for each
// seed on a fresh bench: each release and tap comes on the frame nearest to
// its game time in the solution's replay (or later, when its press had to
// wait for the body in flight), and the level finishes with the claimed
// stars.
TEST_P(HandPacedReplayTest, TheSolutionFinishesWithItsStars)
{
    const std::string level = GetParam();
    LevelSolution solution;
    std::string error;
    ASSERT_TRUE(ReadLevelSolution(LevelSolutionsFolder() + "/" + level + ".json", solution, error)) << error;
    GameBenchOptions options;
    options.dataFolder = GameDataFolder();
    for (const std::uint32_t seed : kHandPacedSeeds)
    {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RunInGameBench(
            [&](GameBench& bench)
            {
                bench.FollowTheClock();
                ASSERT_TRUE(StartTableLevel(bench, level)) << "the loaded level is " << GetLoadedLevelName();
                HandPacedPlayer player(bench, seed);
                ASSERT_TRUE(player.Play(solution, error)) << error;
                std::ostringstream moments;
                for (const HandPacedPlayer::Moment& moment : player.Moments())
                {
                    moments << (moment.kind == SolutionAction::kTap ? "tap" : "release") << " at " << moment.played
                            << " s for " << moment.recorded << " s" << (moment.heldBack ? " (held back)" : "") << "\n";
                    // Half the longest frame a finger makes: the nearest frame is never farther.
                    if (!moment.heldBack)
                    {
                        EXPECT_LE(std::fabs(moment.played - moment.recorded),
                                  HandPacedPlayer::kLongestFrame * HandPacedPlayer::kFastScale / 2.0)
                            << moments.str();
                    }
                }
                ASSERT_TRUE(player.RunUntilFinished(kSolutionFinishFrames * GameBench::kFrameSeconds))
                    << "the level did not finish:\n"
                    << moments.str();
                const int stars = bench.GameStatic<int>("LevelStats", "stars");
                EXPECT_EQ(stars, solution.stars) << moments.str();
                EXPECT_EQ(SignedPrefsInt(bench, level + "_stars"), stars);
            },
            options);
    }
}

// The game times the hand-paced replay aims at are those of the solution's
// own replay: frame by frame through a solution with taps and throws, game
// time since the load is what RecordedFrameTimes gives.
TEST(HandPacedPlayerTest, RecordedFrameTimesAreTheReplaysGameTimes)
{
    LevelSolution solution;
    std::string error;
    ASSERT_TRUE(ReadLevelSolution(LevelSolutionsFolder() + "/Level18.json", solution, error)) << error;
    const std::vector<double> times = HandPacedPlayer::RecordedFrameTimes(solution);
    GameBenchOptions options;
    options.dataFolder = GameDataFolder();
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            ASSERT_TRUE(StartTableLevel(bench, solution.level));
            const double start = GetTimeManager().GetCurTime();
            SolutionPlayer player(bench);
            for (const SolutionAction& action : solution.actions)
            {
                while (player.Frame() < action.frame)
                {
                    player.Step(1);
                    ASSERT_NEAR(GetTimeManager().GetCurTime() - start, times[std::size_t(player.Frame())], 1e-4)
                        << "frame " << player.Frame();
                }
                ASSERT_TRUE(player.Apply(action, error)) << error;
            }
            while (std::size_t(player.Frame()) + 1 < times.size())
            {
                player.Step(1);
                ASSERT_NEAR(GetTimeManager().GetCurTime() - start, times[std::size_t(player.Frame())], 1e-4)
                    << "frame " << player.Frame();
            }
        },
        options);
}

// A solution's wait ends with the scenes the level queued in the background
// (its bar, pause menu and results) in place, in the frame after it, however
// slow the loading thread: the results screen is awake before any finish.
TEST(SolutionPlayerTest, AWaitEndsWithTheLevelsBackgroundScenesInPlace)
{
    GameBenchOptions options;
    options.dataFolder = GameDataFolder();
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            ASSERT_TRUE(StartTableLevel(bench, "Level02"));
            ASSERT_TRUE(GetPreloadManager().IsLoadingOrQueued());
            SolutionPlayer player(bench);
            SolutionAction wait;
            wait.kind = SolutionAction::kWait;
            wait.target = "Level Bar";
            std::string error;
            ASSERT_TRUE(player.Apply(wait, error)) << error;
            EXPECT_EQ(player.Frame(), 1);
            EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
            EXPECT_NE(FindActiveObject("Results Router"), nullptr);
        },
        options);
}

// A plan with one step of each kind reads as written; each malformed step is
// refused with its index.
TEST(LevelPlanTest, ReadsEachKindOfStepAndRefusesMalformedOnes)
{
    const std::string path = MakeTemporaryFolder("level-plan") + "/plan.json";
    std::ofstream(path) << R"({"level": "Level16", "steps": [
        {"wait": "Level Bar"},
        {"frame": 90, "throw": "sweep", "drags": [5], "angles": [0, 90], "until": {"gone": "Star 2"}, "within": 40},
        {"after": 10, "tap": "Lock Tap"},
        {"after": 30, "throw": [4, 1], "until": {"shown": "Goal"}},
        {"after": 5},
        {"throw": "sweep"}]})";
    LevelPlan plan;
    std::string error;
    ASSERT_TRUE(ReadLevelPlan(path, plan, error)) << error;
    ASSERT_EQ(plan.steps.size(), 6U);
    const PlanStep& sweep = plan.steps[1];
    EXPECT_EQ(plan.steps[0].kind, PlanStep::kWait);
    EXPECT_EQ(plan.steps[0].target, "Level Bar");
    EXPECT_EQ(sweep.kind, PlanStep::kSweep);
    EXPECT_EQ(sweep.frame, 90);
    EXPECT_EQ(sweep.drags, std::vector<float>{5.0F});
    EXPECT_EQ(sweep.toDegrees, 90.0F);
    EXPECT_EQ(sweep.untilGone, "Star 2");
    EXPECT_EQ(sweep.within, 40);
    EXPECT_EQ(plan.steps[2].kind, PlanStep::kTap);
    EXPECT_EQ(plan.steps[2].after, 10);
    EXPECT_EQ(plan.steps[3].kind, PlanStep::kThrow);
    EXPECT_EQ(plan.steps[3].drag, Vector3f(4.0F, 1.0F, 0.0F));
    EXPECT_EQ(plan.steps[3].untilShown, "Goal");
    EXPECT_EQ(plan.steps[4].kind, PlanStep::kIdle);
    EXPECT_EQ(plan.steps[5].frame, -1);
    EXPECT_EQ(plan.steps[5].drags.size(), 3U);

    const char* malformed[] = {
        R"({"throw": "sweep"}, {"after": 5})",
        R"({"throw": "sweep", "angles": [90, 0]})",
        R"({"throw": "sweep", "drags": [0]})",
        R"({"throw": [1, 2, 3]})",
        R"({"tap": ""})",
        R"({"after": -1})",
        R"({"after": 5, "until": {"near": "Goal"}})",
    };
    for (const char* steps : malformed)
    {
        std::ofstream(path) << R"({"level": "Level16", "steps": [{"wait": "Level Bar"}, )" << steps << "]}";
        EXPECT_FALSE(ReadLevelPlan(path, plan, error)) << steps;
        EXPECT_NE(error.find("step 1"), std::string::npos) << error;
    }
}

// A stored plan reads, names the level of its file and sits beside that
// level's solution: the recorder can remake every solution that has a plan.
TEST(LevelPlanTest, EveryStoredPlanReadsForALevelWithASolution)
{
    std::error_code missing;
    if (!std::filesystem::is_directory(LevelPlansFolder(), missing))
        return;
    for (const auto& entry : std::filesystem::directory_iterator(LevelPlansFolder()))
    {
        const std::string level = entry.path().stem().string();
        SCOPED_TRACE(level);
        LevelPlan plan;
        std::string error;
        ASSERT_TRUE(ReadLevelPlan(entry.path().string(), plan, error)) << error;
        EXPECT_EQ(plan.level, level);
        EXPECT_NE(LevelBuildIndex(level), -1);
        EXPECT_TRUE(std::filesystem::exists(LevelSolutionsFolder() + "/" + level + ".json"));
    }
}

INSTANTIATE_TEST_SUITE_P(Solutions, LevelReplayTest, testing::ValuesIn(SolvedLevels()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LevelReplayTest);
INSTANTIATE_TEST_SUITE_P(Solutions, HandPacedReplayTest, testing::ValuesIn(SolvedLevels()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(HandPacedReplayTest);

// Plays the plan through its step lastStep on a freshly started level, the
// sweeps thrown with their drags; true when the steps play and, if lastStep
// is the plan's last, the level finishes with three stars. failedStep is the
// step that failed (lastStep when the finish failed).
bool TryPlan(GameBench& bench, const LevelPlan& plan, std::size_t lastStep, const std::vector<Vector3f>& drags,
             std::vector<SolutionAction>& played, std::string& error, std::size_t& failedStep)
{
    failedStep = 0;
    if (!StartTableLevel(bench, plan.level))
    {
        error = "the level does not load";
        return false;
    }
    SolutionPlayer player(bench);
    if (!PlayPlan(player, plan, lastStep, drags, error, &failedStep))
        return false;
    if (lastStep + 1 < plan.steps.size())
        return true;
    if (!player.RunUntilFinished(kSolutionFinishFrames))
    {
        error = "the level does not finish";
        return false;
    }
    const int stars = bench.GameStatic<int>("LevelStats", "stars");
    if (stars != 3)
    {
        error = "the level finishes with " + std::to_string(stars) + " stars";
        return false;
    }
    played = player.Played();
    return true;
}
} // namespace

// Remakes the solution of the level ORVEX_REMAKE_LEVEL names (LevelNN) from
// its plan (Data/Game/Solutions/Plans/LevelNN.json; without one, a single
// throw swept at frame 90). Swept throws are chosen in order: each keeps the
// first throw after which its condition holds (the last: the level finishes
// with three stars), the steps before it played as chosen. The whole played
// sequence is written to Data/Game/Solutions/LevelNN.json.
TEST(LevelSolutionRecorder, DISABLED_RemakeSolution)
{
    const char* name = std::getenv("ORVEX_REMAKE_LEVEL");
    ASSERT_NE(name, nullptr) << "set ORVEX_REMAKE_LEVEL=LevelNN";
    const std::string level = name;
    ASSERT_NE(LevelBuildIndex(level), -1);
    LevelPlan plan = SingleThrowPlan(level);
    const std::string planPath = LevelPlansFolder() + "/" + level + ".json";
    std::string error;
    if (std::filesystem::exists(planPath))
    {
        ASSERT_TRUE(ReadLevelPlan(planPath, plan, error)) << error;
        ASSERT_EQ(plan.level, level);
    }
    GameBenchOptions options;
    options.dataFolder = GameDataFolder();
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            std::vector<Vector3f> drags(plan.steps.size());
            std::vector<SolutionAction> played;
            const std::size_t lastStep = plan.steps.size() - 1;
            for (std::size_t index = 0; index < plan.steps.size(); ++index)
            {
                const PlanStep& step = plan.steps[index];
                if (step.kind != PlanStep::kSweep)
                    continue;
                bool kept = false;
                for (float drag : step.drags)
                {
                    for (float degrees = step.fromDegrees; degrees < step.toDegrees && !kept; degrees += 0.5F)
                    {
                        const float angle = degrees * 3.14159265F / 180.0F;
                        drags[index] = Vector3f(std::cos(angle), std::sin(angle), 0.0F) * drag;
                        std::size_t failedStep = 0;
                        kept = TryPlan(bench, plan, index, drags, played, error, failedStep);
                        // A step before the swept one fails whatever this throw is.
                        ASSERT_TRUE(kept || failedStep >= index)
                            << "step " << failedStep << ": " << error << " (trying drag " << drag << " angle "
                            << degrees << " for step " << index << ")";
                        if (kept)
                            std::cout << level << " step " << index << ": drag " << drag << " angle " << degrees
                                      << "\n";
                    }
                    if (kept)
                        break;
                }
                ASSERT_TRUE(kept) << "no throw of step " << index << " of " << level
                                  << (index == lastStep ? " finishes with three stars" : " meets its condition")
                                  << "; the last: " << error;
            }
            if (plan.steps[lastStep].kind != PlanStep::kSweep)
            {
                std::size_t failedStep = 0;
                ASSERT_TRUE(TryPlan(bench, plan, lastStep, drags, played, error, failedStep))
                    << "the plan does not finish " << level << " with three stars: " << error;
            }
            WriteLevelSolution(LevelSolutionsFolder() + "/" + level + ".json", {level, 3, played});
        },
        options);
}

// Writes, for tools/window-playthrough.py, the timeline of every stored
// solution to the file ORVEX_TIMELINE_OUT names: each level's actions as its
// replay on the bench plays them, with the game time of the frame that shows
// each one (a lift: the release), the screen point (pixels of the 480 × 320
// screen from the bottom left) of each press, move and tap at that moment
// (and the world point of each press and move),
// for each press the game time since which the launcher had been idle (no
// body in flight before it), and the game time of the finish.
TEST(LevelSolutionTimeline, DISABLED_Write)
{
    const char* out = std::getenv("ORVEX_TIMELINE_OUT");
    ASSERT_NE(out, nullptr) << "set ORVEX_TIMELINE_OUT=<file>";
    nlohmann::json levels = nlohmann::json::array();
    for (const std::string& level : SolvedLevels())
    {
        SCOPED_TRACE(level);
        LevelSolution solution;
        std::string error;
        ASSERT_TRUE(ReadLevelSolution(LevelSolutionsFolder() + "/" + level + ".json", solution, error)) << error;
        const std::vector<double> times = HandPacedPlayer::RecordedFrameTimes(solution);
        nlohmann::json entry = {{"level", level}, {"stars", solution.stars}, {"actions", nlohmann::json::array()}};
        GameBenchOptions options;
        options.dataFolder = GameDataFolder();
        const std::string part = std::string(out) + "." + level;
        RunInGameBench(
            [&](GameBench& bench)
            {
                bench.FollowTheClock();
                ASSERT_TRUE(StartTableLevel(bench, level));
                const double start = GetTimeManager().GetCurTime();
                SolutionPlayer player(bench);
                double idleSince = 0.0;
                const auto step = [&]
                {
                    player.Step(1);
                    if (!bench.Value<bool>("LevelDesignBench", "LauncherIdle"))
                        idleSince = -1.0;
                    else if (idleSince < 0.0)
                        idleSince = GetTimeManager().GetCurTime() - start;
                };
                for (const SolutionAction& action : solution.actions)
                {
                    while (player.Frame() < action.frame)
                        step();
                    nlohmann::json written = {{"frame", action.frame},
                                              {"time", times.at(std::size_t(action.frame) + 1)}};
                    Vector2f screen;
                    switch (action.kind)
                    {
                    case SolutionAction::kPress:
                        screen = TouchFingers::ScreenPointOf(action.point);
                        written["press"] = {screen.x, screen.y};
                        written["world"] = {action.point.x, action.point.y};
                        written["idleSince"] = idleSince;
                        break;
                    case SolutionAction::kMove:
                        screen = TouchFingers::ScreenPointOf(action.point);
                        written["move"] = {screen.x, screen.y};
                        written["world"] = {action.point.x, action.point.y};
                        break;
                    case SolutionAction::kLift:
                        written["lift"] = true;
                        break;
                    case SolutionAction::kTap:
                        ASSERT_TRUE(ScreenPointOfObject(action.target, screen)) << action.target;
                        written["tap"] = action.target;
                        written["screen"] = {screen.x, screen.y};
                        break;
                    case SolutionAction::kWait:
                        written["wait"] = action.target;
                        break;
                    }
                    ASSERT_TRUE(player.Apply(action, error)) << error;
                    entry["actions"].push_back(written);
                }
                ASSERT_TRUE(player.RunUntilFinished(kSolutionFinishFrames));
                entry["finish"] = GetTimeManager().GetCurTime() - start;
                std::ofstream(part) << entry.dump();
            },
            options);
        std::ifstream in(part);
        levels.push_back(nlohmann::json::parse(in));
        std::filesystem::remove(part);
    }
    std::ofstream(out) << levels.dump(1) << "\n";
}
