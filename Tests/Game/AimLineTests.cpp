// The aim line in the bench: its point count, opacity, widths and texture
// scroll by the previewed speed; the drag's decay of the predicted velocity;
// paths through wells (the one-step delay at every entry, the contact
// messages, untagged wells, a guide well's own steering); previews without a
// body or unarmed; an aim line without a launcher; and a real throw from the
// launcher against the prediction, fixed step by fixed step.
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// The bench's fixed step and frame time, seconds.
const float kAimStep = 0.02F;
const float kAimFrameTime = 1.0F / 30.0F;

// The launcher at the origin with its aim line, one body of the charge and
// drag, the speed bounds; one frame lets the aim line start.
void MakeAim(GameBench& bench, float minSpeed, float maxSpeed, float charge, float drag)
{
    bench.Call("AimChecks", "Make", {&minSpeed, &maxSpeed, &charge, &drag});
    bench.StepFrames(1);
}

// The scripted preview's answer, then one frame.
void AimFor(GameBench& bench, const Vector3f& velocity, bool armed, bool withBody)
{
    Vector3f aimed = velocity;
    bench.Call("AimChecks", "Aim", {&aimed, &armed, &withBody});
    bench.StepFrames(1);
    bench.TakeJournal();
}

void ClearAimScene(GameBench& bench)
{
    bench.Call("BenchScene", "Clear");
    bench.StepFrames(1);
    bench.TakeJournal();
}

std::vector<Vector3f> PredictedPoints(GameBench& bench)
{
    std::vector<Vector3f> points;
    const int count = bench.Value<int>("AimChecks", "PointCount");
    for (int index = 0; index < count; ++index)
        points.push_back(bench.Value<Vector3f>("AimChecks", "Point", {&index}));
    return points;
}

TEST(AimLineTest, ThePointCountGrowsWithTheSpeedFromOneToThirtyTwo)
{
    struct CountCase
    {
        float speed;
        int count;
    };
    const CountCase cases[] = {
        {0.0F, 1}, {0.2F, 1}, {1.0F / 3.0F, 1}, {0.7F, 2}, {5.0F, 15}, {10.6F, 31}, {32.0F / 3.0F, 32}, {20.0F, 32},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            MakeAim(bench, 5.0F, 12.0F, 1.0F, 0.0F);
            for (const CountCase& row : cases)
            {
                SCOPED_TRACE(testing::Message() << "speed " << row.speed);
                AimFor(bench, Vector3f(row.speed, 0.0F, 0.0F), true, true);
                EXPECT_EQ(bench.Value<int>("AimChecks", "PointCount"), row.count);
                EXPECT_EQ(bench.Value<int>("AimChecks", "LinePointCount"), row.count);
                // The path starts at the aim line's own position.
                int first = 0;
                EXPECT_EQ(bench.Value<Vector3f>("AimChecks", "LinePoint", {&first}), Vector3f(0.0F, 0.0F, 0.0F));
                int last = row.count - 1;
                EXPECT_TRUE(CompareApproximately(bench.Value<Vector3f>("AimChecks", "LinePoint", {&last}),
                                                 Vector3f(row.speed * kAimStep * float(last), 0.0F, 0.0F), 1e-5F));
            }
        });
}

struct LookCase
{
    float minSpeed;
    float maxSpeed;
    float speed;
    float opacity;
};

