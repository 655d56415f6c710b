// JsonCodec of the game-services client in the bench: decoding tables (the
// reader's tolerances, failed inner parts, cut-off texts, malformed numbers
// and escapes, surrogate halves) with the outcome of each decode, hostile
// texts (nesting at and past the cap, a million open brackets, ten megabytes
// of string, ten thousand digits), encoding tables under two cultures, and
// round trips of fixed and seeded random trees. The culture is the invariant
// one unless a case says otherwise.
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
// A decode as the tests compare it: the tree described by the fixture
// (JsonChecks.Describe: members in name order, doubles in round-trip form,
// strings with \uXXXX for everything outside 32-126), then the outcome.
struct JsonDecoded
{
    std::string tree;
    bool success;
    int errorIndex;
    std::string snippet;

    bool operator==(const JsonDecoded& other) const
    {
        return tree == other.tree && success == other.success && errorIndex == other.errorIndex &&
               snippet == other.snippet;
    }
};

void PrintTo(const JsonDecoded& decoded, std::ostream* out)
{
    *out << decoded.tree << " success=" << decoded.success << " index=" << decoded.errorIndex << " snippet='"
         << decoded.snippet << "'";
}

struct JsonDecodeRow
{
    std::string text;
    JsonDecoded expected;
};

MonoString* JsonArgument(const std::string& text)
{
    return GameBench::String(text);
}

JsonDecoded JsonOutcome(GameBench& bench, const std::string& tree)
{
    return {tree, bench.Value<bool>("JsonChecks", "LastDecodeSuccessful"),
            bench.Value<int>("JsonChecks", "GetLastErrorIndex"), bench.Text("JsonChecks", "GetLastErrorSnippet")};
}

JsonDecoded JsonDecode(GameBench& bench, const std::string& text)
{
    return JsonOutcome(bench, bench.Text("JsonChecks", "Decode", {JsonArgument(text)}));
}

JsonDecoded JsonDecodeNested(GameBench& bench, const std::string& open, int count, const std::string& middle,
                             const std::string& close)
{
    return JsonOutcome(bench, bench.Text("JsonChecks", "DecodeNested",
                                         {JsonArgument(open), &count, JsonArgument(middle), JsonArgument(close)}));
}

JsonDecoded JsonDecodeLongString(GameBench& bench, const std::string& unit, int count, const std::string& end)
{
    return JsonOutcome(bench,
                       bench.Text("JsonChecks", "DecodeLongString", {JsonArgument(unit), &count, JsonArgument(end)}));
}

// "" for the invariant culture, "comma" for one that writes numbers with a
// decimal comma, a full stop between groups and U+2212 as its minus sign.
void UseJsonCulture(GameBench& bench, const char* kind)
{
    bench.Call("SignedPrefsChecks", "UseCulture", {JsonArgument(kind)});
}

std::string Repeated(const std::string& unit, int count)
{
    std::string text;
    for (int index = 0; index < count; ++index)
        text += unit;
    return text;
}

// A decode that succeeds with that tree, or that gives null with the
// decode's outcome.
JsonDecoded Gives(const std::string& tree)
{
    return {tree, true, -1, ""};
}

JsonDecoded FailsAt(int index, const std::string& snippet)
{
    return {"null", false, index, snippet};
}

void ExpectDecodes(GameBench& bench, const std::vector<JsonDecodeRow>& rows)
{
    for (const JsonDecodeRow& row : rows)
        EXPECT_EQ(JsonDecode(bench, row.text), row.expected) << "text: " << row.text;
}

