// Force wells in the bench: the registry of enabled wells; the well
// arithmetic as tables on wells made in code (radii with and without a solid core and under scale, the strength
// inside, between and outside the radii, the signed strength by the signs of
// charge and strength, the planar direction, the attractor's pull and the
// guide well's steering), then real flights of a body through a well's range
// on the fixed step, checked step by step against what ApplyTo does.
#include "Runtime/Math/Vector3.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The bench's fixed step, seconds.
const float kFixedStep = 0.02F;
const float kInfinity = std::numeric_limits<float>::infinity();

TEST(ForceWellTest, TheRegistryHoldsEveryWellExactlyWhileItIsEnabled)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            // A stepped well without steps says so at its start.
            bench.Log().Expect("has no step of key 0");
            bench.Call("RegistryChecks", "Make");
            const auto setEnabled = [](const char* name, bool enabled)
            { return FixtureCall("RegistryChecks", "SetEnabled", name, enabled); };
            bench.ExpectTextSteps(
                {
                    {nullptr, 1, "Plain Attractor Guide Stepped"},
                    {setEnabled("Attractor", false), 1, "Plain Guide Stepped"},
                    {setEnabled("Attractor", true), 1, "Plain Guide Stepped Attractor"},
                    {FixtureCall("RegistryChecks", "SetActive", "Plain", false), 1, "Guide Stepped Attractor"},
                    {[](GameBench& b) { b.Call("BenchScene", "Destroy", {GameBench::String("Guide")}); }, 1,
                     "Stepped Attractor"},
                    {[](GameBench& b) { EXPECT_TRUE(b.LoadLevel(0)); }, 1, ""},
                },
                "RegistryChecks", "Names");
            EXPECT_EQ(bench.Log().CountFailures("has no step of key 0"), 1);
        });
}

struct RadiusCase
{
    const char* name;
    float scale;
    float rangeRadius;
    // Negative: no solid core.
    float solidRadius;
    bool solidFirst;
    float distance;
    const char* found;
    float outer;
    float inner;
    float strength;
};

