#include "PlatformDependent/iPhonePlayer/PlatformText.h"

#include <gtest/gtest.h>

namespace
{
TEST(PlatformText, ConversionsGiveTheEmptyTextForNoneAndInvalidUTF8)
{
    EXPECT_EQ(NSStringFromUTF8(nullptr), "");
    EXPECT_EQ(NSStringFromUTF8("Zo\xC3\xAB"), "Zo\xC3\xAB");
    EXPECT_EQ(StdStringFromNSString(nullptr), "");
    const std::string text = "caf\xC3\xA9";
    EXPECT_EQ(StdStringFromNSString(&text), text);
    EXPECT_EQ(NSStringFromStdString(text), text);

    const char* const invalid[] = {
        "\xC3",             // cut off
        "\x80",             // a continuation byte first
        "\xC0\xAF",         // overlong
        "\xED\xA0\x80",     // a surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "ok\xFF",
    };
    for (const char* bytes : invalid)
    {
        EXPECT_EQ(NSStringFromUTF8(bytes), "") << bytes;
        EXPECT_EQ(NSStringFromStdString(bytes), "") << bytes;
    }
    EXPECT_EQ(NSStringFromUTF8("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
}

TEST(PlatformText, ClipboardStartsEmptyAndKeepsTheLastText)
{
    EXPECT_EQ(GetSystemCopyBuffer(), "");
    SetSystemCopyBuffer("copied");
    EXPECT_EQ(GetSystemCopyBuffer(), "copied");
    SetSystemCopyBuffer("");
}
} // namespace
