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
        "\xE0\x80\xAF",     // overlong, three bytes
        "\xF0\x80\x80\xAF", // overlong, four bytes
        "\xF5\x80\x80\x80", // a lead byte above 0xF4
        "\xE2\x28\xA1",     // a second byte that does not continue
        "\xF0\x9F\x98",     // four bytes cut off
    };
    for (const char* bytes : invalid)
    {
        EXPECT_EQ(NSStringFromUTF8(bytes), "") << bytes;
        EXPECT_EQ(NSStringFromStdString(bytes), "") << bytes;
    }
    EXPECT_EQ(NSStringFromUTF8("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
}

// Texts longer than the checker's working buffer: surrogate pairs across its
// end, and a fault past it.
TEST(PlatformText, LongTextsAreCheckedToTheirEnd)
{
    std::string text = "a";
    for (int i = 0; i < 300; ++i)
        text += "\xF0\x9F\x98\x80";
    EXPECT_EQ(NSStringFromStdString(text), text);
    EXPECT_EQ(NSStringFromStdString(text + "\xF0\x9F"), "");
    EXPECT_EQ(NSStringFromStdString(text + "\xC0\xAF" + text), "");
}

TEST(PlatformText, ClipboardStartsEmptyAndKeepsTheLastText)
{
    EXPECT_EQ(GetSystemCopyBuffer(), "");
    SetSystemCopyBuffer("copied");
    EXPECT_EQ(GetSystemCopyBuffer(), "copied");
    SetSystemCopyBuffer("");
}
} // namespace
