// The level-state switches: objects shown by a level's record, by whether a
// streamed level can be loaded, by the loaded level's table entry and by the
// stars of the last finish; the finish message written into labels in a
// table scene only; the streaming progress bar, its marker, ready state and
// continue.
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace
{
struct LevelSwitchCase
{
    const char* kind;
    const char* argument;
    int completedIndex; // table index with a record, -1 for none
    int stars;
    const char* state;
};

void RunSwitchCases(GameBench& bench, const LevelSwitchCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const LevelSwitchCase& row = cases[i];
        SCOPED_TRACE(std::string(row.kind) + " " + row.argument);
        int index = row.completedIndex < 0 ? 0 : row.completedIndex;
        uint8_t completed = row.completedIndex < 0 ? 0 : 1;
        bench.Call("LevelSwitchScenes", "SetCompleted", {&index, &completed});
        int stars = row.stars;
        bench.Call("LevelSwitchScenes", "SetStars", {&stars});
        bench.Call("LevelSwitchScenes", "Make", {GameBench::String(row.kind), GameBench::String(row.argument)});
        bench.StepFrames(1);
        EXPECT_EQ(bench.Text("LevelSwitchScenes", "State"), row.state);
    }
}

TEST(LevelSwitchTest, SwitchesShowObjectsByLevelState)
{
    // Gate, info and range give "<switch object> <child>"; the gate's and
    // the info switch's child starts hidden, the range switch's shown.
    const LevelSwitchCase benchScene[] = {
        {"Completed", "1", 1, 0, "done on todo off"},
        {"Completed", "1", -1, 0, "done off todo on"},
        {"Completed", "1", 2, 0, "done off todo on"},
        {"Gate", "Level01", -1, 0, "on on"},
        {"Gate", "Nowhere", -1, 0, "on off"},
        {"Info", "", -1, 0, "off off"},
        {"Range", "0 10", -1, 2, "on on"},
        {"Range", "2 2", -1, 2, "on on"},
        {"Range", "3 10", -1, 2, "off on"},
        {"Range", "0 1", -1, 2, "off on"},
        {"Range", "1 3", -1, 0, "off on"},
    };
    // The info switch in a scene of the table: every entry's flag is false.
    const LevelSwitchCase tableScene[] = {{"Info", "", -1, 0, "off off"}};
    RunInGameBench(
        [&](GameBench& bench)
        {
            RunSwitchCases(bench, benchScene, std::size(benchScene));
            ASSERT_TRUE(bench.LoadLevel(1));
            RunSwitchCases(bench, tableScene, std::size(tableScene));
        });
}

TEST(LevelSwitchTest, AMessageLabelWritesTheRatingsMessageOnlyInATableScene)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            int stars = 2;
            bench.Call("LevelSwitchScenes", "SetStars", {&stars});
            bench.Call("LevelSwitchScenes", "MakeMessageLabel");
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("LevelSwitchScenes", "Messages"), "old | same | dirty 0");
            for (int starCount : {0, 3})
            {
                ASSERT_TRUE(bench.LoadLevel(1));
                bench.Call("LevelSwitchScenes", "SetStars", {&starCount});
                bench.Call("LevelSwitchScenes", "MakeMessageLabel");
                bench.StepFrames(1);
                EXPECT_EQ(bench.Text("LevelSwitchScenes", "Messages"), "pooled | same | dirty 0")
                    << starCount << " stars";
            }
        });
}

TEST(LevelSwitchTest, TheProgressBarSumsWeightedStreamingProgress)
{
    struct ProgressBarCase
    {
        const char* weights;
        const char* state;
    };
    // Every build index (0 to 8 in the bench) is streamed; indexes past the
    // build count 0.
    const ProgressBarCase cases[] = {
        {"30 30", "x 6 ready off waiting on"},
        {"50 50", "x 10 ready on waiting off"},
        {"25 25 25 25", "x 10 ready on waiting off"},
        {"80 80", "x 10 ready on waiting off"},
        {"10 0 0 0 0 0 0 0 0 90", "x 1 ready off waiting on"},
        {"0", "x 0 ready off waiting on"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const ProgressBarCase& row : cases)
            {
                SCOPED_TRACE(row.weights);
                bench.Call("LevelSwitchScenes", "MakeBar", {GameBench::String(row.weights)});
                bench.StepFrames(1);
                EXPECT_EQ(bench.Text("LevelSwitchScenes", "Bar"), row.state);
            }
            bench.Call("LevelSwitchScenes", "Continue");
            bench.StepFrames(2);
            EXPECT_EQ(bench.Text("LevelSwitchScenes", "LoadedLevel"), "Level07");
        });
}
} // namespace
