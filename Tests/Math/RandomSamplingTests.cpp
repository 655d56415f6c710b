/*
 * Checks both the results of the random sampling helpers and how many numbers they draw. The count
 * matters because an extra or missing draw would shift everything taken later from the same
 * generator. DrawsSince finds it by replaying a generator from the same seed until the states
 * agree, so the seed passed to it must be the one the tested generator started from.
 */
#include "Runtime/Math/RandomSampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

namespace
{
// How many Get calls moved a generator from seed to its current state.
int DrawsSince(UInt32 seed, const Rand& generator)
{
    Rand counter(seed);
    for (int draws = 0; draws < 16; ++draws)
    {
        if (counter.GetState() == generator.GetState())
            return draws;
        counter.Get();
    }
    // Reached when up to 15 draws do not explain the state; -1 matches no expected count.
    return -1;
}

TEST(RandomSampling, RandomRangeCoversItsHalfOpenRangeInEitherDirection)
{
    struct Case
    {
        int a;
        int b;
        std::set<int> allowed;
    };
    const Case cases[] = {
        {3, 3, {3}},
        {0, 1, {0}},
        {5, 2, {5, 4, 3}},
        {-2, 2, {-2, -1, 0, 1}},
    };
    for (const Case& c : cases)
    {
        Rand generator(11);
        std::set<int> seen;
        for (int i = 0; i < 200; ++i)
            seen.insert(RandomRange(generator, c.a, c.b));
        // Comparing whole sets checks two things at once: no value falls outside the range, and
        // 200 draws reach every value in it.
        EXPECT_EQ(seen, c.allowed) << c.a << ", " << c.b;
    }

    // Equal arguments make no draw; others one.
    Rand generator(4);
    RandomRange(generator, 7, 7);
    EXPECT_EQ(DrawsSince(4, generator), 0);
    // Only 7 can come out, yet a number is still drawn.
    RandomRange(generator, 7, 8);
    EXPECT_EQ(DrawsSince(4, generator), 1);

    // The widest ranges wrap in unsigned arithmetic (clean under UBSan).
    Rand wide(8);
    Rand mirror(8);
    for (int i = 0; i < 64; ++i)
    {
        // The span is 0xFFFFFFFF, so the remainder is at most 0xFFFFFFFE and INT_MAX stays
        // excluded. The two generators advance together, one draw per line.
        EXPECT_EQ(RandomRange(wide, INT_MIN, INT_MAX), int(0x80000000U + mirror.Get() % 0xFFFFFFFFU));
        EXPECT_EQ(RandomRange(wide, INT_MAX, INT_MIN), int(0x7FFFFFFFU - mirror.Get() % 0xFFFFFFFFU));
    }
}

TEST(RandomSampling, EachHelperTakesItsDrawsAndLandsWhereItShould)
{
    struct Case
    {
        const char* name;
        int draws;
        // The result's length, 1 for a point inside the unit ball, or the
        // weights' sum; anything else fails.
        float (*run)(Rand&);
    };
    const Case cases[] = {
        {"RandomUnitVector", 2, [](Rand& r) { return Magnitude(RandomUnitVector(r)); }},
        {"RandomPointInsideUnitSphere", 3, [](Rand& r) { return Magnitude(RandomPointInsideUnitSphere(r)) <= 1.000001F ? 1.0F : 0.0F; }},
        {"RandomPointOnUnitCircle", 1, [](Rand& r) { return Magnitude(RandomPointOnUnitCircle(r)); }},
        {"RandomPointInsideUnitCircle", 2, [](Rand& r) { return Magnitude(RandomPointInsideUnitCircle(r)) <= 1.000001F ? 1.0F : 0.0F; }},
        {"RandomBarycentric", 2,
         [](Rand& r)
         {
             const Vector3f w = RandomBarycentric(r);
             // The last weight may fall a little below zero through rounding. The value -1 fails
             // the comparison with 1.
             return w.x >= 0.0F && w.y >= 0.0F && w.z >= -1e-6F ? w.x + w.y + w.z : -1.0F;
         }},
        {"RandomBarycentricOnEdge", 3,
         [](Rand& r)
         {
             const Vector3f w = RandomBarycentricOnEdge(r);
             const int zeros = int(w.x == 0.0F) + int(w.y == 0.0F) + int(w.z == 0.0F);
             return zeros >= 1 ? w.x + w.y + w.z : -1.0F;
         }},
    };
    for (const Case& c : cases)
    {
        for (UInt32 seed = 1; seed < 200; ++seed)
        {
            // A fresh generator per seed keeps the draw count tied to that seed alone.
            Rand generator(seed);
            EXPECT_NEAR(c.run(generator), 1.0F, 2e-6F) << c.name << " seed " << seed;
            EXPECT_EQ(DrawsSince(seed, generator), c.draws) << c.name;
        }
    }
}

TEST(RandomSampling, AFullFirstDrawGivesTheSouthPole)
{
    // With x = 0 the next output is w ^ (w >> 19): 0x7FFFF0 gives 0x7FFFFF.
    Rand generator;
    generator.SetState({0U, 0U, 0U, 0x7FFFF0U});
    // All 23 low bits set make the first draw exactly 1. At z = -1 a unit vector has nothing left
    // for x and y.
    const Vector3f pole = RandomUnitVector(generator);
    EXPECT_EQ(pole.z, -1.0F);
    EXPECT_EQ(pole.x, 0.0F);
    EXPECT_EQ(pole.y, 0.0F);
}
} // namespace
