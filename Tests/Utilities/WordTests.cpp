/*
 * Tests the string helpers for case mapping, comparison, formatting, number conversion, searching
 * and joining, each with direct calls or a small table. The inputs sit at the borders: characters
 * next to the letter ranges, results around the format buffer's size, integers beyond the int
 * range, and empty or null strings. Each test stands alone and shares no state with the others.
 */
#include "Runtime/Utilities/Word.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
// '@' and '[' are the neighbours of A to Z, and '`' and '{' those of a to z, so a range that is
// off by one fails here.
TEST(Word, CaseMappingIsAsciiOnly)
{
    EXPECT_EQ(ToLowerChar('A'), 'a');
    EXPECT_EQ(ToLowerChar('Z'), 'z');
    EXPECT_EQ(ToLowerChar('a'), 'a');
    EXPECT_EQ(ToLowerChar('@'), '@');
    EXPECT_EQ(ToLowerChar('['), '[');
    EXPECT_EQ(ToUpperChar('a'), 'A');
    EXPECT_EQ(ToUpperChar('z'), 'Z');
    EXPECT_EQ(ToUpperChar('`'), '`');
    EXPECT_EQ(ToUpperChar('{'), '{');
    // The byte is negative where char is signed, and it must still pass through both mappings
    // unchanged.
    const char latin = static_cast<char>(0xC4);
    EXPECT_EQ(ToLowerChar(latin), latin);
    EXPECT_EQ(ToUpperChar(latin), latin);
    EXPECT_EQ(ToLower("MiXeD \xC3\x84 Path/1"), "mixed \xC3\x84 path/1");
}

TEST(Word, StrICmpComparesLoweredBytes)
{
    EXPECT_LT(StrICmp("ABC", "abd"), 0);
    EXPECT_GT(StrICmp("abd", "ABC"), 0);
    EXPECT_EQ(StrICmp("Hello World", "hELLO wORLD"), 0);
    EXPECT_EQ(StrICmp("", ""), 0);
    EXPECT_LT(StrICmp("ab", "abc"), 0);
    EXPECT_GT(StrICmp("abc", "AB"), 0);
    // Bytes above 127 are not case-mapped: 0xC4 and 0xE4 stay different.
    EXPECT_NE(StrICmp("\xC4", "\xE4"), 0);
    EXPECT_EQ(StrICmp("\xC4x", "\xC4X"), 0);
    // The difference of the lowered bytes: 'b' - 'a'.
    EXPECT_EQ(StrICmp("B", "a"), 1);
}

// A result holds at most 10239 characters. The long text would need 20002 with its brackets, so
// '<' and 10238 letters remain and the closing '>' is lost.
TEST(Word, FormatCutsLongResultsToItsBuffer)
{
    EXPECT_EQ(Format("%s=%d (%.2f)", "x", 42, 1.5), "x=42 (1.50)");
    EXPECT_EQ(Format("%s", ""), "");

    const std::string longText(20000, 'q');
    const std::string result = Format("<%s>", longText.c_str());
    ASSERT_EQ(result.size(), 10239u);
    EXPECT_EQ(result, "<" + longText.substr(0, 10238));

    // A text of exactly the maximum length and one a character shorter both come back whole.
    EXPECT_EQ(Format("%s", std::string(10239, 'a').c_str()).size(), 10239u);
    EXPECT_EQ(Format("%s", std::string(10238, 'a').c_str()).size(), 10238u);
}

TEST(Word, IntegerConversions)
{
    EXPECT_EQ(IntToString(0), "0");
    EXPECT_EQ(IntToString(-123), "-123");
    // The positive counterpart of INT_MIN does not fit an int, so converting by negating first
    // would overflow.
    EXPECT_EQ(IntToString(INT_MIN), "-2147483648");

    // Leading spaces and a sign are accepted and reading stops at the first other character.
    // Values outside the int range are clamped to its nearest end, and text without digits gives
    // 0.
    const struct
    {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},
        {"  -17xyz", -17},
        {"+8", 8},
        {"abc", 0},
        {"", 0},
        {"2147483647", INT_MAX},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringToInt(c.text), c.expected) << c.text;
}