TEST(AimLineTest, OpacityAndWidthGrowWithTheSpeedBetweenTheLaunchersBoundsAndTheTextureScrolls)
{
    const LookCase cases[] = {
        {5.0F, 12.0F, 3.0F, 0.4F},
        {5.0F, 12.0F, 5.0F, 0.4F},
        {5.0F, 12.0F, 8.5F, 0.5F},
        {5.0F, 12.0F, 11.3F, 0.9F},
        {5.0F, 12.0F, 12.0F, 1.0F},
        {5.0F, 12.0F, 14.0F, 1.0F},
        // Equal bounds: the inverse of the range is infinite, so the opacity
        // jumps from its lower clamp to its upper one at the bound.
        {8.0F, 8.0F, 7.9F, 0.4F},
        {8.0F, 8.0F, 8.1F, 1.0F},
    };
    const auto byte = [](float value) { return int(NormalizedFloatToByte(value)); };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const LookCase& row : cases)
            {
                SCOPED_TRACE(testing::Message()
                             << "bounds " << row.minSpeed << " to " << row.maxSpeed << ", speed " << row.speed);
                MakeAim(bench, row.minSpeed, row.maxSpeed, 1.0F, 0.0F);
                const Vector3f velocity = Vector3f(0.6F, 0.8F, 0.0F) * row.speed;
                AimFor(bench, velocity, true, true);
                const float speed = Magnitude(velocity);
                const Vector2f before = bench.Value<Vector2f>("AimChecks", "TextureOffset");
                bench.StepFrames(1);
                ASSERT_TRUE(bench.Value<bool>("AimChecks", "LineEnabled"));
                const Vector2f widths = bench.Value<Vector2f>("AimChecks", "LineWidths");
                EXPECT_NEAR(widths.x, speed * 0.1F + 0.1F, 1e-5F);
                EXPECT_FLOAT_EQ(widths.y, 0.1F);
                bool end = false;
                const ColorRGBA32 start = bench.Value<ColorRGBA32>("AimChecks", "LineColor", {&end});
                end = true;
                const ColorRGBA32 last = bench.Value<ColorRGBA32>("AimChecks", "LineColor", {&end});
                // The style's colours, (1, 0.5, 0, 0.2) and (0, 0.25, 1, 0.9),
                // with the opacity as alpha.
                EXPECT_EQ(int(start.r), 255);
                EXPECT_EQ(int(start.g), byte(0.5F));
                EXPECT_EQ(int(start.b), 0);
                EXPECT_NEAR(int(start.a), byte(row.opacity), 1);
                EXPECT_EQ(int(last.r), 0);
                EXPECT_EQ(int(last.g), byte(0.25F));
                EXPECT_EQ(int(last.b), 255);
                EXPECT_NEAR(int(last.a), byte(row.opacity), 1);
                // The texture slides back by 0.5 × frame time × speed a frame.
                const Vector2f after = bench.Value<Vector2f>("AimChecks", "TextureOffset");
                EXPECT_NEAR(after.x - before.x, -0.5F * kAimFrameTime * speed, 1e-5F);
                EXPECT_FLOAT_EQ(after.y, before.y);
                ClearAimScene(bench);
            }
        });
}

TEST(AimLineTest, TheDragDecaysThePredictedVelocityByOneMinusDragTimesTheStepEachStep)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            const Vector3f velocity(6.0F, 8.0F, 0.0F);
            for (const float drag : {0.0F, 1.5F, 10.0F})
            {
                SCOPED_TRACE(testing::Message() << "drag " << drag);
                MakeAim(bench, 5.0F, 12.0F, 1.0F, drag);
                AimFor(bench, velocity, true, true);
                const std::vector<Vector3f> points = PredictedPoints(bench);
                ASSERT_EQ(points.size(), 30u);
                double factor = 1.0;
                for (size_t index = 1; index < points.size(); ++index)
                {
                    const Vector3f step = points[index] - points[index - 1];
                    const Vector3f expected = velocity * float(factor) * kAimStep;
                    if (drag == 0.0F)
                        EXPECT_TRUE(CompareApproximately(step, expected, 2e-6F)) << "step " << index;
                    else
                        EXPECT_TRUE(CompareApproximately(step, expected, 2e-6F + 1e-5F * Magnitude(expected)))
                            << "step " << index << ": " << step.x << " " << step.y << " against " << expected.x << " "
                            << expected.y;
                    factor *= 1.0 - double(drag) * kAimStep;
                }
                ClearAimScene(bench);
            }
        });
}

struct PathWell
{
    const char* name;
    bool guide;
    Vector3f position;
    float range;
    float strength;
    bool tagged;
};

struct PathCase
{
    const char* name;
    float charge;
    Vector3f velocity;
    std::vector<PathWell> wells;
    // Separate runs of steps inside the first well.
    int firstWellRuns;
};

