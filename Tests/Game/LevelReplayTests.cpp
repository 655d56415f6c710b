// Every level with a stored solution (Data/Game/Solutions/LevelNN.json) is
// replayed on the game's own data: the level's scene on a fresh store and
// root, the bench's fixed frame time and screen, the scripts' generator seeded
// from a fixed calendar time. The solution finishes the level with the stars
// it claims, without an error, and the finish is stored as the best.
//
// The recorder (LevelSolutionRecorder, disabled: run it by hand) remakes a
// level's solution from a sweep of throws from its launcher.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Scripting/RandomBindings.h"
#include "Tests/Game/Support/GameBenchProcess.h"
#include "Tests/Game/Support/LevelSolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace
{
// Build index of Level01; LevelNN is NN − 1 after it.
const int kFirstLevelIndex = 7;
// Frames a finish may take after the last action.
const int kFinishFrames = 600;

// The build index of "LevelNN"; -1 for another name.
int LevelIndex(const std::string& level)
{
    if (level.size() != 7 || level.compare(0, 5, "Level") != 0 || !std::isdigit(level[5]) || !std::isdigit(level[6]))
        return -1;
    return kFirstLevelIndex + std::stoi(level.substr(5)) - 1;
}

std::vector<std::string> SolvedLevels()
{
    std::vector<std::string> levels;
    std::error_code missing;
    if (!std::filesystem::is_directory(LevelSolutionsFolder(), missing))
        return levels;
    for (const auto& entry : std::filesystem::directory_iterator(LevelSolutionsFolder()))
    {
        if (entry.path().extension() == ".json")
            levels.push_back(entry.path().stem().string());
    }
    std::sort(levels.begin(), levels.end());
    return levels;
}

// Loads the level on a started bench, its generator seeded; false when the
// level does not load.
bool StartLevel(GameBench& bench, const std::string& level)
{
    SeedScriptRand(&FixedCalendarClock);
    return bench.LoadLevel(LevelIndex(level)) && GetLoadedLevelName() == level;
}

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
    ASSERT_NE(LevelIndex(level), -1) << "not a level of the table";
    GameBenchOptions options;
    options.dataFolder = GameDataFolder();
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            ASSERT_TRUE(StartLevel(bench, level)) << "the loaded level is " << GetLoadedLevelName();
            SolutionPlayer player(bench);
            for (const SolutionAction& action : solution.actions)
                ASSERT_TRUE(player.Apply(action, error)) << error;
            ASSERT_TRUE(player.RunUntilFinished(kFinishFrames)) << "the level did not finish";
            const int stars = bench.GameStatic<int>("LevelStats", "stars");
            const int score = bench.GameStatic<int>("LevelStats", "score");
            EXPECT_EQ(stars, solution.stars);
            EXPECT_EQ(SignedPrefsInt(bench, level + "_stars"), stars);
            EXPECT_GT(score, 0);
            EXPECT_EQ(SignedPrefsInt(bench, level + "_score"), score);
        },
        options);
}

INSTANTIATE_TEST_SUITE_P(Solutions, LevelReplayTest, testing::ValuesIn(SolvedLevels()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LevelReplayTest);

// One throw from the launcher: pressed at the level's frame 90, dragged to the
// point, released; the actions played and the finish's stars (0 without one).
int TryThrow(GameBench& bench, const std::string& level, const Vector3f& towards, std::vector<SolutionAction>& played)
{
    if (!StartLevel(bench, level))
        return 0;
    Orvex::GameObject* launcher = FindActiveObject("Launcher");
    if (launcher == nullptr)
        return 0;
    const Vector3f from = launcher->QueryTransform()->GetPosition();
    SolutionPlayer player(bench);
    std::string error;
    const SolutionAction actions[] = {{0, SolutionAction::kWait, {}, "Level Bar"},
                                      {90, SolutionAction::kPress, from, ""},
                                      {91, SolutionAction::kMove, towards, ""},
                                      {92, SolutionAction::kLift, {}, ""}};
    for (const SolutionAction& action : actions)
    {
        if (!player.Apply(action, error))
            return 0;
    }
    if (!player.RunUntilFinished(kFinishFrames))
        return 0;
    played = player.Played();
    return bench.GameStatic<int>("LevelStats", "stars");
}
} // namespace

// Remakes the solution of the level ORVEX_REMAKE_LEVEL names (LevelNN):
// throws from its launcher all around at three drag lengths, the first that
// finishes with three stars is written to Data/Game/Solutions/LevelNN.json.
TEST(LevelSolutionRecorder, DISABLED_RemakeSolution)
{
    const char* name = std::getenv("ORVEX_REMAKE_LEVEL");
    ASSERT_NE(name, nullptr) << "set ORVEX_REMAKE_LEVEL=LevelNN";
    const std::string level = name;
    ASSERT_NE(LevelIndex(level), -1);
    GameBenchOptions options;
    options.dataFolder = GameDataFolder();
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            ASSERT_TRUE(StartLevel(bench, level));
            const Vector3f from = FindActiveObject("Launcher")->QueryTransform()->GetPosition();
            for (float drag : {10.0F, 5.0F, 3.0F})
            {
                for (int tenth = 0; tenth < 3600; tenth += 5)
                {
                    const float angle = float(tenth) * 3.14159265F / 1800.0F;
                    const Vector3f towards = from + Vector3f(std::cos(angle), std::sin(angle), 0.0F) * drag;
                    std::vector<SolutionAction> played;
                    const int stars = TryThrow(bench, level, towards, played);
                    if (stars > 0)
                        std::cout << level << " drag " << drag << " angle " << tenth / 10.0F << ": " << stars << "\n";
                    if (stars == 3)
                    {
                        WriteLevelSolution(LevelSolutionsFolder() + "/" + level + ".json", {level, stars, played});
                        return;
                    }
                }
            }
            FAIL() << "no throw finishes " << level << " with three stars";
        },
        options);
}