TEST(ForceWellTest, RadiiAndTheStrengthInsideBetweenAndOutsideThem)
{
    // Default strengths: 700 at the outer radius, 500 at the inner one.
    const RadiusCase cases[] = {
        {"inside the core", 1.0F, 4.0F, 1.0F, false, 0.5F, "range=4 solid=1", 4.0F, 1.0F, 500.0F - 100.0F / 3.0F},
        {"at the core", 1.0F, 4.0F, 1.0F, false, 1.0F, "range=4 solid=1", 4.0F, 1.0F, 500.0F},
        {"between the radii", 1.0F, 4.0F, 1.0F, false, 2.5F, "range=4 solid=1", 4.0F, 1.0F, 600.0F},
        {"at the range", 1.0F, 4.0F, 1.0F, false, 4.0F, "range=4 solid=1", 4.0F, 1.0F, 700.0F},
        {"outside the range", 1.0F, 4.0F, 1.0F, false, 7.0F, "range=4 solid=1", 4.0F, 1.0F, 900.0F},
        // The range scales with x, the core's radius is taken as stored.
        {"scaled", 2.0F, 4.0F, 1.0F, false, 4.5F, "range=4 solid=1", 8.0F, 1.0F, 600.0F},
        {"no core: half the x scale", 3.0F, 2.0F, -1.0F, false, 3.0F, "range=2 solid=none", 6.0F, 1.5F,
         500.0F + 200.0F / 3.0F},
        // The range is the first sphere, trigger or not: here the core, so
        // the radii are equal and the strength is infinite.
        {"solid sphere first", 1.0F, 4.0F, 1.0F, true, 2.0F, "range=1 solid=1", 1.0F, 1.0F, kInfinity},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const RadiusCase& row : cases)
            {
                SCOPED_TRACE(row.name);
                float scale = row.scale;
                float range = row.rangeRadius;
                float solid = row.solidRadius;
                bool solidFirst = row.solidFirst;
                bench.Call("WellArithmetic", "MakePlain", {&scale, &range, &solid, &solidFirst});
                bench.StepFrames(1);
                EXPECT_EQ(bench.Text("WellArithmetic", "FoundColliders"), row.found);
                EXPECT_FLOAT_EQ(bench.Value<float>("WellArithmetic", "Outer"), row.outer);
                EXPECT_FLOAT_EQ(bench.Value<float>("WellArithmetic", "Inner"), row.inner);
                float distance = row.distance;
                EXPECT_FLOAT_EQ(bench.Value<float>("WellArithmetic", "StrengthAt", {&distance}), row.strength);
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}

TEST(ForceWellTest, TheSignedStrengthPushesWhenChargeAndStrengthAgreeAndTheDirectionStaysInThePlane)
{
    struct SignCase
    {
        float charge;
        float outer;
        float inner;
        float expected;
    };
    // 2.5 from a well of radii 1 and 4: a raw strength of ±600. The sign of
    // 0 counts as positive; only the charge's sign counts.
    const SignCase cases[] = {
        {1.0F, 700.0F, 500.0F, -600.0F},    {0.0F, 700.0F, 500.0F, -600.0F},  {-1.0F, 700.0F, 500.0F, 600.0F},
        {-0.001F, 700.0F, 500.0F, 600.0F},  {1.0F, -700.0F, -500.0F, 600.0F}, {0.0F, -700.0F, -500.0F, 600.0F},
        {-1.0F, -700.0F, -500.0F, -600.0F},
    };
    struct DirectionCase
    {
        const char* name;
        Vector3f position;
        Vector3f expected;
    };
    // The well stands at (3, 2, 0).
    const DirectionCase directions[] = {
        {"z ignored", Vector3f(0.0F, -2.0F, 7.0F), Vector3f(0.6F, 0.8F, 0.0F)},
        {"at the centre", Vector3f(3.0F, 2.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F)},
        {"straight behind the centre", Vector3f(3.0F, 2.0F, -5.0F), Vector3f(0.0F, 0.0F, 0.0F)},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            float scale = 1.0F;
            float range = 4.0F;
            float solid = 1.0F;
            bool solidFirst = false;
            bench.Call("WellArithmetic", "MakePlain", {&scale, &range, &solid, &solidFirst});
            bench.StepFrames(1);
            for (const SignCase& row : cases)
            {
                float charge = row.charge;
                float outer = row.outer;
                float inner = row.inner;
                float distance = 2.5F;
                EXPECT_FLOAT_EQ(
                    bench.Value<float>("WellArithmetic", "SignedStrength", {&outer, &inner, &charge, &distance}),
                    row.expected)
                    << "charge " << row.charge << ", strengths " << row.outer << "/" << row.inner;
            }
            for (const DirectionCase& row : directions)
            {
                Vector3f position = row.position;
                const Vector3f direction = bench.Value<Vector3f>("WellArithmetic", "DirectionTo", {&position});
                EXPECT_TRUE(CompareApproximately(direction, row.expected, 1e-6F))
                    << row.name << ": " << direction.x << " " << direction.y << " " << direction.z;
            }
        });
}

