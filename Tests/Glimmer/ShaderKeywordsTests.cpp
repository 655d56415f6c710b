/*
 * Pins the numbering of shader keywords: names asked for through Create get indices from one
 * shared table, the built-ins first and new names after them in order of use, up to 64. That table
 * is global, so the keyword tests free it at their start and end to count from a known state. A
 * cached keyword must follow the table when it is rebuilt, and the 64-bit keyword set must accept
 * just the indices the table can give out.
 */
#include "External/glimmer/Library/ShaderKeywords.h"
#include "Runtime/Allocator/MemoryManager.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(ShaderKeywordTest, BuiltinsFirstThenOrderOfUseUpTo64)
{
    FreeShaderKeywords();
    EXPECT_EQ(ShaderKeyword::Create("SPOT"), 0);
    EXPECT_EQ(ShaderKeyword::Create("HDR_LIGHT_PREPASS_ON"), 18);
    EXPECT_EQ(ShaderKeyword::Create("LIGHTMAP_ON"), 13);
    EXPECT_EQ(ShaderKeyword::Create("ORVEX_FIRST_NEW"), 19);
    EXPECT_EQ(ShaderKeyword::Create("ORVEX_FIRST_NEW"), 19);
    // Exact comparison: another case is another keyword.
    EXPECT_EQ(ShaderKeyword::Create("spot"), 20);

    // GetCount is 21 here, 19 built-ins plus two new names, so the loop adds 21 to 63 and fills
    // the table.
    for (int i = ShaderKeyword::GetCount(); i < kMaxShaderKeywords; ++i)
        EXPECT_EQ(ShaderKeyword::Create(("ORVEX_FILL_" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(ShaderKeyword::GetCount(), 64);
    // A full table answers 64, one past the last index, and stores nothing; names already in it
    // are still found.
    EXPECT_EQ(ShaderKeyword::Create("ORVEX_ONE_TOO_MANY"), 64);
    EXPECT_EQ(ShaderKeyword::Create("ORVEX_ONE_TOO_MANY"), 64);
    EXPECT_EQ(ShaderKeyword::GetCount(), 64);
    EXPECT_EQ(ShaderKeyword::Create("ORVEX_FIRST_NEW"), 19);

    FreeShaderKeywords();
    EXPECT_EQ(ShaderKeyword::GetCount(), 0);
    EXPECT_EQ(ShaderKeyword::Create("ORVEX_AFTER_FREE"), 19);
    FreeShaderKeywords();
}

TEST(ShaderKeywordTest, RegisteredNamesAreFoundWithoutAllocating)
{
    FreeShaderKeywords();
    // Names past a short string's own buffer.
    EXPECT_EQ(ShaderKeyword::Create("SHADOWS_SPLIT_SPHERES"), 10);
    EXPECT_EQ(ShaderKeyword::Create("ORVEX_A_NAME_LONGER_THAN_A_SHORT_STRING"), 19);
    // The results go into locals so that the two counter readings enclose the lookups alone and no
    // test macro.
    const unsigned long before = GetThreadEngineAllocationCount();
    const int builtin = ShaderKeyword::Create("SHADOWS_SPLIT_SPHERES");
    const int added = ShaderKeyword::Create("ORVEX_A_NAME_LONGER_THAN_A_SHORT_STRING");
    const unsigned long after = GetThreadEngineAllocationCount();
    EXPECT_EQ(builtin, 10);
    EXPECT_EQ(added, 19);
    EXPECT_EQ(after, before);
    FreeShaderKeywords();
}

TEST(ShaderKeywordTest, ACachedKeywordFollowsTheTableThroughAFree)
{
    FreeShaderKeywords();
    CachedShaderKeyword fade("ORVEX_FADE");
    // The first use makes the table.
    EXPECT_EQ(fade.Get(), 19);
    EXPECT_EQ(ShaderKeyword::Create("ORVEX_OTHER"), 20);
    EXPECT_EQ(fade.Get(), 19);

    // A new table numbers another keyword first: the cached number follows.
    FreeShaderKeywords();
    EXPECT_EQ(ShaderKeyword::Create("ORVEX_OTHER"), 19);
    EXPECT_EQ(fade.Get(), 20);

    // Freed and not made again: the next use makes the table.
    FreeShaderKeywords();
    EXPECT_EQ(fade.Get(), 19);
    EXPECT_EQ(ShaderKeyword::GetCount(), 20);
    FreeShaderKeywords();
}

TEST(ShaderKeywordSetTest, BitsAndOutOfRangeIndices)
{
    ShaderKeywordSet set;
    // Both ends of each 32-bit half: a shift done in 32 bits would fail from 32 on.
    for (int keyword : {0, 31, 32, 63})
    {
        set.Enable(keyword);
        EXPECT_TRUE(set.IsEnabled(keyword)) << keyword;
    }
    EXPECT_EQ(set.GetMask(), (1ull << 0) | (1ull << 31) | (1ull << 32) | (1ull << 63));
    EXPECT_EQ(set.Count(), 4);

    // 64 (a full keyword table's answer) and anything else outside 0..63
    // names no bit.
    const ShaderKeywordSet before = set;
    // Taken modulo 64 these would hit real bits: 64 bit 0, 65 bit 1, 96 bit 32, -1 bit 63.
    for (int keyword : {64, 65, 96, 1000, -1})
    {
        set.Enable(keyword);
        EXPECT_EQ(set, before) << keyword;
        EXPECT_FALSE(set.IsEnabled(keyword)) << keyword;
        set.Disable(keyword);
        EXPECT_EQ(set, before) << keyword;
    }

    set.Disable(31);
    EXPECT_FALSE(set.IsEnabled(31));
    EXPECT_TRUE(set.IsEnabled(32));
    EXPECT_NE(set, before);
    EXPECT_EQ(set.Count(), 3);
}
} // namespace