// The count covers every character accepted, even without a digit: "+." consumes 2 and yields 0.
// Exponents, leading spaces and a second sign or dot are not read, so "1e5" stops after the 1 and
// "12.34.5" after five characters.
TEST(Word, SimpleStringToFloatReadsSignDigitsAndFraction)
{
    const struct
    {
        const char* text;
        float expected;
        int consumed;
    } cases[] = {
        {"-12.5x", -12.5f, 5}, {"+.", 0.0f, 2},    {"", 0.0f, 0},    {"-", 0.0f, 1},
        {"7", 7.0f, 1},        {"0.25", 0.25f, 4}, {"3.", 3.0f, 2},  {".5", 0.5f, 2},
        {"1e5", 1.0f, 1},      {" 1", 0.0f, 0},    {"+-1", 0.0f, 1}, {"12.34.5", 12.34f, 5},
    };
    for (const auto& c : cases)
    {
        // No case expects -1, so a count that was never written would show up.
        int consumed = -1;
        EXPECT_FLOAT_EQ(SimpleStringToFloat(c.text, &consumed), c.expected) << c.text;
        EXPECT_EQ(consumed, c.consumed) << c.text;
    }
    EXPECT_FLOAT_EQ(SimpleStringToFloat("2.5", nullptr), 2.5f);
}

// The comparison is case-sensitive, and a text shorter than the prefix fails. The last line passes
// std::string arguments instead of literals.
TEST(Word, BeginsWith)
{
    EXPECT_TRUE(BeginsWith("Assets/file", "Assets"));
    EXPECT_TRUE(BeginsWith("anything", ""));
    EXPECT_TRUE(BeginsWith("", ""));
    EXPECT_FALSE(BeginsWith("Ass", "Assets"));
    EXPECT_FALSE(BeginsWith("assets/file", "Assets"));
    EXPECT_TRUE(BeginsWith(std::string("abc"), std::string("ab")));
}

// The search resumes behind the inserted text, otherwise replacing "a" with "aa" would never
// finish. In "abab" the result "baba" contains a new "ab" across the seam, which stays. An empty
// search text or a start past the end changes nothing.
TEST(Word, ReplaceContinuesAfterEachReplacement)
{
    const struct
    {
        const char* text;
        const char* search;
        const char* replacement;
        size_t start;
        const char* expected;
    } cases[] = {
        {"a.b.c", ".", "/", 0, "a/b/c"}, {"aaa", "a", "aa", 0, "aaaaaa"}, {"x-x-x", "x", "", 0, "--"},
        {"x-x-x", "x", "y", 1, "x-y-y"}, {"abc", "", "zz", 0, "abc"},     {"abc", "d", "e", 0, "abc"},
        {"abab", "ab", "ba", 0, "baba"}, {"abc", "c", "d", 10, "abc"},
    };
    for (const auto& c : cases)
    {
        std::string text = c.text;
        Replace(text, c.search, c.replacement, c.start);
        EXPECT_EQ(text, c.expected) << c.text << " / " << c.search;
    }
}

// A null pointer is treated as an empty string by both functions, and UTF-8 bytes come through
// unchanged.
TEST(Word, ConcatAndPlatformStrings)
{
    EXPECT_EQ(ConcatCStrings("ab", "cd"), "abcd");
    EXPECT_EQ(ConcatCStrings("", "cd"), "cd");
    EXPECT_EQ(ConcatCStrings(nullptr, "cd"), "cd");
    EXPECT_EQ(CFStringToString(nullptr), "");
    EXPECT_EQ(CFStringToString("caf\xC3\xA9"), "caf\xC3\xA9");
}
} // namespace