TEST(JsonCodecTest, DecodesWithTheReadersTolerances)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            UseJsonCulture(bench, "");
            ExpectDecodes(
                bench,
                {
                    // Commas are optional and may repeat, in arrays and in objects.
                    {"[1 2,,3]", Gives("[1,2,3]")},
                    {"[,1,,]", Gives("[1]")},
                    {"[,,]", Gives("[]")},
                    {"{,}", Gives("{}")},
                    {R"({"a":1 "b":2,,,"c":3,})", Gives(R"({"a":1,"b":2,"c":3})")},
                    // A repeated name keeps the last value.
                    {R"({"a":1,"a":2})", Gives(R"({"a":2})")},
                    // Text after the first complete value is ignored.
                    {"[1] garbage", Gives("[1]")},
                    {"{}}", Gives("{}")},
                    {"1 2", Gives("1")},
                    {"truex", Gives("true")},
                    {"0x10", Gives("0")},
                    // Keywords in lower case only: at the top the decode fails;
                    // inside an array only the array does.
                    {"True", FailsAt(0, "True")},
                    {"NULL", FailsAt(0, "NULL")},
                    {"nul", FailsAt(0, "nul")},
                    {"[true, False]", Gives("null")},
                    // A leading full stop or plus sign is not a number; after a
                    // minus sign the number parser takes it.
                    {".5", FailsAt(0, ".5")},
                    {"+1", FailsAt(0, "+1")},
                    {"[.5]", Gives("null")},
                    {"-.5", Gives("-0.5")},
                    {"01", Gives("1")},
                    // A member name opens with whatever character starts a token
                    // there; a character that starts none fails the object.
                    {R"({:a":1})", Gives(R"({"a":1})")},
                    {R"({-key":true})", Gives(R"({"key":true})")},
                    {R"({5":null})", Gives(R"({"":null})")},
                    {R"({true":1})", Gives(R"({"rue":1})")},
                    {R"({'a":1})", Gives("null")},
                    // Whitespace is space, tab, line feed and carriage return.
                    {" \t\n\r[ 1 ]  ", Gives("[1]")},
                    {"\f1", FailsAt(0, "\f1")},
                    {"", FailsAt(0, "")},
                    {"null", Gives("null")},
                    {"[0, 1.5, -2.25e3, 1E2, 123456789012345678901, 1.7976931348623157e308]",
                     Gives("[0,1.5,-2250,100,1.2345678901234568E+20,1.7976931348623157E+308]")},
                    {R"({"status":1,"errorcode":0,"data":{"values":{"k":"v%20x"},"list":[true,false,null]}})",
                     Gives(R"({"data":{"list":[true,false,null],"values":{"k":"v%20x"}},"errorcode":0,"status":1})")},
                    {"[\"\xC3\xA9\"]", Gives(R"(["\u00E9"])")},
                });
        });
}

TEST(JsonCodecTest, FailedInnerPartsCutOffTextsMalformedNumbersAndEscapes)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            UseJsonCulture(bench, "");
            ExpectDecodes(
                bench,
                {
                    // A failed inner object or array is the member's or element's
                    // null; the outer one reads on from where it stopped (here the
                    // inner object's missing colon took the 1, and the outer object
                    // closes at the inner's brace).
                    {R"([{"a"} 2])", Gives("[null,2]")},
                    {R"({"a":[}, "b":2})", Gives(R"({"a":null})")},
                    {R"({"x":{"a" 1}, "y":2})", Gives(R"({"x":null})")},
                    {"[[1, }, 2]", Gives("null")},
                    // Cut off inside an object, a string, an escape, a number:
                    // null, and the decode still counts as successful, except for
                    // a number that does not parse.
                    {R"({"a":1)", Gives("null")},
                    {R"({"a")", Gives("null")},
                    {"{", Gives("null")},
                    {R"("abc)", Gives("null")},
                    {R"(["abc)", Gives("null")},
                    {R"("ab\)", Gives("null")},
                    {R"("\u00)", Gives("null")},
                    {R"("\u12")", Gives("null")},
                    {"[12", Gives("null")},
                    {"1e", FailsAt(0, "1e")},
                    {"[3, 1e", FailsAt(4, "[3, 1e")},
                    // Malformed numbers end the decode at the number, wherever it
                    // stands; the snippet runs from 5 before to 15 after.
                    {"1-2", FailsAt(0, "1-2")},
                    {"--1", FailsAt(0, "--1")},
                    {"-", FailsAt(0, "-")},
                    {"1.2.3", FailsAt(0, "1.2.3")},
                    {"[1, 2e+]", FailsAt(4, "[1, 2e+]")},
                    {"  1-2 [3] ", FailsAt(2, "  1-2 [3] ")},
                    {"[10, 20, 30, 40, 50, 60, 7-0, 80, 90, 100, 110, 120]", FailsAt(25, " 60, 7-0, 80, 90, 100")},
                    {R"({"a":[{"b":1-2}]})", FailsAt(11, R"({"b":1-2}]})")},
                    // Out of the range of a double: the decode ends; below it the
                    // number is zero.
                    {"1e999", FailsAt(0, "1e999")},
                    {"[1, -1e400]", FailsAt(4, "[1, -1e400]")},
                    {"1e-400", Gives("0")},
                    // Escapes: the named ones, \u with four hexadecimal digits in
                    // either case (whitespace around them allowed), others dropped.
                    {R"("\u00e9")", Gives(R"("\u00E9")")},
                    {R"("\u00E9")", Gives(R"("\u00E9")")},
                    {R"("\u e9 ")", Gives(R"("\u00E9")")},
                    {R"("a\qb")", Gives(R"("ab")")},
                    {R"("\"\\\/\b\f\n\r\t")", Gives(R"("\u0022\u005C/\u0008\u000C\u000A\u000D\u0009")")},
                    // Four characters that are not hexadecimal end the decode at
                    // the first of them, also in a member name.
                    {R"("\uzzzz")", FailsAt(3, R"("\uzzzz")")},
                    {R"(["ok", "\u-001"])", FailsAt(10, R"(, "\u-001"])")},
                    {R"({"\uqqqq":1})", FailsAt(4, R"({"\uqqqq":1})")},
                    // Surrogate halves append their code unit.
                    {R"("\ud83d\ude00")", Gives(R"("\uD83D\uDE00")")},
                    {R"("\ud83d")", Gives(R"("\uD83D")")},
                    {R"("\ude00x")", Gives(R"("\uDE00x")")},
                });
            // An escaped pair is the character.
            EXPECT_EQ(bench.Text("JsonChecks", "DecodeString", {JsonArgument(R"("\ud83d\ude00!")")}),
                      "\xF0\x9F\x98\x80!");
            // A decode of null text keeps the outcome of the decode before; its
            // snippet has no text to cut from.
            EXPECT_EQ(JsonDecode(bench, "]"), FailsAt(0, "]"));
            EXPECT_EQ(JsonOutcome(bench, bench.Text("JsonChecks", "Decode", {nullptr})), FailsAt(0, ""));
        });
}

