// Sprite animation and motion effects in the bench: a 2 x 2 sheet stepping
// its shared material with two users in step, the trembling object's easing
// and its flat offsets, the body turning along its velocity at its turn rate
// (and back at rest), and the lean towards the view focus, which holds while
// its sprite is out of view.
#include "Runtime/Math/Vector3.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
Vector3f EffectVector(GameBench& bench, const char* method)
{
    return bench.Value<Vector3f>("SpriteEffectScenes", method);
}

Vector3f LocalPosition(GameBench& bench, const char* name)
{
    return bench.Value<Vector3f>("SpriteEffectScenes", "LocalPosition", {GameBench::String(name)});
}

void ExpectNearPoint(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(SpriteSheetAnimatorTest, TwoUsersStepTheSharedMaterialThroughFrames1230InStep)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            bench.Call("SpriteEffectScenes", "MakeSheets");
            // Both start in the next frame and show frame 1 at once; later
            // samples fall halfway between two steps of 0.1 s.
            bench.ExpectTextSteps(
                {
                    {{}, 1, "frames=1,1 offset=0.5,0 scale=0.5,0.5"},
                    {[](GameBench& b) { b.StepFrameLasting(0.05); }, 0, "frames=1,1 offset=0.5,0 scale=0.5,0.5"},
                    {[](GameBench& b) { b.StepFrameLasting(0.1); }, 0, "frames=2,2 offset=0,0.5 scale=0.5,0.5"},
                    {[](GameBench& b) { b.StepFrameLasting(0.1); }, 0, "frames=3,3 offset=0.5,0.5 scale=0.5,0.5"},
                    {[](GameBench& b) { b.StepFrameLasting(0.1); }, 0, "frames=0,0 offset=0,0 scale=0.5,0.5"},
                    {[](GameBench& b) { b.StepFrameLasting(0.1); }, 0, "frames=1,1 offset=0.5,0 scale=0.5,0.5"},
                },
                "SpriteEffectScenes", "Sheets");
        });
}

TEST(PositionJitterTest, EasesATenthOfTheWayToAFlatOffsetThatChangesEachInterval)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            bench.Call("SpriteEffectScenes", "MakeJitter");
            // The pick scheduled at once runs in the first frames; the next
            // comes half a second on.
            bench.StepFrames(2);
            const Vector3f rest = EffectVector(bench, "JitterRest");
            EXPECT_EQ(rest, Vector3f(1.0F, 2.0F, 3.0F));
            // A new offset from the start, within the amplitude, flat in z.
            const Vector3f offset = EffectVector(bench, "JitterOffset");
            EXPECT_NE(offset, Vector3f(0.0F, 0.0F, 0.0F));
            EXPECT_LE(std::fabs(offset.x), 0.2F);
            EXPECT_LE(std::fabs(offset.y), 0.2F);
            EXPECT_EQ(offset.z, 0.0F);
            // Within the interval each frame closes 10 % of what is left.
            const Vector3f goal = rest + offset;
            for (int frame = 0; frame < 5; ++frame)
            {
                const Vector3f before = LocalPosition(bench, "Jitter");
                bench.StepFrames(1);
                ExpectNearPoint(LocalPosition(bench, "Jitter"), before + (goal - before) * 0.1F, 1e-5F);
                EXPECT_EQ(EffectVector(bench, "JitterOffset"), offset);
            }
            // Half a second after the start, another offset, still flat.
            bench.StepFrames(10);
            const Vector3f next = EffectVector(bench, "JitterOffset");
            EXPECT_NE(next, offset);
            EXPECT_EQ(next.z, 0.0F);
            EXPECT_EQ(LocalPosition(bench, "Jitter").z, 3.0F);
        });
}

