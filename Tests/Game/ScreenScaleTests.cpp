// ScreenScale in the bench: the half height at depth 0 and its slope over a
// table of cameras and settings, bit for bit against the arithmetic the
// measurement promises (the single-precision degree constant, products in
// double stored as float), the half height at a distance, and the instance
// lookup before any scale woke, without any and after a level change.
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace
{
const int kScaleOrthographic = 1;
const int kScalePerspective = 2;

// π / 180 as the game writes it.
const float kRadiansPerDegree = 0.017453292F;

float Tangent(float degrees)
{
    const float halfAngle = float(double(degrees) * double(kRadiansPerDegree) * 0.5);
    return float(std::tan(double(halfAngle)));
}

struct Measure
{
    float halfHeightAtZero;
    float depthSlope;
};

Measure Orthographic(float halfHeight, int targetPixels, float unitScale, float referencePixels)
{
    const float ratio = float(double(targetPixels) / double(referencePixels));
    return {float(double(ratio) * double(halfHeight) / double(unitScale)), 0.0F};
}

// A camera at z −10.
Measure Perspective(float fieldOfView, int targetPixels, float unitScale, float referencePixels)
{
    const float ratio = float(double(targetPixels) / double(referencePixels));
    const float slope = float(double(ratio) * double(Tangent(fieldOfView)) / double(unitScale));
    return {float(double(slope) * 10.0), slope};
}

struct ScaleCase
{
    const char* name;
    int camera;
    bool ownCamera;
    int targetPixels;
    float unitScale;
    float referencePixels;
    Measure expected;
    const char* measured;
};

TEST(ScreenScaleTest, MeasuresTheHalfHeightAtDepthZeroAndItsSlope)
{
    const ScaleCase cases[] = {
        {"orthographic, the defaults",
         kScaleOrthographic,
         false,
         640,
         1.0F,
         640.0F,
         {5.0F, 0.0F},
         "Main Camera orthographic"},
        {"perspective, the defaults", kScalePerspective, false, 640, 1.0F, 640.0F,
         Perspective(60.0F, 640, 1.0F, 640.0F), "Main Camera perspective"},
        {"a halved target", kScalePerspective, false, 320, 1.0F, 640.0F, Perspective(60.0F, 320, 1.0F, 640.0F),
         "Main Camera perspective"},
        {"a divisor", kScalePerspective, false, 640, 2.0F, 640.0F, Perspective(60.0F, 640, 2.0F, 640.0F),
         "Main Camera perspective"},
        {"a ratio of two thirds", kScaleOrthographic, false, 640, 1.0F, 960.0F, Orthographic(5.0F, 640, 1.0F, 960.0F),
         "Main Camera orthographic"},
        {"the object's own camera before the main one",
         kScalePerspective,
         true,
         640,
         1.0F,
         640.0F,
         {3.0F, 0.0F},
         "Screen Scale orthographic"},
    };
    // tan 30° ≈ 0.57735 per unit of depth.
    EXPECT_NEAR(cases[1].expected.halfHeightAtZero, 5.7735F, 1e-4F);
    EXPECT_NEAR(cases[1].expected.depthSlope, 0.57735F, 1e-5F);
    EXPECT_EQ(cases[2].expected.halfHeightAtZero, cases[1].expected.halfHeightAtZero * 0.5F);
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const ScaleCase& scaleCase : cases)
            {
                SCOPED_TRACE(scaleCase.name);
                int camera = scaleCase.camera;
                uint8_t ownCamera = scaleCase.ownCamera ? 1 : 0;
                int targetPixels = scaleCase.targetPixels;
                float unitScale = scaleCase.unitScale;
                float referencePixels = scaleCase.referencePixels;
                bench.Call("ScreenScaleChecks", "Make",
                           {&camera, &ownCamera, &targetPixels, &unitScale, &referencePixels});
                EXPECT_EQ(bench.Value<float>("ScreenScaleChecks", "HalfHeightAtZero"),
                          scaleCase.expected.halfHeightAtZero);
                EXPECT_EQ(bench.Value<float>("ScreenScaleChecks", "DepthSlope"), scaleCase.expected.depthSlope);
                EXPECT_EQ(bench.Text("ScreenScaleChecks", "Measured"), scaleCase.measured);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}

TEST(ScreenScaleTest, TheHalfHeightAtADistanceIsPositiveOnEitherSide)
{
    const std::pair<float, float> cases[] = {{60.0F, -10.0F}, {60.0F, 10.0F}, {90.0F, -2.0F}, {30.0F, 0.0F}};
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (auto [fieldOfView, distance] : cases)
            {
                const float expected = std::fabs(float(double(Tangent(fieldOfView)) * double(distance)));
                EXPECT_EQ(bench.Value<float>("ScreenScaleChecks", "HalfHeightAt", {&fieldOfView, &distance}), expected)
                    << fieldOfView << " " << distance;
            }
            float fieldOfView = 60.0F;
            float distance = -10.0F;
            EXPECT_NEAR(bench.Value<float>("ScreenScaleChecks", "HalfHeightAt", {&fieldOfView, &distance}), 5.7735F,
                        1e-4F);
        });
}

// The instance lookup: a component that wakes before the scene's screen
// scale finds it (measured), a scene without one has none, and after a
// level change the destroyed instance gives way to a live one.
TEST(ScreenScaleTest, InstanceFindsTheLoadedScaleWhenItsOwnIsNoneOrDestroyed)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("ScreenScaleChecks", "MakeProbeBeforeScale");
            // Half the design ratio over a half height of 5.
            EXPECT_EQ(bench.TakeJournal(), "Scale A.found Scale A 2.5");
            EXPECT_EQ(bench.Text("ScreenScaleChecks", "Instance"), "Scale A 2.5");
            bench.Call("BenchScene", "Clear");
            bench.StepFrames(1);
            EXPECT_EQ(bench.Text("ScreenScaleChecks", "Instance"), "none");

            bench.Call("ScreenScaleChecks", "MakePersistentAndLevelScales");
            EXPECT_EQ(bench.Text("ScreenScaleChecks", "Instance"), "Level Scale 5");
            // Level01's camera: perspective, 60°, at z −10; the persistent
            // scale measures it, its own camera gone with the old level.
            ASSERT_TRUE(bench.LoadLevel(1));
            EXPECT_EQ(bench.Text("ScreenScaleChecks", "InstanceName"), "Persistent Scale");
            EXPECT_EQ(bench.Value<float>("ScreenScaleChecks", "InstanceHalfHeight"),
                      Perspective(60.0F, 320, 1.0F, 640.0F).halfHeightAtZero);
        });
}
} // namespace
