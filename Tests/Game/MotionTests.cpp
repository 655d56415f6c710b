// The motion components in the bench: movers on their own and on the world
// axes under a turned object, a spinner about its own axis, random start
// turns and scales within their limits (the three angles drawn in x, y, z
// order), and wanderers over a long run: turn rates within their limit and
// direction flips at the limits and after waits within their intervals.
#include "Runtime/Math/Rand.h"
#include "Runtime/Scripting/RandomBindings.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>

namespace
{
struct Vector
{
    float x;
    float y;
    float z;
};

struct Turn
{
    float x;
    float y;
    float z;
    float w;
};

struct WanderState
{
    float turnRateA;
    float turnRateB;
    int increasingA;
    int increasingB;
    float timerA;
    float timerB;
    float intervalA;
    float intervalB;
    float accelA;
    float accelB;
    float speed;
    float speedTimer;
    float speedInterval;
};

const double kPi = 3.14159265358979323846;

void ExpectNear(const Vector& actual, const Vector& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5);
    EXPECT_NEAR(actual.y, expected.y, 1e-5);
    EXPECT_NEAR(actual.z, expected.z, 1e-5);
}

Vector PositionOf(GameBench& bench, const char* name)
{
    return bench.Value<Vector>("MotionScenes", "PositionOf", {GameBench::String(name)});
}

Turn RotationOf(GameBench& bench, const std::string& name)
{
    return bench.Value<Turn>("MotionScenes", "RotationOf", {GameBench::String(name)});
}

struct MoveRow
{
    double seconds;
    // A quarter turn about z points the own up axis along the world's -x.
    Vector own;
    Vector world;
};

TEST(MotionTest, MoversRiseAlongTheirOwnUpAxisOrTheWorldsWhateverTheirTurnAndTheSpinnerTurnsAboutItsOwnX)
{
    const MoveRow rows[] = {
        {0.5, {-0.5F, 0.0F, 0.0F}, {5.0F, 0.5F, 0.0F}},
        {1.0, {-1.0F, 0.0F, 0.0F}, {5.0F, 1.0F, 0.0F}},
        {2.5, {-2.5F, 0.0F, 0.0F}, {5.0F, 2.5F, 0.0F}},
    };
    const float kHalf = float(std::sqrt(0.5));
    // Turned a quarter about y, then spun about its own x (which stays along
    // the world's -z) by 45, 90 and 225 degrees: its y axis turns from up
    // through the world's x.
    const Vector spunY[] = {{kHalf, kHalf, 0.0F}, {1.0F, 0.0F, 0.0F}, {-kHalf, -kHalf, 0.0F}};
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            bench.Call("MotionScenes", "MakeMovers");
            bench.Call("MotionScenes", "MakeSpinner");
            double elapsed = 0.0;
            for (size_t index = 0; index < std::size(rows); ++index)
            {
                const MoveRow& row = rows[index];
                SCOPED_TRACE(row.seconds);
                bench.StepFrameLasting(row.seconds - elapsed);
                elapsed = row.seconds;
                ExpectNear(PositionOf(bench, "Own"), row.own);
                ExpectNear(PositionOf(bench, "World"), row.world);
                int x = 0;
                int y = 1;
                ExpectNear(bench.Value<Vector>("MotionScenes", "AxisOf", {GameBench::String("Spinner"), &x}),
                           {0.0F, 0.0F, -1.0F});
                ExpectNear(bench.Value<Vector>("MotionScenes", "AxisOf", {GameBench::String("Spinner"), &y}),
                           spunY[index]);
            }
        });
}

// The angle of a turn about one axis whose quaternion component is axis.
double DegreesAbout(float axis, float w)
{
    return 2.0 * std::atan2(double(axis), double(w)) * 180.0 / kPi;
}

