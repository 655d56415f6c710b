/*
 * Checks three ways of packing numbers into a tight stream of bits: floats as steps over their
 * range, integers at the width of the largest, and quaternions as three components with a small
 * header. Each test packs known values, compares the stored width, bytes or words with ones worked
 * out by hand, and mostly unpacks them again. Items follow one another from the low bit upwards
 * without padding, so one item can cross a byte boundary. The expected words assume a
 * little-endian machine.
 */
#include "Runtime/Filters/Mesh/PackedFloatVector.h"
#include "Runtime/Filters/Mesh/PackedIntVector.h"
#include "Runtime/Filters/Mesh/PackedQuatVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
std::vector<UInt8> Bytes(const dynamic_array<UInt8>& data)
{
    return std::vector<UInt8>(data.begin(), data.end());
}

// The copy reads a word from a byte array without breaking alignment or aliasing rules. The index
// counts words, and the caller must keep it inside the data.
UInt32 Word(const dynamic_array<UInt8>& data, std::size_t index)
{
    UInt32 word;
    std::memcpy(&word, data.data() + 4 * index, 4);
    return word;
}
} // namespace

TEST(PackedFloatVector, QuantisesOverTheRangeAndUnpacksTheEndsExactly)
{
    const float values[] = {1.0F, 3.0F};
    PackedFloatVector vector;
    vector.PackFloats(values, 1, 4, 2, 4, false);
    EXPECT_EQ(vector.m_Start, 1.0F);
    EXPECT_EQ(vector.m_Range, 2.0F);
    EXPECT_EQ(vector.m_BitSize, 4);
    EXPECT_EQ(vector.m_NumItems, 2u);
    // Codes 0 and 15, the first in the low bits.
    EXPECT_EQ(Bytes(vector.m_Data), (std::vector<UInt8>{0xF0}));
    float out[2] = {};
    // A first item of 0 with a count of -1 unpacks everything.
    vector.UnpackFloats(out, 1, 4, 0, -1);
    EXPECT_EQ(out[0], 1.0F);
    EXPECT_EQ(out[1], 3.0F);
}

TEST(PackedFloatVector, ChunksAreReadAndWrittenWithTheirStrideAndFirstItem)
{
    // Two items of each 12-byte chunk; the third float is skipped.
    const float chunks[] = {0.0F, 1.0F, 99.0F, 2.0F, 3.0F, 99.0F, 4.0F, 5.0F, 99.0F};
    PackedFloatVector vector;
    vector.PackFloats(chunks, 2, 12, 3, 8, false);
    EXPECT_EQ(vector.m_NumItems, 6u);
    // The range covers only the floats that are packed; had the 99s been read it would be 99.
    EXPECT_EQ(vector.m_Range, 5.0F);
    float out[4] = {-1.0F, -1.0F, -1.0F, -1.0F};
    // Takes two items from item 3 on and writes them 8 bytes apart, so out[1] and out[3] are
    // skipped. The tolerance below is one 8-bit step over the range of 5.
    vector.UnpackFloats(out, 1, 8, 3, 2);
    EXPECT_NEAR(out[0], 3.0F, 5.0F / 255);
    EXPECT_EQ(out[1], -1.0F);
    EXPECT_NEAR(out[2], 4.0F, 5.0F / 255);
}

TEST(PackedFloatVector, AdjustedWidthFollowsTheRange)
{
    struct Case
    {
        float range;
        int width;
    };
    // The width asked for, 16 bits, is meant for a range of 1 and changes by one bit for each
    // doubling: 8 needs 16 + 3 = 19, and 0.5 needs 15. A range that is not a power of two rounds
    // up, so 40000 takes 16 + 16 = 32. Results stay between 1 and 32, and a range of 0 keeps the
    // 16.
    const Case cases[] = {
        {8.0F, 19},     {0.5F, 15},     {1.0F, 16},  {0.0F, 16}, {std::ldexp(1.0F, -20), 1},
        {32768.0F, 31}, {40000.0F, 32}, {1e30F, 32},
    };
    for (const Case& c : cases)
    {
        const float values[] = {0.0F, c.range};
        PackedFloatVector vector;
        vector.PackFloats(values, 2, 8, 1, 16, true);
        EXPECT_EQ(vector.m_BitSize, c.width) << "range " << c.range;
        // The total is rounded up to whole bytes: two items of 19 bits are 38 bits, so 5 bytes.
        EXPECT_EQ(vector.m_Data.size(), std::size_t((2 * c.width + 7) / 8));
    }
}

