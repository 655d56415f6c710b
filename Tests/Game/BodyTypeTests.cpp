// The body type display in the bench: clicks on the body-type button cycle
// the launcher through three types; the indicators and the button's clip
// follow, and a button whose list lacks the type keeps its clip.
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <string>

TEST(BodyTypeTest, ClicksCycleTheTypeAndTheIndicatorsAndTheButtonFollow)
{
    struct Row
    {
        int buttonTypes;
        // After start, then after each of three clicks.
        const char* states[4];
    };
    const Row rows[] = {
        {3,
         {"A:a/true B:i/false C:i/false clip=idle armed=false", "A:i/false B:a/true C:i/false clip=walk armed=false",
          "A:i/false B:i/false C:a/true clip=run armed=false", "A:a/true B:i/false C:i/false clip=idle armed=false"}},
        // The button knows A and B only: at C it keeps B's clip.
        {2,
         {"A:a/true B:i/false C:i/false clip=idle armed=false", "A:i/false B:a/true C:i/false clip=walk armed=false",
          "A:i/false B:i/false C:a/true clip=walk armed=false", "A:a/true B:i/false C:i/false clip=idle armed=false"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.buttonTypes);
        RunInGameBench(
            [&](GameBench& bench)
            {
                int buttonTypes = row.buttonTypes;
                bench.Call("BodyTypeScenes", "Make", {&buttonTypes});
                bench.StepFrames(2);
                EXPECT_EQ(bench.Text("BodyTypeScenes", "State"), row.states[0]);
                for (int click = 1; click < 4; ++click)
                {
                    SCOPED_TRACE(click);
                    bench.Call("BodyTypeScenes", "Click");
                    bench.StepFrames(1);
                    EXPECT_EQ(bench.Text("BodyTypeScenes", "State"), row.states[click]);
                }
            });
    }
}