TEST(MotionTest, RandomStartTurnsStayWithinTheirLimitsAboutTheirAxesAndScalesWithinTheirRange)
{
    const int kCount = 20;
    RunInGameBench(
        [&](GameBench& bench)
        {
            GetScriptRand().SetSeed(144);
            int count = kCount;
            float none = 0.0F;
            float full = 360.0F;
            float eighth = 45.0F;
            bench.Call("MotionScenes", "MakeStartRotations", {GameBench::String("AboutY"), &count, &none, &full, &none});
            bench.Call("MotionScenes", "MakeStartRotations",
                       {GameBench::String("AboutX"), &count, &eighth, &none, &none});
            bench.Call("MotionScenes", "MakeStartScales", {&count});
            bench.StepFrames(1);
            double largestY = 0.0;
            for (int index = 0; index < kCount; ++index)
            {
                SCOPED_TRACE(index);
                const Turn aboutY = RotationOf(bench, "AboutY" + std::to_string(index));
                EXPECT_NEAR(aboutY.x, 0.0F, 1e-6);
                EXPECT_NEAR(aboutY.z, 0.0F, 1e-6);
                largestY = std::max(largestY, std::fabs(DegreesAbout(aboutY.y, aboutY.w)));
                const Turn aboutX = RotationOf(bench, "AboutX" + std::to_string(index));
                EXPECT_NEAR(aboutX.y, 0.0F, 1e-6);
                EXPECT_NEAR(aboutX.z, 0.0F, 1e-6);
                EXPECT_LE(std::fabs(DegreesAbout(aboutX.x, aboutX.w)), 45.0 + 1e-3);
                const Vector scale =
                    bench.Value<Vector>("MotionScenes", "ScaleOf", {GameBench::String("Scale" + std::to_string(index))});
                EXPECT_GE(scale.x, 1.0F);
                EXPECT_LE(scale.x, 2.0F);
                EXPECT_EQ(scale.y, scale.x);
                EXPECT_EQ(scale.z, scale.x);
            }
            EXPECT_LE(largestY, 360.0 + 1e-3);
            // A quaternion keeps angles up to a full turn apart: the draws
            // spread past a half turn.
            EXPECT_GT(largestY, 90.0);
        });
}

// The three angles are the next three draws of the scripts' generator, about
// x, y and z in that order.
TEST(MotionTest, ARandomStartTurnDrawsItsAnglesInXYZOrder)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            const float limits[] = {30.0F, 60.0F, 90.0F};
            const std::array<UInt32, 4> state = {12345U, 67890U, 13579U, 24680U};
            Rand draws;
            draws.SetState(state);
            float angles[3];
            for (int axis = 0; axis < 3; ++axis)
                angles[axis] = RangedRandom(draws, -limits[axis], limits[axis]);
            bench.Call("MotionScenes", "MakeReference", {&angles[0], &angles[1], &angles[2]});
            int count = 1;
            float maxX = limits[0];
            float maxY = limits[1];
            float maxZ = limits[2];
            bench.Call("MotionScenes", "MakeStartRotations", {GameBench::String("Drawn"), &count, &maxX, &maxY, &maxZ});
            GetScriptRand().SetState(state);
            bench.StepFrames(1);
            const Turn drawn = RotationOf(bench, "Drawn0");
            const Turn reference = RotationOf(bench, "Reference");
            EXPECT_NEAR(drawn.x, reference.x, 1e-6);
            EXPECT_NEAR(drawn.y, reference.y, 1e-6);
            EXPECT_NEAR(drawn.z, reference.z, 1e-6);
            EXPECT_NEAR(drawn.w, reference.w, 1e-6);
        });
}

// One turn of a wanderer between two frames: its rate within the limit, its
// direction flipped by reaching the limit and by its wait running out (only
// then), the wait drawn anew within the interval when it ran out. Returns
// whether the wait ran out.
bool ExpectTurnStep(float rateBefore, int increasingBefore, float timerBefore, float intervalBefore, float rate,
                    int increasing, float timer, float interval, float accel, float limit, float frame)
{
    EXPECT_LE(std::fabs(rate), limit);
    EXPECT_GE(interval, 1.0F);
    EXPECT_LE(interval, 2.0F);
    EXPECT_GE(accel, 3.0F);
    EXPECT_LE(accel, 3.5F);
    const bool waited = timer == 0.0F;
    if (waited)
        EXPECT_GT(timerBefore + frame, intervalBefore - 1e-6F);
    else
    {
        EXPECT_NEAR(timer, timerBefore + frame, 1e-5);
        EXPECT_LE(timer, interval);
        EXPECT_EQ(interval, intervalBefore);
    }
    const bool atLimit = std::fabs(rate) == limit;
    const int flips = (atLimit ? 1 : 0) + (waited ? 1 : 0);
    EXPECT_EQ(increasing, flips % 2 == 1 ? 1 - increasingBefore : increasingBefore)
        << "rate " << rateBefore << " -> " << rate;
    return waited;
}