TEST(PackedFloatVector, FullWidthCodesStayWithin32Bits)
{
    // The single-precision product of 1 and 2^32 - 1 rounds to 2^32.
    const float values[] = {0.0F, 20000.0F, 40000.0F};
    PackedFloatVector vector;
    vector.PackFloats(values, 1, 4, 3, 16, true);
    ASSERT_EQ(vector.m_BitSize, 32);
    EXPECT_EQ(Word(vector.m_Data, 0), 0u);
    // The largest value must get the code with all bits set; a code of 2^32 would not fit in the
    // word.
    EXPECT_EQ(Word(vector.m_Data, 2), 0xFFFFFFFFu);
    float out[3];
    vector.UnpackFloats(out, 1, 4, 0, -1);
    EXPECT_EQ(out[0], 0.0F);
    EXPECT_FLOAT_EQ(out[1], 20000.0F);
    EXPECT_EQ(out[2], 40000.0F);
}

TEST(PackedFloatVector, NaNsPackAsTheStart)
{
    const float values[] = {2.0F, NAN, 6.0F};
    PackedFloatVector vector;
    vector.PackFloats(values, 1, 4, 3, 8, false);
    // The NaN is left out of the minimum and the range, 6 - 2 = 4, and is then stored as code 0.
    EXPECT_EQ(vector.m_Start, 2.0F);
    EXPECT_EQ(vector.m_Range, 4.0F);
    EXPECT_EQ(Bytes(vector.m_Data), (std::vector<UInt8>{0x00, 0x00, 0xFF}));
}