TEST(VelocityAlignerTest, TurnsAtMostItsRateTowardsTheVelocityAndBackAtRest)
{
    struct Row
    {
        Vector3f velocity;
        // Degrees about z after each quarter-second frame (22.5 degrees at
        // 90 a second), then after as many at rest.
        std::vector<std::string> turning;
        std::vector<std::string> resting;
    };
    const Row rows[] = {
        {Vector3f(0.0F, 2.0F, 0.0F), {"0,0,22.5", "0,0,45", "0,0,67.5", "0,0,90", "0,0,90"},
         {"0,0,67.5", "0,0,45", "0,0,22.5", "0,0,0", "0,0,0"}},
        {Vector3f(1.0F, -1.0F, 0.0F), {"0,0,337.5", "0,0,315", "0,0,315"}, {"0,0,337.5", "0,0,0", "0,0,0"}},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            for (const Row& row : rows)
            {
                SCOPED_TRACE(testing::Message() << row.velocity.x << "," << row.velocity.y);
                bench.Call("SpriteEffectScenes", "MakeAligned");
                Vector3f velocity = row.velocity;
                bench.Call("SpriteEffectScenes", "SetVelocity", {GameBench::String("Aligned"), &velocity});
                for (const std::string& turn : row.turning)
                {
                    bench.StepFrameLasting(0.25);
                    EXPECT_EQ(bench.Text("SpriteEffectScenes", "Turn", {GameBench::String("Aligned")}), turn);
                }
                // At rest the up direction is zero: the unrotated pose, no
                // log entry, no NaN.
                Vector3f rest(0.0F, 0.0F, 0.0F);
                bench.Call("SpriteEffectScenes", "SetVelocity", {GameBench::String("Aligned"), &rest});
                for (const std::string& turn : row.resting)
                {
                    bench.StepFrameLasting(0.25);
                    EXPECT_EQ(bench.Text("SpriteEffectScenes", "Turn", {GameBench::String("Aligned")}), turn);
                }
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}

TEST(FocusOffsetTest, LeansTowardsTheFocusFlatInZSettlesBackWithoutOneAndHoldsOutOfView)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.FollowTheClock();
            Vector3f inView(0.0F, 0.0F, 0.0F);
            bench.Call("SpriteEffectScenes", "MakeLeaner", {&inView});
            bench.StepFrames(1);
            ASSERT_TRUE(bench.Value<bool>("SpriteEffectScenes", "LeanerVisible"));
            // The focus at (3, 4, 12) from the origin: the unit direction
            // (3, 4, 12) / 13 times (0.2, 0.2, 0), a tenth of it in a frame.
            bool focused = true;
            bench.Call("SpriteEffectScenes", "SetFocus", {&focused});
            bench.StepFrames(1);
            const Vector3f lean(0.6F / 13.0F, 0.8F / 13.0F, 0.0F);
            ExpectNearPoint(EffectVector(bench, "LeanerOffset"), lean, 1e-6F);
            ExpectNearPoint(LocalPosition(bench, "Leaner"), lean * 0.1F, 1e-6F);
            bench.StepFrames(60);
            const Vector3f leaned = LocalPosition(bench, "Leaner");
            EXPECT_GT(leaned.x, 0.03F);
            EXPECT_GT(leaned.y, 0.04F);
            EXPECT_EQ(leaned.z, 0.0F);
            EXPECT_EQ(EffectVector(bench, "LeanerOffset").z, 0.0F);
            // No focus: a tenth of the way back to rest each frame.
            focused = false;
            bench.Call("SpriteEffectScenes", "SetFocus", {&focused});
            bench.StepFrames(1);
            ExpectNearPoint(LocalPosition(bench, "Leaner"), leaned * 0.9F, 1e-6F);
            bench.Call("BenchScene", "Clear");
            bench.StepFrames(1);

            // Out of the camera's view it keeps its position, focus or not.
            Vector3f outOfView(100.0F, 0.0F, 0.0F);
            bench.Call("SpriteEffectScenes", "MakeLeaner", {&outOfView});
            focused = true;
            bench.Call("SpriteEffectScenes", "SetFocus", {&focused});
            bench.StepFrames(5);
            ASSERT_FALSE(bench.Value<bool>("SpriteEffectScenes", "LeanerVisible"));
            EXPECT_EQ(LocalPosition(bench, "Leaner"), outOfView);
            EXPECT_EQ(EffectVector(bench, "LeanerOffset"), Vector3f(0.0F, 0.0F, 0.0F));
        });
}
} // namespace
