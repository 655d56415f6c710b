// The sprite clip records and SpriteClipLibrary in the bench
// (ClipLibraryChecks, Managed/SpriteClipLibraryFixtures.cs): FindClip over
// repeated names, case, the empty name, a clip without a name and libraries
// without clips; the records' defaults and CopyFrom.
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

namespace
{
struct FindCase
{
    const char* name;
    int index;
};

TEST(SpriteClipLibraryTest, FindClipGivesTheFirstOrdinalMatchOrMinusOne)
{
    // The library: "walk", "jump", "walk", none, "Walk", "".
    const FindCase cases[] = {
        {"walk", 0}, {"jump", 1}, {"Walk", 4}, {"", 5}, {nullptr, 3}, {"WALK", -1}, {"walk ", -1}, {"run", -1},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.Call("ClipLibraryChecks", "MakeLibrary");
            for (const FindCase& row : cases)
            {
                SCOPED_TRACE(row.name != nullptr ? row.name : "(none)");
                void* name = row.name != nullptr ? GameBench::String(row.name) : nullptr;
                EXPECT_EQ(bench.Value<int>("ClipLibraryChecks", "Find", {name}), row.index);
                EXPECT_EQ(bench.Text("ClipLibraryChecks", "FindWithoutClips", {name}), "-1 -1");
            }
        });
}

TEST(SpriteClipLibraryTest, NewRecordsHaveTheirDefaultsAndCopyFromCopiesEveryField)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            EXPECT_EQ(bench.Text("ClipLibraryChecks", "NewClip"), "\"Unnamed Clip\" none 30 0 0");
            EXPECT_EQ(bench.Text("ClipLibraryChecks", "CopiedFrame"),
                      "none \"\" 0 false 0 0 / frames \"step\" 7 true -3 2.5");
        });
}
} // namespace