// Two wanderers for 30 s of frames: "Limited" (turn rates within 2 degrees
// a second, reached within a second) and "Free" (the default 50, never
// reached): each turn's direction flips at the limit and after waits of 1 to
// 2 s; each change of speed writes the wanderer's line.
TEST(MotionTest, WanderersKeepTheirTurnRatesWithinTheLimitAndFlipAtItAndAfterWaitsWithinTheirIntervals)
{
    const int kFrames = 900;
    const char* const names[] = {"Limited", "Free"};
    const float limits[] = {2.0F, 50.0F};
    RunInGameBench(
        [&](GameBench& bench)
        {
            bench.FollowTheClock();
            GetScriptRand().SetSeed(144);
            for (int index = 0; index < 2; ++index)
            {
                float limit = limits[index];
                bench.Call("MotionScenes", "MakeWanderer", {GameBench::String(names[index]), &limit});
            }
            bench.StepFrames(1);
            bench.Log().TakeLines();
            WanderState before[2];
            for (int index = 0; index < 2; ++index)
                before[index] = bench.Value<WanderState>("MotionScenes", "Wanderer", {GameBench::String(names[index])});
            int waits[2] = {};
            int limitsReached[2] = {};
            int speedChanges = 0;
            const float frame = float(GameBench::kFrameSeconds);
            for (int step = 0; step < kFrames; ++step)
            {
                bench.StepFrames(1);
                for (int index = 0; index < 2; ++index)
                {
                    SCOPED_TRACE(std::string(names[index]) + " frame " + std::to_string(step));
                    const WanderState now =
                        bench.Value<WanderState>("MotionScenes", "Wanderer", {GameBench::String(names[index])});
                    const WanderState& last = before[index];
                    const float limit = limits[index];
                    waits[index] += ExpectTurnStep(last.turnRateA, last.increasingA, last.timerA, last.intervalA,
                                                   now.turnRateA, now.increasingA, now.timerA, now.intervalA,
                                                   now.accelA, limit, frame);
                    waits[index] += ExpectTurnStep(last.turnRateB, last.increasingB, last.timerB, last.intervalB,
                                                   now.turnRateB, now.increasingB, now.timerB, now.intervalB,
                                                   now.accelB, limit, frame);
                    limitsReached[index] += (std::fabs(now.turnRateA) == limit) + (std::fabs(now.turnRateB) == limit);
                    EXPECT_GE(now.speed, 0.5F);
                    EXPECT_LE(now.speed, 2.0F);
                    EXPECT_GE(now.speedInterval, 0.5F);
                    EXPECT_LE(now.speedInterval, 2.0F);
                    if (now.speedTimer == 0.0F)
                    {
                        EXPECT_GT(last.speedTimer + frame, last.speedInterval - 1e-6F);
                        ++speedChanges;
                    }
                    before[index] = now;
                }
            }
            // 30 s of waits of 1 to 2 s, for each of the two turns.
            for (int index = 0; index < 2; ++index)
            {
                EXPECT_GE(waits[index], 2 * 14) << names[index];
                EXPECT_LE(waits[index], 2 * 30) << names[index];
            }
            EXPECT_GT(limitsReached[0], 0);
            EXPECT_EQ(limitsReached[1], 0);
            EXPECT_EQ(bench.Log().CountLines(bench.Text("MotionScenes", "SpeedChangeLine")), speedChanges);
            EXPECT_GT(speedChanges, 2 * 14);
        });
}
} // namespace
