/*
 * Checks that tag names are interned to ids counted from 0 whatever their case, and that an id
 * without a tag reads back as a placeholder name.
 */
#include "External/glimmer/Library/ShaderTags.h"

#include <gtest/gtest.h>

namespace
{
TEST(ShaderTagTest, CaseInsensitiveIDsInOrderOfUse)
{
    FreeShaderTags();
    const int queue = InternTag("Queue");
    EXPECT_EQ(queue, 0);
    EXPECT_EQ(InternTag("QUEUE"), queue);
    EXPECT_EQ(InternTag("queue"), queue);
    EXPECT_EQ(InternTag("Transparent"), 1);
    EXPECT_EQ(InternTag("LIGHTMODE"), 2);
    // The first spelling is kept.
    EXPECT_STREQ(GetTagName(queue), "Queue");
    EXPECT_STREQ(GetTagName(2), "LIGHTMODE");
    EXPECT_STREQ(GetTagName(3), "<unknown tag>");
    EXPECT_STREQ(GetTagName(-1), "<unknown tag>");

    // Freeing restarts the numbering, so an id kept from before names nothing.
    FreeShaderTags();
    EXPECT_STREQ(GetTagName(queue), "<unknown tag>");
    EXPECT_EQ(InternTag("true"), 0);
    FreeShaderTags();
}
} // namespace