TEST(JsonCodecTest, NestingPastTheCapEndsTheDecodeAtItsOpeningCharacter)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            UseJsonCulture(bench, "");
            const std::string brackets21(21, '[');
            const std::string braces21 = R"({"a":{"a":{"a":{"a":{)";
            // Around the 513th opening: 6 openings, then the closings.
            const std::string bracketsAround = std::string(6, '[') + std::string(15, ']');
            const std::string bracesAround = R"({"a":{"a":1}}}}}}}}}})";
            // At the cap of 512 levels; one past it.
            EXPECT_EQ(JsonDecodeNested(bench, "[", 512, "", "]"), Gives(Repeated("[", 512) + Repeated("]", 512)));
            EXPECT_EQ(JsonDecodeNested(bench, "[", 513, "", "]"), FailsAt(512, bracketsAround));
            EXPECT_EQ(JsonDecodeNested(bench, R"({"a":)", 512, "1", "}"),
                      Gives(Repeated(R"({"a":)", 512) + "1" + Repeated("}", 512)));
            EXPECT_EQ(JsonDecodeNested(bench, R"({"a":)", 513, "1", "}"), FailsAt(5 * 512, bracesAround));
            EXPECT_EQ(JsonDecodeNested(bench, R"([{"a":)", 256, "0", "}]"),
                      Gives(Repeated(R"([{"a":)", 256) + "0" + Repeated("}]", 256)));
            EXPECT_EQ(JsonDecodeNested(bench, R"([{"a":)", 257, "0", "}]").errorIndex, 6 * 256);
            // Whitespace before the bracket: the index is the bracket's.
            EXPECT_EQ(JsonDecodeNested(bench, " [", 513, "", "]").errorIndex, 2 * 512 + 1);
            // A million open brackets, a million open members: the reader stops
            // at the cap, and the process goes on.
            EXPECT_EQ(JsonDecodeNested(bench, "[", 1000000, "", ""), FailsAt(512, brackets21));
            EXPECT_EQ(JsonDecodeNested(bench, R"({"a":)", 1000000, "", ""), FailsAt(5 * 512, braces21));
            EXPECT_EQ(JsonDecode(bench, "[1]"), Gives("[1]"));
        });
}

TEST(JsonCodecTest, LongStringsAndLongNumbersGiveTheirValueOrTheFailure)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            UseJsonCulture(bench, "");
            const int tenMegabytes = 10 * 1024 * 1024;
            EXPECT_EQ(JsonDecodeLongString(bench, "x", tenMegabytes, "\""), Gives("string of 10485760 \\u0078"));
            EXPECT_EQ(JsonDecodeLongString(bench, "\\n", tenMegabytes / 2, "\""), Gives("string of 5242880 \\u000A"));
            EXPECT_EQ(JsonDecodeLongString(bench, "x", tenMegabytes, ""), Gives("null"));

            const std::string ones(10000, '1');
            EXPECT_EQ(JsonDecode(bench, ones), FailsAt(0, ones.substr(0, 16)));
            EXPECT_EQ(JsonDecode(bench, "[-" + std::string(10000, '9') + "]"), FailsAt(1, "[-" + std::string(15, '9')));
            EXPECT_EQ(JsonDecode(bench, "0." + std::string(9998, '0') + "1"), Gives("0"));
            EXPECT_EQ(JsonDecode(bench, std::string(9999, '0') + "1"), Gives("1"));
            EXPECT_EQ(JsonDecode(bench, "[1." + std::string(9998, '5') + "]"), Gives("[1.5555555555555556]"));
        });
}