struct WellInPath
{
    std::string name;
    Vector3f centre;
    float reach;
};

bool InsideReach(const WellInPath& well, const Vector3f& point)
{
    const Vector3f offset = well.centre - point;
    return !(well.reach * well.reach < Dot(offset, offset));
}

int RunsOf(const std::vector<bool>& inside)
{
    int runs = 0;
    for (size_t index = 0; index < inside.size(); ++index)
        runs += inside[index] && (index == 0 || !inside[index - 1]) ? 1 : 0;
    return runs;
}

TEST(AimLineTest, WellsBendThePathFromTheStepAfterEachEntryAndHearEveryStepInside)
{
    const Vector3f toTheRight(10.0F, 0.0F, 0.0F);
    const PathWell weak{"A", false, Vector3f(1.5F, 0.35F, 0.0F), 0.6F, 300.0F, true};
    const PathCase cases[] = {
        {"a well crossed once", 1.0F, toTheRight, {weak}, 1},
        // A strong well behind the first one pushes the body back through it.
        {"a well crossed there and back",
         1.0F,
         toTheRight,
         {weak, {"B", false, Vector3f(3.5F, 0.0F, 0.0F), 1.0F, 12500.0F, true}},
         2},
        {"an untagged well", 1.0F, toTheRight, {{"A", false, Vector3f(1.5F, 0.35F, 0.0F), 0.6F, 300.0F, false}}, 0},
        // Pulled towards a guide well whose target lies along +x: the pull
        // is turned onto the axis while it points within 15 degrees of it.
        {"a guide well",
         -1.0F,
         Vector3f(5.0F, 0.0F, 0.0F),
         {{"A", true, Vector3f(1.5F, 0.2F, 0.0F), 1.0F, 300.0F, true}},
         1},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const PathCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                MakeAim(bench, 5.0F, 12.0F, row.charge, 0.0F);
                std::vector<WellInPath> tagged;
                for (const PathWell& well : row.wells)
                {
                    Vector3f position = well.position;
                    float range = well.range;
                    float strength = well.strength;
                    bool guide = well.guide;
                    bool isTagged = well.tagged;
                    bool journal = true;
                    bench.Call("AimChecks", "Well",
                               {GameBench::String(well.name), &guide, &position, &range, &strength, &strength,
                                &isTagged, &journal});
                    if (well.guide)
                    {
                        Vector3f target(10.0F, well.position.y, 0.0F);
                        bench.Call("AimChecks", "GuideTarget", {GameBench::String(well.name), &target});
                    }
                }
                bench.StepFrames(1);
                for (const PathWell& well : row.wells)
                {
                    if (well.tagged)
                        tagged.push_back({well.name, well.position,
                                          bench.Value<float>("AimChecks", "Reach", {GameBench::String(well.name)})});
                }
                AimFor(bench, row.velocity, true, true);
                // The journal of the prediction of one more frame.
                bench.StepFrames(1);
                const std::string contacts = bench.TakeJournal();
                const std::vector<Vector3f> points = PredictedPoints(bench);
                ASSERT_GT(points.size(), 2u);

                // Which wells each step starts inside, and what that makes of
                // the velocity: the step's velocity is the previous one, then
                // every well the path was inside at the previous step too
                // applies its own velocity change.
                std::string expectedContacts;
                std::vector<std::vector<bool>> inside(tagged.size());
                Vector3f previous = row.velocity;
                int changedSteps = 0;
                size_t firstActing = 0;
                for (size_t step = 0; step + 1 < points.size(); ++step)
                {
                    Vector3f expected = previous;
                    for (size_t well = 0; well < tagged.size(); ++well)
                    {
                        const bool in = InsideReach(tagged[well], points[step]);
                        if (in)
                            expectedContacts += (expectedContacts.empty() ? "" : " ") + tagged[well].name;
                        if (in && step > 0 && inside[well].back())
                        {
                            firstActing = firstActing == 0 ? step : firstActing;
                            Vector3f position = points[step];
                            expected = bench.Value<Vector3f>(
                                "AimChecks", "Applied", {GameBench::String(tagged[well].name), &position, &expected});
                        }
                        inside[well].push_back(in);
                    }
                    const Vector3f seen = (points[step + 1] - points[step]) / kAimStep;
                    EXPECT_TRUE(CompareApproximately(seen, expected, 1e-3F))
                        << "step " << step << ": " << seen.x << " " << seen.y << " against " << expected.x << " "
                        << expected.y;
                    changedSteps += CompareApproximately(seen, previous, 1e-3F) ? 0 : 1;
                    previous = seen;
                }
                EXPECT_EQ(contacts, expectedContacts);
                EXPECT_EQ(tagged.empty() ? 0 : RunsOf(inside[0]), row.firstWellRuns);
                if (row.firstWellRuns == 0)
                {
                    EXPECT_EQ(contacts, "");
                    EXPECT_EQ(changedSteps, 0);
                }
                else
                {
                    EXPECT_GT(changedSteps, 0);
                }
                if (row.wells.front().guide)
                {
                    // Steered at first: only the speed along the axis changes;
                    // nearer the well the pull leaves the angle and bends.
                    ASSERT_GT(firstActing, 0u);
                    EXPECT_EQ(points[firstActing + 1].y, 0.0F);
                    EXPECT_GT(points[firstActing + 1].x - points[firstActing].x,
                              points[firstActing].x - points[firstActing - 1].x + 1e-3F);
                    EXPECT_NE(points.back().y, 0.0F);
                }
                ClearAimScene(bench);
            }
        });
}