TEST(ForceWellTest, AnAttractorPullsEveryChargeAlikeWhereAPlainWellPushesSome)
{
    struct PairCase
    {
        float outer;
        float inner;
        float charge;
        // The plain well's acceleration along x; the attractor's is +600.
        float plain;
    };
    // 2.5 to the left of both wells: the direction to them is +x.
    const PairCase cases[] = {
        {700.0F, 500.0F, 1.0F, -600.0F},  {700.0F, 500.0F, 0.0F, -600.0F},    {700.0F, 500.0F, -1.0F, 600.0F},
        {-700.0F, -500.0F, 1.0F, 600.0F}, {-700.0F, -500.0F, -1.0F, -600.0F},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const PairCase& row : cases)
            {
                SCOPED_TRACE(testing::Message() << "charge " << row.charge << ", strengths " << row.outer);
                float outer = row.outer;
                float inner = row.inner;
                bench.Call("WellArithmetic", "MakePair", {&outer, &inner});
                bench.StepFrames(1);
                Vector3f position(-2.5F, 0.0F, 0.0F);
                float charge = row.charge;
                const auto acceleration = [&](const char* well) {
                    return bench.Value<Vector3f>("WellArithmetic", "Acceleration",
                                                 {GameBench::String(well), &position, &charge});
                };
                EXPECT_TRUE(CompareApproximately(acceleration("ForceWell"), Vector3f(row.plain, 0.0F, 0.0F), 1e-3F));
                EXPECT_TRUE(CompareApproximately(acceleration("AttractorWell"), Vector3f(600.0F, 0.0F, 0.0F), 1e-3F));
                // The change over one step is the acceleration times the step;
                // the velocity passed in comes back untouched.
                for (const char* well : {"ForceWell", "AttractorWell"})
                {
                    const float along = std::string(well) == "AttractorWell" ? 600.0F : row.plain;
                    const Vector3f change = bench.Value<Vector3f>("WellArithmetic", "VelocityChange",
                                                                  {GameBench::String(well), &position, &charge});
                    EXPECT_TRUE(CompareApproximately(change, Vector3f(along * kFixedStep, 0.0F, 0.0F), 1e-5F)) << well;
                    EXPECT_EQ(bench.Value<Vector3f>("WellArithmetic", "VelocityAfter"), Vector3f(1.0F, 2.0F, 3.0F));
                }
                bench.Call("BenchScene", "Clear");
                bench.StepFrames(1);
            }
        });
}

bool SameVector(const Vector3f& a, const Vector3f& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (!(a[axis] == b[axis]) && !(std::isnan(a[axis]) && std::isnan(b[axis])))
            return false;
    }
    return true;
}

struct GuideCase
{
    const char* name;
    // Strengths of the guide well (radii 1 and 4 at the origin, target at
    // (10, 0, 0)), or the scripted acceleration when scripted.
    bool scripted;
    float outer;
    float inner;
    Vector3f acceleration;
    float pullLimit;
    Vector3f position;
    float charge;
    Vector3f velocity;
    bool steered;
    // The velocity left: its sideways part (y) damped by 1/s over one step.
    bool damped;
    // Log lines with logSteering on.
    int lines;
};

