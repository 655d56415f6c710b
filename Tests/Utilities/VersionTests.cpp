/*
 * Tests that version texts pack into integers whose numeric order is the version order.
 */
#include "Runtime/Utilities/Version.h"

#include <gtest/gtest.h>

namespace
{
// "1.2.3b4" becomes 01, 2, 3, 6, 004: major, minor, fix, release type and a three-digit build, all
// as decimal digits in hex. Types d, a and b give 2, 4 and 6; f, r or a text ending early gives 8.
// Digits past the third are dropped, so d1234 keeps 123. An unknown suffix leaves the type 0.
TEST(Version, PacksOneDigitPerNibble)
{
    const struct
    {
        const char* text;
        UInt32 expected;
    } cases[] = {
        {"1.2.3b4", 0x01236004}, {"10.0", 0x10008000},      {"4", 0x04008000},          {"1.2.3x", 0x01230000},
        {"19", 0x01000000},      {"5.2.1b12", 0x05216012},  {"1.6.0", 0x01608000},      {"3.5.7f1", 0x03578001},
        {"3.5.7r2", 0x03578002}, {"3.5.7a123", 0x03574123}, {"3.5.7d1234", 0x03572123}, {"3.5.7B9", 0x03576009},
        {"4b2", 0x04006002},     {"4.1b", 0x04106000},      {"2.", 0x02008000},         {"2.6.", 0x02608000},
        {"88.8.8", 0x88888000},  {"1.2.3f", 0x01238000},    {"1.2.3b1x", 0x01236001},   {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetNumericVersion(c.text), c.expected)
            << c.text << std::hex << " got 0x" << GetNumericVersion(c.text);
}

// Comparing neighbours is enough because the order is transitive.
TEST(Version, NumericVersionsCompareAsVersions)
{
    const char* ordered[] = {"1.0.0", "1.2.3d1", "1.2.3a1", "1.2.3b1", "1.2.3b2", "1.2.3", "1.2.4", "2.0", "10.0"};
    for (size_t i = 1; i < sizeof(ordered) / sizeof(ordered[0]); ++i)
        EXPECT_LT(GetNumericVersion(ordered[i - 1]), GetNumericVersion(ordered[i]))
            << ordered[i - 1] << " < " << ordered[i];
}
} // namespace