TEST(AimLineTest, APreviewWithoutABodyKeepsThePreviousPathAndAnUnarmedOneHidesTheLine)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            MakeAim(bench, 5.0F, 12.0F, 1.0F, 0.0F);
            EXPECT_FALSE(bench.Value<bool>("AimChecks", "LineEnabled"));
            AimFor(bench, Vector3f(10.0F, 0.0F, 0.0F), true, true);
            const std::vector<Vector3f> path = PredictedPoints(bench);
            ASSERT_EQ(path.size(), 30u);
            EXPECT_TRUE(bench.Value<bool>("AimChecks", "LineEnabled"));

            AimFor(bench, Vector3f(0.0F, 5.0F, 0.0F), true, false);
            EXPECT_EQ(PredictedPoints(bench), path);
            EXPECT_EQ(bench.Value<Vector3f>("AimChecks", "LaunchVelocity"), Vector3f(10.0F, 0.0F, 0.0F));
            EXPECT_TRUE(bench.Value<bool>("AimChecks", "LineEnabled"));
            EXPECT_EQ(bench.Value<int>("AimChecks", "LinePointCount"), 30);

            AimFor(bench, Vector3f(0.0F, 5.0F, 0.0F), false, true);
            EXPECT_FALSE(bench.Value<bool>("AimChecks", "LineEnabled"));
            EXPECT_EQ(PredictedPoints(bench), path);
            AimFor(bench, Vector3f(0.0F, 5.0F, 0.0F), true, true);
            EXPECT_TRUE(bench.Value<bool>("AimChecks", "LineEnabled"));
            EXPECT_EQ(bench.Value<int>("AimChecks", "PointCount"), 15);
        });
}

// A level whose aim line lost its launcher: the aim line says so once and
// predicts nothing while the level's launcher is armed and dragged, frame
// after frame, and nothing raises.
TEST(AimLineTest, WithoutALauncherOnItsParentItSaysSoOnceAndAimsNothing)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Log().Expect("has no launcher");
            bench.Call("AimChecks", "MakeWithoutLauncher");
            bench.StepFrames(1);
            bench.Fingers().PressAt(1, Vector3f(-5.0F, 0.0F, 0.0F));
            bench.StepFrames(1);
            bench.Fingers().MoveTo(1, Vector3f(1.0F, 0.5F, 0.0F));
            bench.StepFrames(10);
            EXPECT_EQ(bench.Value<int>("AimChecks", "PointCount"), 0);
            bench.Fingers().Lift(1);
            bench.StepFrames(2);
            EXPECT_EQ(bench.Log().CountFailures("has no launcher"), 1);
        });
}

