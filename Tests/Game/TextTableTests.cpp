// The text table: lookups of present, absent and none keys, the message pool
// each rating draws from, the table's shape, and the text-key label that puts
// a looked-up text into a bitmap text when it starts.
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A key the table lacks comes back as itself behind a "#", so a missing text shows up on screen
// instead of vanishing.
TEST(TextTableTest, LookupGivesTheTextOrTheMarkedKey)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            EXPECT_EQ(bench.Text("TextTableChecks", "Lookup", {GameBench::String("Paused")}), "Paused");
            // The placeholder comes back unfilled: the lookup does no formatting.
            EXPECT_EQ(bench.Text("TextTableChecks", "Lookup", {GameBench::String("Rank")}), "Rank {0}");
            // The empty key is an entry of the table with an empty text, so it gets no mark.
            EXPECT_EQ(bench.Text("TextTableChecks", "Lookup", {GameBench::String("")}), "");
            EXPECT_EQ(bench.Text("TextTableChecks", "Lookup", {GameBench::String("No Such Key")}), "#No Such Key");
            // Keys are exact: another case is another key.
            EXPECT_EQ(bench.Text("TextTableChecks", "Lookup", {GameBench::String("paused")}), "#paused");
            // None is not the empty key: it counts as absent, and the mark stands with nothing
            // after it.
            EXPECT_EQ(bench.Text("TextTableChecks", "LookupNone"), "#");
        });
}

TEST(TextTableTest, EachRatingDrawsOnlyFromItsPoolAndOtherValuesFromTheNoStarPool)
{
    struct DrawCase
    {
        // Ratings 3, 2 and 1 map to pools 1, 2 and 3; 0 and values out of range such as 7 or -1
        // fall to pool 4.
        int rating;
        int pool;
        const char* drawn;
    };
    // 300 draws reach every message of a pool but for a chance below 1e-20.
    const DrawCase cases[] = {
        {3, 1, "0 outside, 6 distinct"}, {2, 2, "0 outside, 5 distinct"}, {1, 3, "0 outside, 4 distinct"},
        {0, 4, "0 outside, 4 distinct"}, {7, 4, "0 outside, 4 distinct"}, {-1, 4, "0 outside, 4 distinct"},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const DrawCase& row : cases)
            {
                SCOPED_TRACE("rating " + std::to_string(row.rating));
                // The call takes addresses and the rows are const, so the values are copied into
                // locals first.
                int rating = row.rating;
                int pool = row.pool;
                int count = 300;
                EXPECT_EQ(bench.Text("TextTableChecks", "Draw", {&rating, &pool, &count}), row.drawn);
            }
        });
}

TEST(TextTableTest, TheTableHoldsTheEmptyKeyFirstAndThePoolsShareOneLastMessage)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // Pool sizes, then the key count and the keys in order. The sizes 6 5 4 4 are also the
            // distinct counts expected of the draws above, so resizing a pool changes both tests.
            EXPECT_EQ(bench.Text("TextTableChecks", "Shape"),
                      "6 5 4 4 | 16: \"\" \"Loading\" \"Paused\" \"Resume\" \"Restart\" \"Menu\" \"Continue\" "
                      "\"Score\" \"Best\" \"Bonus\" \"Total\" \"Complete\" \"Locked\" \"NewBest\" \"Rank\" "
                      "\"NewBestRank\"");
            EXPECT_TRUE(bench.Value<bool>("TextTableChecks", "SharedLastMessage"));
        });
}

TEST(TextTableTest, ATextKeyLabelWritesAndCommitsItsTextWhenItStarts)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("TextTableChecks", "MakeLabel", {GameBench::String("Complete")});
            // No frame has run yet, so the label still holds its old text.
            EXPECT_EQ(bench.Text("TextTableChecks", "Label"), "old dirty 0 quads 3");
            bench.StepFrames(1);
            // One quad per character, the space included: "Level complete!" has 15. Dirty 0 shows
            // the new text is already committed.
            EXPECT_EQ(bench.Text("TextTableChecks", "Label"), "Level complete! dirty 0 quads 15");
            bench.Call("BenchScene", "Clear");
            bench.Call("TextTableChecks", "MakeLabel", {GameBench::String("Missing")});
            bench.StepFrames(1);
            // An absent key reaches the label marked, and the mark takes a quad too: 1 + 7 = 8.
            EXPECT_EQ(bench.Text("TextTableChecks", "Label"), "#Missing dirty 0 quads 8");
        });
}
} // namespace
