#include "Runtime/Math/Rand.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <bit>
#include <vector>

namespace
{
TEST(Rand, SeedingFillsTheFourWords)
{
    struct Case
    {
        UInt32 seed;
        std::array<UInt32, 4> state;
    };
    const Case cases[] = {
        {0, {0U, 1U, 1812433254U, 1900727103U}},
        {1, {1U, 1812433254U, 1900727103U, 3690981084U}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rand(c.seed).GetState(), c.state) << c.seed;

    // The chained definition equals the closed form every user may rely on:
    // y = s·1812433253 + 1, z = s·88293849 + 1812433254,
    // w = s·1790253981 + 1900727103.
    for (UInt32 seed : {0U, 1U, 2U, 12345U, 0xFFFFFFFFU, 0x80000001U})
    {
        const std::array<UInt32, 4> state = Rand(seed).GetState();
        EXPECT_EQ(state[1], seed * 1812433253U + 1U) << seed;
        EXPECT_EQ(state[2], seed * 88293849U + 1812433254U) << seed;
        EXPECT_EQ(state[3], seed * 1790253981U + 1900727103U) << seed;
    }
}

TEST(Rand, SequenceFollowsTheXorshiftStepAndRestartsWhenSeededAgain)
{
    // The step written out independently on the stored words.
    Rand generator(7);
    std::array<UInt32, 4> s = generator.GetState();
    std::vector<UInt32> first;
    for (int i = 0; i < 64; ++i)
    {
        const UInt32 t = s[0] ^ (s[0] << 11);
        s = {s[1], s[2], s[3], s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8)};
        const UInt32 value = generator.Get();
        ASSERT_EQ(value, s[3]) << i;
        first.push_back(value);
    }
    generator.SetSeed(7);
    Rand twin(7);
    for (UInt32 expected : first)
    {
        EXPECT_EQ(generator.Get(), expected);
        EXPECT_EQ(twin.Get(), expected);
    }
}

TEST(Rand, GetFloatCoversZeroToOneInclusive)
{
    // The scale is one unit above 2^-23, so the largest masked value gives
    // exactly 1 and nothing exceeds it.
    const float scale = std::bit_cast<float>(UInt32(0x34000001U));
    EXPECT_EQ(float(0x7FFFFFU) * scale, 1.0F);
    EXPECT_GT(scale, 1.0F / 8388608.0F);

    Rand generator(3);
    Rand mirror(3);
    for (int i = 0; i < 4096; ++i)
    {
        const float value = generator.GetFloat();
        EXPECT_EQ(value, float(mirror.Get() & 0x7FFFFFU) * scale);
        EXPECT_GE(value, 0.0F);
        EXPECT_LE(value, 1.0F);
    }
}

// A generator whose next output is low23: with x = 0 the output is
// w ^ (w >> 19), solved for w from the top bit down.
Rand GeneratorWhoseNextLowBitsAre(UInt32 low23)
{
    UInt32 w = 0;
    for (int bit = 31; bit >= 0; --bit)
    {
        const UInt32 wanted = (low23 >> bit) & 1U;
        const UInt32 shifted = bit + 19 <= 31 ? (w >> (bit + 19)) & 1U : 0U;
        w |= (wanted ^ shifted) << bit;
    }
    Rand generator;
    generator.SetState({0U, 0U, 0U, w});
    return generator;
}

TEST(Rand, RangedRandomReachesBothEndsAndCubeDrawsThreeTimes)
{
    Rand low = GeneratorWhoseNextLowBitsAre(0U);
    Rand high = GeneratorWhoseNextLowBitsAre(0x7FFFFFU);
    {
        Rand probe = high;
        EXPECT_EQ(probe.Get() & 0x7FFFFFU, 0x7FFFFFU);
    }
    // r = 0 gives b, r = 1 gives a.
    EXPECT_EQ(RangedRandom(low, -3.5F, 10.0F), 10.0F);
    EXPECT_EQ(RangedRandom(high, -3.5F, 10.0F), -3.5F);

    // The two products and one sum, rounded each in single precision.
    Rand generator(99);
    Rand mirror(99);
    for (int i = 0; i < 256; ++i)
    {
        const float r = mirror.GetFloat();
        const float a = 0.1F * float(i) - 7.0F;
        const float b = 3.0F;
        const float fromA = a * r;
        const float fromB = b * (1.0F - r);
        EXPECT_EQ(RangedRandom(generator, a, b), fromA + fromB);
    }

    Rand cube(5);
    Rand counted(5);
    EXPECT_EQ(RandomPointInsideCube(cube, Vector3f(0.0F, 0.0F, 0.0F)), Vector3f(0.0F, 0.0F, 0.0F));
    for (int i = 0; i < 3; ++i)
        counted.Get();
    EXPECT_EQ(cube.GetState(), counted.GetState());

    Rand inside(6);
    for (int i = 0; i < 256; ++i)
    {
        const Vector3f point = RandomPointInsideCube(inside, Vector3f(1.0F, 2.0F, 0.5F));
        EXPECT_LE(std::abs(point.x), 1.0F);
        EXPECT_LE(std::abs(point.y), 2.0F);
        EXPECT_LE(std::abs(point.z), 0.5F);
    }
}

TEST(Rand, GlobalGeneratorStartsFromSeedOne)
{
    // Nothing else in this binary draws from it.
    EXPECT_EQ(GetGlobalRand().GetState(), Rand(1).GetState());
}
} // namespace
