/*
 * Tests UTF-8 to UTF-16 conversion at two levels. One table runs through both the buffer and the
 * array function, which must agree on success and on the units produced. The range tests then call
 * the cursor-based converter directly and check where its source and target pointers stop for each
 * result code. A sequence cut off at the end of the input is tolerated by the first two functions,
 * whereas malformed bytes make them fail with no output.
 */
#include "Runtime/Utilities/UTF8ToUTF16.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
typedef std::vector<UInt16> Units;

struct ConversionCase
{
    const char* name;
    std::string utf8;
    bool ok;
    Units units;
};

// Googletest finds this overload by argument type and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const ConversionCase& c, std::ostream* out)
{
    *out << c.name;
}

class UTF8ToUTF16Cases : public testing::TestWithParam<ConversionCase>
{
};

TEST_P(UTF8ToUTF16Cases, Converts)
{
    const ConversionCase& c = GetParam();
    // One unit per input byte is enough, since even a four-byte sequence yields just two units.
    // The extra element keeps the buffer from being empty when the input is.
    Units output(c.utf8.size() + 1, 0xBEEF);
    // A value no case produces, so the test notices if the length is not written. Failing cases
    // expect no units, which means the length must be set to 0 on failure too.
    size_t length = 12345;
    EXPECT_EQ(UTF8ToUTF16(c.utf8.data(), c.utf8.size(), output.data(), length), c.ok);
    output.resize(length);
    EXPECT_EQ(output, c.units);

    // Starts filled to show that old contents are replaced on success and cleared on failure.
    Units array = {1, 2, 3};
    EXPECT_EQ(UTF8StringToUTF16Array(c.utf8, array), c.ok);
    EXPECT_EQ(array, c.units);
}

// The pair for F0 9F 98 80 comes from code point 0x1F600: less 0x10000 that is 0xF600, whose upper
// ten bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00. "ab" followed by E2 82 succeeds
// because the bytes so far are valid, while C3 28 fails because 28 is no continuation byte. The
// case names become test names, so they must be unique and limited to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    UTF8ToUTF16, UTF8ToUTF16Cases,
    testing::Values(ConversionCase{"Empty", "", true, {}}, ConversionCase{"Ascii", "Hi!", true, {'H', 'i', '!'}},
                    ConversionCase{"TwoBytes", "\xC3\xA9", true, {0x00E9}},
                    ConversionCase{"ThreeBytes", "\xE2\x82\xAC", true, {0x20AC}},
                    ConversionCase{"LastBmp", "\xEF\xBF\xBF", true, {0xFFFF}},
                    ConversionCase{"SurrogatePair", "\xF0\x9F\x98\x80", true, {0xD83D, 0xDE00}},
                    ConversionCase{"HighestCodePoint", "\xF4\x8F\xBF\xBF", true, {0xDBFF, 0xDFFF}},
                    ConversionCase{"EmbeddedZero", std::string("a\0b", 3), true, {'a', 0, 'b'}},
                    ConversionCase{"CutOffSequenceIsDropped", "ab\xE2\x82", true, {'a', 'b'}},
                    ConversionCase{"CutOffLeadAlone", "a\xF0", true, {'a'}},
                    ConversionCase{"OverlongNul", "a\xC0\x80", false, {}},
                    ConversionCase{"OverlongTwoByte", "\xC1\xBF", false, {}},
                    ConversionCase{"OverlongThreeByte", "\xE0\x80\xAF", false, {}},
                    ConversionCase{"OverlongFourByte", "\xF0\x8F\xBF\xBF", false, {}},
                    ConversionCase{"EncodedSurrogate", "\xED\xA0\x80", false, {}},
                    ConversionCase{"AboveUnicode", "\xF4\x90\x80\x80", false, {}},
                    ConversionCase{"LeadAboveF4", "\xF5\x80\x80\x80", false, {}},
                    ConversionCase{"FiveByteLead", "\xF8\x88\x80\x80\x80z", false, {}},
                    ConversionCase{"LoneContinuation", "ab\x80", false, {}},
                    ConversionCase{"BadContinuation", "\xC3\x28", false, {}},
                    ConversionCase{"BadSecondContinuation", "\xE2\x82\x28", false, {}},
                    ConversionCase{"BadContinuationAfterED", "\xED\x27\xAE", false, {}},
                    ConversionCase{"BadContinuationAfterF4", "\xF4\x27\x80\x80", false, {}},
                    ConversionCase{"IllegalAfterGoodText", "good\xFF\xFF\xFF\xFF\xFF\xFF", false, {}}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

// The 'a' takes one of the two units, leaving room for half a pair. The converter writes no lone
// surrogate and moves the source back to the lead byte F0, so a caller can resume there with more
// space.
TEST(UTF8ToUTF16Range, PairThatDoesNotFitPutsTheSourceBack)
{
    const UInt8 input[] = {'a', 0xF0, 0x9F, 0x98, 0x80};
    UInt16 output[2] = {};
    const UInt8* source = input;
    UInt16* target = output;
    EXPECT_EQ(ConvertUTF8ToUTF16Range(&source, input + sizeof(input), &target, output + 2, false), kTargetExhausted);
    EXPECT_EQ(source, input + 1);
    EXPECT_EQ(target, output + 1);
    EXPECT_EQ(output[0], 'a');
}

// On an illegal or cut-off sequence both cursors stay at its start, and the units written before
// it remain valid. The three parts reuse the same cursors, so each part sets them again first.
TEST(UTF8ToUTF16Range, CursorsShowHowFarTheConversionGot)
{
    const UInt8 input[] = {'a', 'b', 0xED, 0xA0, 0x80, 'c'};
    UInt16 output[8] = {};
    const UInt8* source = input;
    UInt16* target = output;
    EXPECT_EQ(ConvertUTF8ToUTF16Range(&source, input + sizeof(input), &target, output + 8, true), kSourceIllegal);
    EXPECT_EQ(source, input + 2);
    EXPECT_EQ(target, output + 2);

    const UInt8 cut[] = {'x', 0xE2, 0x82};
    source = cut;
    target = output;
    // The two bytes after 'x' begin a sequence that needs a third, so this is reported as
    // exhausted input rather than illegal input.
    EXPECT_EQ(ConvertUTF8ToUTF16Range(&source, cut + sizeof(cut), &target, output + 8, false), kSourceExhausted);
    EXPECT_EQ(source, cut + 1);
    EXPECT_EQ(target, output + 1);

    const UInt8 full[] = {'o', 'k'};
    source = full;
    target = output;
    EXPECT_EQ(ConvertUTF8ToUTF16Range(&source, full + 2, &target, output + 8, false), kConversionOK);
    EXPECT_EQ(source, full + 2);
    EXPECT_EQ(target, output + 2);
}
} // namespace