TEST(GuideWellTest, SteeringTurnsTheChangeOntoTheTargetAxisAndDampsReversedBodiesSideways)
{
    const Vector3f nearAxis(-2.5F, 0.25F, 0.0F); // the pull 5.7 degrees off the axis
    const Vector3f offAxis(-2.5F, 1.5F, 0.0F);   // 31 degrees off
    const Vector3f none(0.0F, 0.0F, 0.0F);
    // A charge of -1 is pulled in by the positive strengths.
    const GuideCase cases[] = {
        {"pull outside its limit", false, 700.0F, 500.0F, none, 15.0F, offAxis, -1.0F, Vector3f(-3.0F, 1.0F, 0.0F),
         false, false, 1},
        {"pull inside, flying towards the target", false, 700.0F, 500.0F, none, 15.0F, nearAxis, -1.0F,
         Vector3f(3.0F, 1.0F, 0.0F), true, false, 2},
        {"pull inside, flying back within its limit", false, 700.0F, 500.0F, none, 15.0F, nearAxis, -1.0F,
         Vector3f(-3.0F, 1.0F, 0.0F), true, true, 3},
        {"pull inside, flying back outside its limit", false, 700.0F, 500.0F, none, 15.0F, nearAxis, -1.0F,
         Vector3f(-1.0F, 1.0F, 0.0F), true, false, 2},
        {"pushed away from the target", false, 700.0F, 500.0F, none, 15.0F, nearAxis, 1.0F, Vector3f(-3.0F, 1.0F, 0.0F),
         false, false, 1},
        // A zero vector is at right angles to anything.
        {"a body at rest", false, 700.0F, 500.0F, none, 15.0F, nearAxis, -1.0F, none, true, false, 2},
        // The strengths cross zero halfway between the radii.
        {"no change, limit 15", false, -100.0F, 100.0F, none, 15.0F, Vector3f(-2.5F, 0.0F, 0.0F), -1.0F,
         Vector3f(-3.0F, 1.0F, 0.0F), false, false, 1},
        {"no change, limit 180", false, -100.0F, 100.0F, none, 180.0F, Vector3f(-2.5F, 0.0F, 0.0F), -1.0F,
         Vector3f(-3.0F, 1.0F, 0.0F), true, true, 3},
        // NaN angles count as past their limits.
        {"a change with an infinite part", true, 0.0F, 0.0F, Vector3f(kInfinity, 0.0F, 0.0F), 15.0F, nearAxis, -1.0F,
         Vector3f(-3.0F, 1.0F, 0.0F), false, false, 1},
        {"a velocity with an infinite part", false, 700.0F, 500.0F, none, 15.0F, nearAxis, -1.0F,
         Vector3f(-kInfinity, 1.0F, 0.0F), true, false, 2},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const GuideCase& row : cases)
            {
                for (const bool logging : {false, true})
                {
                    SCOPED_TRACE(testing::Message() << row.name << (logging ? ", logging" : ""));
                    bool logSteering = logging;
                    if (row.scripted)
                    {
                        Vector3f acceleration = row.acceleration;
                        bench.Call("GuideChecks", "MakeScripted", {&acceleration, &logSteering});
                    }
                    else
                    {
                        float outer = row.outer;
                        float inner = row.inner;
                        float pullLimit = row.pullLimit;
                        bool withTarget = true;
                        bench.Call("GuideChecks", "Make", {&outer, &inner, &pullLimit, &logSteering, &withTarget});
                    }
                    bench.StepFrames(1);
                    bench.Log().TakeLines();

                    Vector3f position = row.position;
                    float charge = row.charge;
                    Vector3f velocity = row.velocity;
                    const Vector3f change =
                        bench.Value<Vector3f>("GuideChecks", "Change", {&position, &charge, &velocity});
                    const Vector3f inherited = bench.Value<Vector3f>("GuideChecks", "Inherited");
                    const Vector3f left = bench.Value<Vector3f>("GuideChecks", "Velocity");
                    EXPECT_EQ(int(bench.Log().TakeLines().size()), logging ? row.lines : 0);
                    if (row.steered)
                    {
                        // Onto the axis, the size kept.
                        const float size = Magnitude(inherited);
                        EXPECT_TRUE(CompareApproximately(change, Vector3f(size, 0.0F, 0.0F), 1e-5F))
                            << change.x << " " << change.y << " " << change.z;
                    }
                    else
                    {
                        EXPECT_TRUE(SameVector(change, inherited)) << change.x << " " << change.y << " " << change.z;
                    }
                    const Vector3f expectedVelocity =
                        row.damped ? Vector3f(row.velocity.x, row.velocity.y * (1.0F - kFixedStep), row.velocity.z)
                                   : row.velocity;
                    EXPECT_TRUE(SameVector(left, expectedVelocity)) << left.x << " " << left.y << " " << left.z;
                    bench.Call("BenchScene", "Clear");
                    bench.StepFrames(1);
                }
            }
        });
}

TEST(GuideWellTest, WithoutATargetItActsAsAPlainWellAndSaysSoOnce)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Log().Expect("has no guide target");
            float outer = 700.0F;
            float inner = 500.0F;
            float pullLimit = 15.0F;
            bool logSteering = true;
            bool withTarget = false;
            bench.Call("GuideChecks", "Make", {&outer, &inner, &pullLimit, &logSteering, &withTarget});
            bench.StepFrames(1);
            for (int call = 0; call < 3; ++call)
            {
                Vector3f position(-2.5F, 0.25F, 0.0F);
                float charge = -1.0F;
                Vector3f velocity(-3.0F, 1.0F, 0.0F);
                const Vector3f change = bench.Value<Vector3f>("GuideChecks", "Change", {&position, &charge, &velocity});
                EXPECT_TRUE(SameVector(change, bench.Value<Vector3f>("GuideChecks", "Inherited")));
                EXPECT_TRUE(SameVector(bench.Value<Vector3f>("GuideChecks", "Velocity"), velocity));
            }
            EXPECT_EQ(bench.Log().CountFailures("has no guide target"), 1);
        });
}

// One flight of the body through the well's range, fixed step by fixed step
// (FlightChecks: velocity scale 0.995, a pulled charge).
struct Flight
{
    std::vector<Vector3f> velocities;
    std::vector<Vector3f> accelerations;
    std::string entered;
    std::string stayed;
    std::string wellContacts;
    std::string childContacts;
};