// A level whose aim line's parent lists a launcher attached to no game object
// (its link back is broken): the aim line says so once and aims nothing, and
// the frames go on without an exception.
TEST(AimLineTest, WithItsLauncherAttachedToNoGameObjectItSaysSoOnceAndAimsNothing)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Log().Expect("attached to no game object");
            bench.Call("AimChecks", "MakeWithDetachedLauncher");
            bench.StepFrames(60);
            EXPECT_EQ(bench.Value<int>("AimChecks", "PointCount"), 0);
            EXPECT_EQ(bench.Log().CountFailures("attached to no game object"), 1);
        });
}

TEST(AimLineTest, ABodyThrownThroughAWellFollowsThePredictionStepByStep)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("AimFlightChecks", "Make");
            bench.StepFrames(1);
            const Vector3f launcher(-5.0F, 0.0F, 0.0F);
            bench.Fingers().PressAt(1, launcher);
            bench.StepFrames(1);
            bench.Fingers().MoveTo(1, Vector3f(1.0F, 0.5F, 0.0F));
            bench.StepFrames(1);
            ASSERT_TRUE(bench.Value<bool>("AimChecks", "LineEnabled"));
            bench.Fingers().Lift(1);
            bench.StepFrames(1);
            EXPECT_FALSE(bench.Value<bool>("AimChecks", "LineEnabled"));

            // The prediction of the last aimed frame, at the velocity the
            // body was thrown with.
            const std::vector<Vector3f> points = PredictedPoints(bench);
            ASSERT_EQ(points.size(), 25u);
            EXPECT_EQ(bench.Value<Vector3f>("AimFlightChecks", "BodyVelocity"),
                      bench.Value<Vector3f>("AimChecks", "LaunchVelocity"));
            // No point lies so near the edge of the well's reach that the
            // physics' own touch distance could see it otherwise.
            const WellInPath well{"Well", Vector3f(-2.4F, 0.8F, 0.0F),
                                  bench.Value<float>("AimChecks", "Reach", {GameBench::String("Well")})};
            int firstInside = -1;
            for (size_t index = 0; index < points.size(); ++index)
            {
                ASSERT_GT(std::fabs(Magnitude(points[index] - well.centre) - well.reach), 0.03F) << "point " << index;
                if (firstInside < 0 && InsideReach(well, points[index]))
                    firstInside = int(index);
            }
            ASSERT_GT(firstInside, 0);

            bench.StepFrames(20);
            ASSERT_GE(bench.Value<int>("AimFlightChecks", "Steps"), int(points.size()));
            // The physics kit finds overlaps at the poses a step starts with:
            // it reports the entry in the step that starts at the first point
            // inside, the first stay in the next one; that stay's change
            // (queued as an acceleration) moves the body in the step after.
            // The prediction lets the well act one step earlier, so the
            // flight follows it exactly until the prediction bends and stays
            // within a small distance after that.
            EXPECT_EQ(bench.Value<int>("AimFlightChecks", "Entered"), firstInside);
            EXPECT_EQ(bench.Value<int>("AimFlightChecks", "FirstStay"), firstInside + 1);
            float largest = 0.0F;
            for (int index = 0; index < int(points.size()); ++index)
            {
                const Vector3f position = bench.Value<Vector3f>("AimFlightChecks", "Position", {&index});
                const float distance = Magnitude(position - points[size_t(index)]);
                EXPECT_LT(distance, index <= firstInside + 1 ? 1e-5F : 0.04F)
                    << "step " << index << ": " << position.x << " " << position.y << " against "
                    << points[size_t(index)].x << " " << points[size_t(index)].y;
                largest = std::max(largest, distance);
            }
            // The well bends the path away from the launch direction.
            const Vector3f direction = NormalizeVector3(points[1] - points[0]);
            const Vector3f travelled = points.back() - points[0];
            EXPECT_GT(Magnitude(travelled - direction * Dot(travelled, direction)), 0.1F);
            EXPECT_GT(largest, 1e-3F);
        });
}
} // namespace
