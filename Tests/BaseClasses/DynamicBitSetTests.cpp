/*
 * Checks how bits are packed into 32-bit words and what resizing does to old, new and unused bits.
 * The resize cases run through one parameterized test that writes bits as text and compares the
 * result the same way.
 */
#include "Runtime/BaseClasses/DynamicBitSet.h"

#include <gtest/gtest.h>

namespace
{
// Bit 0 comes first, so the text reads in the opposite direction to a binary number.
std::string Bits(const DynamicBitSet& set)
{
    std::string text;
    for (size_t bit = 0; bit < set.GetBitCount(); ++bit)
        text += set.Test(bit) ? '1' : '0';
    return text;
}

// Bits above the count in the last word must stay 0.
bool TailIsClear(const DynamicBitSet& set)
{
    const size_t used = set.GetBitCount() & 31;
    // With 40 bits, used is 8 and the second word shifted right by 8 must be 0. The earlier
    // conditions avoid indexing an empty set and skip a last word that is full.
    return set.GetWordCount() == 0 || used == 0 || (set.GetWords()[set.GetWordCount() - 1] >> used) == 0;
}

TEST(DynamicBitSetTest, BitsLiveInThirtyTwoBitWords)
{
    DynamicBitSet set(70);
    EXPECT_EQ(set.GetWordCount(), 3u);
    set.Set(0);
    set.Set(33);
    set.Assign(69, true);
    EXPECT_EQ(set.GetWords()[0], 1u);
    EXPECT_EQ(set.GetWords()[1], 2u);
    // Bit 69 is 2 * 32 + 5, so it is bit 5 of the third word.
    EXPECT_EQ(set.GetWords()[2], 1u << 5);
    set.Clear(33);
    set.Assign(0, false);
    EXPECT_FALSE(set.Test(33));
    EXPECT_FALSE(set.Test(0));
    EXPECT_TRUE(set.Test(69));

    set.Initialize(0);
    EXPECT_EQ(set.GetWordCount(), 0u);
}

struct ResizeCase
{
    size_t from;
    // One character per bit, and no more than from of them, because the test assigns up to the
    // terminator.
    const char* setBits;
    size_t to;
    bool value;
    const char* expected;
};

class DynamicBitSetResizeTest : public testing::TestWithParam<ResizeCase>
{
};

TEST_P(DynamicBitSetResizeTest, KeepsTheCommonBitsAndFillsNewOnesWithTheValue)
{
    const ResizeCase& c = GetParam();
    DynamicBitSet set(c.from);
    for (size_t bit = 0; c.setBits[bit] != '\0'; ++bit)
        set.Assign(bit, c.setBits[bit] == '1');
    set.Resize(c.to, c.value);
    EXPECT_EQ(Bits(set), c.expected);
    EXPECT_TRUE(TailIsClear(set));
}

std::string Ones(size_t count)
{
    return std::string(count, '1');
}

// These strings live as long as the program because the cases below keep pointers into them.
const std::string k31Ones = Ones(31);
const std::string k40 = "10" + Ones(38);
const std::string k64 = "10" + Ones(62);

// Growing 3 to 40 crosses a word, 64 ends exactly on one, and the last cases shrink to and grow
// from nothing.
INSTANTIATE_TEST_SUITE_P(Cases, DynamicBitSetResizeTest,
                         testing::Values(ResizeCase{3, "101", 3, true, "101"}, ResizeCase{3, "101", 5, false, "10100"},
                                         ResizeCase{3, "101", 5, true, "10111"},
                                         ResizeCase{3, "101", 40, true, k40.c_str()},
                                         ResizeCase{3, "101", 64, true, k64.c_str()},
                                         ResizeCase{31, k31Ones.c_str(), 2, false, "11"},
                                         ResizeCase{5, "11111", 0, true, ""}, ResizeCase{0, "", 4, true, "1111"}));
} // namespace
