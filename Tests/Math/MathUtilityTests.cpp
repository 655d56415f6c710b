/*
 * Checks the scalar helpers at the points where they change behaviour: powers of two and their
 * neighbours, the ends of the clamp range, and negative or overlong inputs to the two wrapping
 * functions.
 */
#include "Runtime/Math/MathUtility.h"

#include <gtest/gtest.h>

TEST(MathUtility, DegreeFactorsAreFoldedInSinglePrecision)
{
    // The constants must match exactly; the conversions below may differ by a few units in the
    // last place.
    EXPECT_EQ(kDeg2Rad, 0.017453294F);
    EXPECT_EQ(kRad2Deg, 57.295776F);
    EXPECT_FLOAT_EQ(Deg2Rad(180.0F), kPI);
    EXPECT_FLOAT_EQ(Rad2Deg(kPI), 180.0F);
}

TEST(MathUtility, NextPowerOfTwoBoundaries)
{
    struct Case
    {
        uint32_t value;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 0},
        {1, 1},
        {2, 2},
        {3, 4},
        {5, 8},
        {8, 8},
        {9, 16},
        {1023, 1024},
        {1024, 1024},
        {1025, 2048},
        {0x40000001U, 0x80000000U},
        {0x80000000U, 0x80000000U},
        // No 32-bit power of two is large enough.
        {0x80000001U, 0},
        {0xFFFFFFFFU, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextPowerOfTwo(c.value), c.expected) << "value " << c.value;
}

TEST(MathUtility, MirrorRepeatReflectsOverTheLength)
{
    struct Case
    {
        float t;
        float length;
        float expected;
    };
    // The pattern repeats every two lengths: 1.25 is 0.25 past the end and comes back to 0.75,
    // while 2.25 has started the next period.
    const Case cases[] = {
        {1.25F, 1.0F, 0.75F}, {0.25F, 1.0F, 0.25F}, {2.25F, 1.0F, 0.25F}, {-0.25F, 1.0F, 0.25F}, {3.0F, 2.0F, 1.0F},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(MirrorRepeat(c.t, c.length), c.expected) << "t " << c.t << " length " << c.length;
}

TEST(MathUtility, ClampTreatsNotANumberAsMinimum)
{
    EXPECT_EQ(Clamp01(-0.5F), 0.0F);
    EXPECT_EQ(Clamp01(1.5F), 1.0F);
    EXPECT_EQ(Clamp01(0.25F), 0.25F);
    // Comparisons with NaN are false, so this result depends on how the clamp orders its tests.
    EXPECT_EQ(Clamp01(NAN), 0.0F);
}

TEST(MathUtility, RepeatWrapsIntoZeroToLength)
{
    struct Case
    {
        float t;
        float length;
        float expected;
    };
    // Negative input wraps upward, -0.25 to 0.75, instead of keeping its sign as fmod would. The
    // length itself wraps to 0.
    const Case cases[] = {
        {-0.25F, 1.0F, 0.75F}, {1.25F, 1.0F, 0.25F},           {0.5F, 1.0F, 0.5F},
        {2.0F, 1.0F, 0.0F},    {kPI + 0.1F, k2PI, kPI + 0.1F}, {-0.1F, k2PI, k2PI - 0.1F},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Repeat(c.t, c.length), c.expected) << "t " << c.t << " length " << c.length;
}