TEST(PackedIntVector, WidthIsTheExactBitCountAndValuesFollowFromTheLowBit)
{
    struct Case
    {
        std::vector<UInt32> values;
        int width;
        std::vector<UInt8> bytes;
    };
    // For {1, 2, 3} two bits are enough, and 1 + (2 << 2) + (3 << 4) = 0x39. In the 9-bit case the
    // second item starts at bit 1 of the second byte, which turns 0x01 into 0x03. When all values
    // are 0 the width is 0 and no bytes are stored.
    const Case cases[] = {
        {{0, 0}, 0, {}},
        {{1, 2, 3}, 2, {0x39}},
        {{0x1FF, 1}, 9, {0xFF, 0x03, 0x00}},
        {{0x80000000u}, 32, {0x00, 0x00, 0x00, 0x80}},
        {{0xFFFFFFFFu, 5}, 32, {0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x00, 0x00, 0x00}},
        {{0x1000000, 0}, 25, {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases)
    {
        PackedIntVector vector;
        vector.PackInts(c.values.data(), int(c.values.size()));
        EXPECT_EQ(vector.m_BitSize, c.width);
        EXPECT_EQ(vector.m_NumItems, c.values.size());
        EXPECT_EQ(Bytes(vector.m_Data), c.bytes);
        // The filler shows that unpacking at width 0 really writes zeros and does not leave the
        // output as it was.
        std::vector<UInt32> out(c.values.size(), 0xDEAD);
        vector.UnpackInts(out.data());
        EXPECT_EQ(out, c.values);
    }
}

TEST(PackedIntVector, SixteenBitFormsKeepTheLowBits)
{
    const UInt16 values[] = {65535, 1, 300};
    PackedIntVector vector;
    vector.PackInts(values, 3);
    EXPECT_EQ(vector.m_BitSize, 16);
    UInt16 out[3];
    vector.UnpackInts(out);
    EXPECT_EQ(out[0], 65535);
    EXPECT_EQ(out[2], 300);

    const UInt32 wide[] = {0x12345, 7};
    // Packing into the same vector replaces its contents. 0x12345 needs 17 bits, and unpacking
    // into 16 bits drops the top one, leaving 0x2345.
    vector.PackInts(wide, 2);
    vector.UnpackInts(out);
    EXPECT_EQ(out[0], 0x2345);
    EXPECT_EQ(out[1], 7);
}

TEST(PackedIntVector, HoldsItemsChecksWidthAndLength)
{
    PackedIntVector vector;
    const UInt32 values[] = {7, 7, 7};
    vector.PackInts(values, 3);
    // Three items of 3 bits take 9 bits, so two bytes are stored; six items would need 18 bits.
    EXPECT_TRUE(vector.HoldsItems(3));
    EXPECT_TRUE(vector.HoldsItems(5)) << "15 bits still fit in two bytes";
    EXPECT_FALSE(vector.HoldsItems(6));
    vector.m_BitSize = 33;
    // A width above 32 is refused even for no items at all.
    EXPECT_FALSE(vector.HoldsItems(0));
    vector.m_BitSize = 0;
    // At width 0 the items need no data, so even the largest count fits.
    EXPECT_TRUE(vector.HoldsItems(0xFFFFFFFFu));
}

TEST(PackedQuatVector, HeaderNamesTheLargestComponentAndItsSign)
{
    const float h = std::sqrt(0.5F);
    struct Case
    {
        Quaternionf quat;
        UInt32 header;
    };
    // The low two bits of the header give the index of the component with the largest magnitude,
    // and bit 2 is set when it is negative: w = -1 gives 3 + 4 = 7. On a tie the first one wins,
    // so four equal halves give 0.
    const Case cases[] = {
        {{0, 0, 0, -1}, 7}, {{0, 0, 0, 1}, 3},   {{0.5F, 0.5F, 0.5F, 0.5F}, 0},        {{0, -0.8F, 0.6F, 0}, 5},
        {{0, 0, -h, h}, 6}, {{-h, -h, 0, 0}, 4}, {{0.1F, 0.2F, 0.96953597F, 0.1F}, 2},
    };
    std::vector<Quaternionf> quats;
    for (const Case& c : cases)
        quats.push_back(c.quat);
    PackedQuatVector vector;
    vector.PackQuats(quats.data(), int(quats.size()));
    ASSERT_EQ(vector.m_Data.size(), 4 * quats.size());
    std::vector<Quaternionf> out(quats.size());
    vector.UnpackQuats(out.data());
    for (std::size_t i = 0; i < quats.size(); ++i)
    {
        EXPECT_EQ(Word(vector.m_Data, i) & 7, cases[i].header) << i;
        // One step of a 9-bit code over -1 to 1 is 2 / 511, the coarsest of the component widths.
        EXPECT_NEAR(out[i].x, quats[i].x, 2.0F / 511) << i;
        EXPECT_NEAR(out[i].y, quats[i].y, 2.0F / 511) << i;
        EXPECT_NEAR(out[i].z, quats[i].z, 2.0F / 511) << i;
        EXPECT_NEAR(out[i].w, quats[i].w, 2.0F / 511) << i;
    }
}

TEST(PackedQuatVector, ComponentAfterTheLargestTakesNineBits)
{
    const Quaternionf identity = {0, 0, 0, 1};
    PackedQuatVector vector;
    vector.PackQuats(&identity, 1);
    // Header 3, then x in 9 bits, y and z in 10.
    EXPECT_EQ(Word(vector.m_Data, 0), 3u | 255u << 3 | 511u << 12 | 511u << 22);
    Quaternionf out;
    vector.UnpackQuats(&out);
    // x decodes as 255 / 255.5 - 1, so w is just below 1.
    EXPECT_NEAR(out.x, -1.0F / 511, 1e-6F);
    EXPECT_NEAR(out.w, 1.0F, 1e-5F);
}
