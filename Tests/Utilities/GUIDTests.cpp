#include "Runtime/Utilities/GUID.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
TEST(GUID, TextIsThirtyTwoLowercaseDigitsWordByWord)
{
    GUID guid;
    guid.data[0] = 0x00112233;
    guid.data[1] = 0x44556677;
    guid.data[2] = 0x8899aabb;
    guid.data[3] = 0xccddeeff;
    EXPECT_EQ(GUIDToString(guid), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(GUIDToString(GUID()), "00000000000000000000000000000000");
}

TEST(GUID, GeneratedGUIDsAreRandomVersion4UUIDs)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        GUID guid;
        GenerateGUID(guid);
        // Byte 6 is bits 16-23 of word 1 (little-endian words); its high
        // nibble is the version: 4.
        EXPECT_EQ((guid.data[1] >> 20) & 0xF, 4u);
        // Byte 8 is the low byte of word 2: variant 10xx.
        EXPECT_EQ(guid.data[2] & 0xC0, 0x80u);
        seen.insert(GUIDToString(guid));
    }
    EXPECT_EQ(seen.size(), 64u);
}
} // namespace