Flight Fly(GameBench& bench, bool ignoreWellLayer)
{
    bool ignore = ignoreWellLayer;
    bench.Call("FlightChecks", "Make", {&ignore});
    // 100 frames of 1/30 s: the body crosses the range and leaves it.
    bench.StepFrames(100);
    Flight flight;
    const int steps = bench.Value<int>("FlightChecks", "Steps");
    for (int index = 0; index < steps; ++index)
    {
        flight.velocities.push_back(bench.Value<Vector3f>("FlightChecks", "Velocity", {&index}));
        flight.accelerations.push_back(bench.Value<Vector3f>("FlightChecks", "Acceleration", {&index}));
    }
    flight.entered = bench.Text("FlightChecks", "Entered");
    flight.stayed = bench.Text("FlightChecks", "Stayed");
    flight.wellContacts = bench.Text("FlightChecks", "Contacts", {GameBench::String("Well")});
    flight.childContacts = bench.Text("FlightChecks", "Contacts", {GameBench::String("Well Child")});
    return flight;
}

std::vector<int> Steps(const std::string& text)
{
    std::vector<int> steps;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        steps.push_back(std::stoi(text.substr(start, end - start)));
        start = end + 1;
    }
    return steps;
}

TEST(WellReceiverTest, ARealFlightIsScaledAndAcceleratedInEveryStepInsideTheRangeFromTheSecondOn)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            const Flight flight = Fly(bench, false);
            const std::vector<int> entered = Steps(flight.entered);
            const std::vector<int> stayed = Steps(flight.stayed);
            ASSERT_EQ(entered.size(), 1u);
            ASSERT_GT(stayed.size(), 50u);
            // The stays follow the entry without a gap, and the body leaves
            // before the flight ends.
            EXPECT_EQ(stayed.front(), entered.front() + 1);
            EXPECT_EQ(stayed.back() - stayed.front() + 1, int(stayed.size()));
            ASSERT_LT(stayed.back() + 2, int(flight.velocities.size()));

            // Step k starts with velocity v[k]. A stay in step k scales the
            // velocity the step's physics left, and queues the acceleration at
            // the position the step left (where step k + 1 starts) for step
            // k + 1's physics.
            const auto stayedIn = [&](int step) { return step >= stayed.front() && step <= stayed.back(); };
            const float scale = 0.995F;
            int changed = 0;
            for (int step = 1; step + 1 < int(flight.velocities.size()); ++step)
            {
                Vector3f expected = flight.velocities[size_t(step)];
                if (stayedIn(step - 1))
                    expected += flight.accelerations[size_t(step)] * kFixedStep * kFixedStep;
                if (stayedIn(step))
                    expected *= scale;
                const Vector3f& seen = flight.velocities[size_t(step + 1)];
                EXPECT_TRUE(CompareApproximately(seen, expected, 2e-5F))
                    << "step " << step << ": " << seen.x << " " << seen.y << " against " << expected.x << " "
                    << expected.y;
                if (seen != flight.velocities[size_t(step)])
                    ++changed;
                else
                    EXPECT_FALSE(stayedIn(step) || stayedIn(step - 1)) << "step " << step;
            }
            // Unchanged in the entry step and outside the range; changed in
            // every step after a stay.
            EXPECT_EQ(changed, int(stayed.size()) + 1);
            EXPECT_EQ(flight.velocities[size_t(entered.front() + 1)], flight.velocities[size_t(entered.front())]);

            // The well and its child hear the contact once per stay.
            EXPECT_EQ(flight.wellContacts, flight.stayed);
            EXPECT_EQ(flight.childContacts, flight.stayed);
        });
}

TEST(WellReceiverTest, AWellOnAnIgnoredLayerNeitherActsNorHearsOfTheBody)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            const Flight flight = Fly(bench, true);
            ASSERT_FALSE(flight.stayed.empty());
            for (const Vector3f& velocity : flight.velocities)
                EXPECT_EQ(velocity, Vector3f(5.0F, 0.0F, 0.0F));
            EXPECT_EQ(flight.wellContacts, "");
            EXPECT_EQ(flight.childContacts, "");
        });
}
} // namespace