struct JsonEncodeRow
{
    const char* tree;
    std::string json;
};

const char kNullJson[] = "<null>";

TEST(JsonCodecTest, EncodesEveryKindOfValueAndRefusesTheOthers)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            UseJsonCulture(bench, "");
            const JsonEncodeRow rows[] = {
                {"string", R"("plain text / with a slash")"},
                {"empty string", R"("")"},
                {"escapes", R"("\"\\/\b\f\n\r\t")"},
                {"tab and e acute", R"("\t\u00e9")"},
                {"controls", R"("\u0000\u0001\u001f\u007f")"},
                {"edges of the plain range", R"(" ~")"},
                {"non-ASCII", R"("\u00fc\u20ac\uffff")"},
                {"surrogate pair", R"("\ud83d\ude00")"},
                {"lone surrogates", R"("\ud800x\udfff")"},
                {"true", "true"},
                {"false", "false"},
                {"null", "null"},
                {"double", "1.5"},
                {"negative", "-2.25"},
                {"zero", "0"},
                {"int", "7"},
                {"long", "1234567890123"},
                {"byte", "200"},
                {"decimal", "2.5"},
                {"float", "0.100000001490116"},
                {"sum", "0.3"},
                {"large", "1E+20"},
                {"small", "1E-05"},
                {"17 digits", "1.23456789012346E+17"},
                {"empty list", "[]"},
                {"empty table", "{}"},
                {"list", R"([1, "a", true, null, false])"},
                {"table", R"({"k":[1, 2]})"},
                {"nested", R"([{"a":{"b":[]}}, [[]]])"},
                {"numeric key", R"({"1":"x"})"},
                {"at the depth cap", Repeated("[", 512) + Repeated("]", 512)},
                // Values of other kinds, at any depth, and nesting past the cap
                // (also a list or table that holds itself) give null.
                {"past the depth cap", kNullJson},
                {"object", kNullJson},
                {"letter character", kNullJson},
                {"dictionary", kNullJson},
                {"unsupported deep in a table", kNullJson},
                {"unsupported table value", kNullJson},
                {"list holding itself", kNullJson},
                {"table holding itself", kNullJson},
                // Values whose text reads as a number but that are not one, and
                // numbers JSON has no text for.
                {"digit character", kNullJson},
                {"not a number", kNullJson},
                {"infinity", kNullJson},
                // The largest double's text form rounds past the range: it does
                // not read as a number, so the value is of no kind the writer
                // takes.
                {"largest double", kNullJson},
            };
            for (const JsonEncodeRow& row : rows)
                EXPECT_EQ(bench.Text("JsonChecks", "Encode", {JsonArgument(row.tree)}), row.json) << row.tree;
            // Members in the table's order: either is right.
            const std::string twoMembers = bench.Text("JsonChecks", "Encode", {JsonArgument("two members")});
            EXPECT_TRUE(twoMembers == R"({"a":1, "b":2})" || twoMembers == R"({"b":2, "a":1})") << twoMembers;
        });
}

TEST(JsonCodecTest, NumbersAreWrittenInTheInvariantFormUnderADecimalCommaCulture)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            const std::string numbers = "[1.5, -2.25, 1E+20, 0.3, 1E-05, 7, 1000000, 0.100000001490116, -0.5]";
            UseJsonCulture(bench, "");
            EXPECT_EQ(bench.Text("JsonChecks", "Encode", {JsonArgument("numbers")}), numbers);
            UseJsonCulture(bench, "comma");
            ASSERT_EQ(bench.Text("SignedPrefsChecks", "FormatSample"), "\xE2\x88\x92"
                                                                "2,5");
            EXPECT_EQ(bench.Text("JsonChecks", "Encode", {JsonArgument("numbers")}), numbers);
            // The reader's numbers do not follow the culture either.
            EXPECT_EQ(JsonDecode(bench, "[1.5, -2.25e1]"), Gives("[1.5,-22.5]"));
        });
}

TEST(JsonCodecTest, DecodingTheEncodingGivesTheSameTree)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            UseJsonCulture(bench, "");
            EXPECT_EQ(bench.Text("JsonChecks", "RoundTripFixed"), "");
            int trees = 400;
            for (int seed = 1; seed <= 5; ++seed)
                EXPECT_EQ(bench.Text("JsonChecks", "RoundTrip", {&seed, &trees}), "") << "seed " << seed;
        });
}
} // namespace
