// The managed side of script requests through the runtime: escaping and
// unescaping, the response header block, the text encoding a response names,
// the properties before a request is done, and form bodies and boundaries.
#include "Runtime/Scripting/RandomBindings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Mono/Web/WebTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// A null string argument or result.
const char kNull[] = "<null>";

// Maps the marker to a null reference by comparing content, so the tables below can list null next
// to ordinary text. The marker's own text can therefore not be sent as a string.
MonoString* StringOrNull(const std::string& text)
{
    return text == kNull ? nullptr : ManagedString(text);
}

ManagedCall Escape(const std::string& text)
{
    return Call(EngineClass("WWW"), "EscapeText", 1, nullptr, {StringOrNull(text)});
}

ManagedCall Unescape(const std::string& text)
{
    return Call(EngineClass("WWW"), "UnescapeText", 1, nullptr, {StringOrNull(text)});
}

// A result as text, or the class name of what was raised.
std::string Outcome(const ManagedCall& call)
{
    return call.Raised() ? call.exception : TextOf(call.result);
}

// Picks the length from the value and spreads its bits over a lead byte and six-bit continuation
// bytes: 0xE9 becomes C3 A9, 0x20AC becomes E2 82 AC. Nothing is checked, so the caller must keep
// surrogates and values above 0x10FFFF out.
std::string CodePointToUTF8(char32_t codePoint)
{
    std::string text;
    if (codePoint < 0x80)
    {
        text += char(codePoint);
    }
    else if (codePoint < 0x800)
    {
        text += char(0xC0 | (codePoint >> 6));
        text += char(0x80 | (codePoint & 0x3F));
    }
    else if (codePoint < 0x10000)
    {
        text += char(0xE0 | (codePoint >> 12));
        text += char(0x80 | ((codePoint >> 6) & 0x3F));
        text += char(0x80 | (codePoint & 0x3F));
    }
    else
    {
        // 0x1F600 gives F0 9F 98 80: the shifts and masks leave 0, 0x1F, 0x18 and 0.
        text += char(0xF0 | (codePoint >> 18));
        text += char(0x80 | ((codePoint >> 12) & 0x3F));
        text += char(0x80 | ((codePoint >> 6) & 0x3F));
        text += char(0x80 | (codePoint & 0x3F));
    }
    return text;
}

TEST(WebEscapeTest, EscapeAndUnescapeFollowTheEncodeAndDecodeRules)
{
    RunInWebPlayer(
        []
        {
            // A space turns into '+', so a real '+' has to become %2B to survive the way back.
            // Text outside ASCII is escaped byte by byte from its UTF-8 form, which is why one
            // accented letter gives two escapes.
            const std::pair<const char*, const char*> escapes[] = {
                {"a b", "a+b"},
                {"", ""},
                {kNull, kNull},
                {"AZaz09-_.~", "AZaz09-_.~"},
                {"!*'();:@&=+$,/?#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%23%5B%5D"},
                {"\"%<>\\^`{|}", "%22%25%3C%3E%5C%5E%60%7B%7C%7D"},
                {"\t\n\x7F", "%09%0A%7F"},
                {"caf\xC3\xA9", "caf%C3%A9"},
                {"\xE2\x82\xAC \xF0\x9F\x98\x80", "%E2%82%AC+%F0%9F%98%80"},
            };
            for (const auto& [text, expected] : escapes)
                EXPECT_EQ(Outcome(Escape(text)), expected) << text;

            // An escape cut short by the end of the text is kept as it stands, while a complete
            // one with bad digits turns into a single '?'. Hex digits count in either case: %4a
            // and %4A are both J.
            const std::pair<const char*, const char*> unescapes[] = {
                {"a+b", "a b"},
                {"a%2", "a%2"},
                {"%", "%"},
                {"100%", "100%"},
                {"%zz", "?"},
                {"%41%4a%4A", "AJJ"},
                {"%C3%A9", "\xC3\xA9"},
                // 'G' to 'K' count as 16 to 20: above 15, so '?'.
                {"%4G%G0%K0%0K", "????"},
                // A byte below 16 counts as its own value: 1 and 2 make 0x12.
                {"%\x01\x02", "\x12"},
                // Text is read as ASCII: a non-ASCII character becomes '?'.
                {"\xC3\xA9+", "? "},
                {"%2B+%25", "+ %"},
                {kNull, kNull},
            };
            for (const auto& [text, expected] : unescapes)
                EXPECT_EQ(Outcome(Unescape(text)), expected) << text;

            // Neither '%' nor '+': the same string object comes back.
            MonoString* plain = ManagedString("plain text");
            // Compares object pointers, not text, so a copy with equal content would fail.
            EXPECT_EQ(Call(EngineClass("WWW"), "UnescapeText", 1, nullptr, {plain}).result,
                      reinterpret_cast<MonoObject*>(plain));

            // A null encoding raises only where it is used.
            const std::tuple<const char*, const char*, const char*> nullEncoding[] = {
                {"EscapeText", kNull, kNull},
                {"EscapeText", "", ""},
                {"EscapeText", "a", "NullReferenceException"},
                {"UnescapeText", kNull, kNull},
                {"UnescapeText", "plain", "plain"},
                {"UnescapeText", "a+b", "NullReferenceException"},
                {"UnescapeText", "%41", "NullReferenceException"},
            };
            // The second argument is the null encoding. Null text, empty text and text with
            // nothing to unescape must come back without needing it.
            for (const auto& [method, text, expected] : nullEncoding)
                EXPECT_EQ(Outcome(Call(EngineClass("WWW"), method, 2, nullptr, {StringOrNull(text), nullptr})),
                          expected)
                    << method << " " << text;
        });
}

TEST(WebEscapeTest, UnescapingAnEscapedTextOfAnyPlaneGivesItBack)
{
    RunInWebPlayer(
        []
        {
            // The fixed seed repeats the same texts on each run with the same standard library, so
            // a failure can be reproduced.
            std::mt19937 random(101);
            std::uniform_int_distribution<int> plane(0, 16);
            std::uniform_int_distribution<int> length(1, 24);
            for (int round = 0; round < 200; ++round)
            {
                std::string text;
                const int count = length(random);
                for (int i = 0; i < count; ++i)
                {
                    // The plane fills the bits from 16 up and the random half the bits below,
                    // which covers 0 to 0x10FFFF. Drawing the plane separately gives each of the
                    // 17 planes the same chance.
                    char32_t codePoint = char32_t(plane(random)) << 16 | char32_t(random() & 0xFFFF);
                    // Surrogates have no UTF-8 form of their own. Moving them down by 0x800 lands
                    // on valid code points: 0xD800 becomes 0xD000 and 0xDFFF becomes 0xD7FF.
                    if (codePoint >= 0xD800 && codePoint < 0xE000)
                        codePoint -= 0x800;
                    text += CodePointToUTF8(codePoint);
                }
                // Some plain ASCII among the others.
                if (round % 4 == 0)
                    text += " a+b%c&d";
                const ManagedCall escaped = Escape(text);
                ASSERT_FALSE(escaped.Raised()) << escaped.message;
                EXPECT_EQ(Outcome(Unescape(TextOf(escaped.result))), text) << TextOf(escaped.result);
            }
        });
}

// "KEY=value|..." of the dictionary ParseHeaderBlock returns.
std::string ParsedHeaders(const std::string& block)
{
    const ManagedCall parsed = Call(EngineClass("WWW"), "ParseHeaderBlock", 1, nullptr, {StringOrNull(block)});
    if (parsed.Raised())
        return parsed.exception;
    return TextOf(Probe("Describe", {parsed.result}).result);
}

TEST(WebHeaderBlockTest, TheBlockIsReadLineByLineIntoUpperCaseNames)
{
    RunInWebPlayer(
        []
        {
            // The status line is stored under STATUS, a line without a colon adds nothing, an
            // empty value is kept, and the second X-Custom replaces the first because both names
            // become the same in upper case. The expected text lists the names alphabetically, not
            // in the order of the lines.
            EXPECT_EQ(ParsedHeaders("HTTP/1.1 200 OK\r\n"
                                    "Content-Type: text/html\r\n"
                                    "x-custom: a: b\r\n"
                                    "no separator\r\n"
                                    "X-Custom: second\r\n"
                                    "Empty: \r\n"),
                      "CONTENT-TYPE=text/html|EMPTY=|STATUS=HTTP/1.1 200 OK|X-CUSTOM=second|");
            // Only a first line can be the status line.
            EXPECT_EQ(ParsedHeaders("Server: test\nHTTP/1.0 200 OK\n"), "SERVER=test|");
            EXPECT_EQ(ParsedHeaders(""), "");
            EXPECT_EQ(ParsedHeaders(kNull), "ArgumentException");
        });
}

// Filled by RecordLog and not cleared anywhere. It starts empty in the encoding test because the
// body runs in a process of its own.
std::vector<std::string> gLogged;

void RecordLog(std::string& message, std::string&, std::string&, int, std::string&, int&, int, int)
{
    gLogged.push_back(message);
}

std::string Text(MonoObject* request)
{
    return Outcome(Call(EngineClass("WWW"), "get_Text", 0, request));
}

TEST(WebTextEncodingTest, TheResponsesCharsetDecodesTheTextAndAnUnknownOneFallsBackToUTF8)
{
    RunInWebPlayer(
        []
        {
            struct Case
            {
                const char* headers;
                const char* data;
                const char* text;
            };
            // The byte E9 at the end of a text is not valid UTF-8, so the two ISO-8859-1 rows pass
            // only if the charset was really taken from the header. The rows also vary quotes,
            // letter case and the spaces around the equals sign; without a charset the text is
            // read as UTF-8.
            const Case cases[] = {
                {"HTTP/1.1 200 OK\r\n", "caf\xC3\xA9", "caf\xC3\xA9"},
                {"Content-Type: text/plain\r\n", "caf\xC3\xA9", "caf\xC3\xA9"},
                {"Content-Type: text/plain; charset=\"iso-8859-1\"\r\n", "caf\xE9", "caf\xC3\xA9"},
                {"content-type: text/html; CHARSET = ISO-8859-1 \r\n", "caf\xE9", "caf\xC3\xA9"},
                {"Content-Type: text/plain; charset='utf-8'\r\n", "caf\xC3\xA9", "caf\xC3\xA9"},
            };
            SetLogPreprocessCallback(&RecordLog);
            for (const Case& test : cases)
            {
                MonoObject* request = BindManagedWWW(new ScriptedRequest(test.headers, test.data, true));
                EXPECT_EQ(Text(request), test.text) << test.headers;
            }
            EXPECT_TRUE(gLogged.empty());

            MonoObject* unknown = BindManagedWWW(
                new ScriptedRequest("Content-Type: text/plain; charset=no-such-set\r\n", "caf\xC3\xA9", true));
            EXPECT_EQ(Text(unknown), "caf\xC3\xA9");
            ASSERT_EQ(gLogged.size(), 1U);
            EXPECT_NE(gLogged[0].find("no-such-set"), std::string::npos) << gLogged[0];
            EXPECT_EQ(Text(unknown), "caf\xC3\xA9");
            // The second read logs again: the fallback is worked out on each read, not remembered.
            EXPECT_EQ(gLogged.size(), 2U);
            SetLogPreprocessCallback(nullptr);
        });
}

TEST(WebTextEncodingTest, HeadersAndTextBeforeTheRequestIsDoneRaiseAndChangeNothing)
{
    RunInWebPlayer(
        []
        {
            // The raw pointer is kept next to the managed object so that the test can finish the
            // request later by setting done.
            ScriptedRequest* native = new ScriptedRequest("Content-Type: text/plain\r\n", "body", false);
            MonoObject* request = BindManagedWWW(native);
            for (const char* property : {"get_ResponseHeaders", "get_Text"})
            {
                const ManagedCall early = Call(EngineClass("WWW"), property, 0, request);
                EXPECT_EQ(early.exception, "OrvexException") << property;
                EXPECT_FALSE(early.message.empty());
            }
            // Unlike the two properties above, the bytes can be read early. An empty array is
            // expected here, not null, which BytesOf would show as its null marker.
            EXPECT_EQ(BytesOf(Call(EngineClass("WWW"), "get_bytes", 0, request).result), "");
            native->done = true;
            // The same object now answers, so the earlier raises left no failed state behind.
            EXPECT_EQ(Text(request), "body");
            const ManagedCall headers = Call(EngineClass("WWW"), "get_ResponseHeaders", 0, request);
            EXPECT_EQ(TextOf(Probe("Describe", {headers.result}).result), "CONTENT-TYPE=text/plain|");
        });
}

MonoObject* NewForm()
{
    // mono_object_new only allocates. The constructor runs in the next call, and the form has no
    // boundary to read before that.
    MonoObject* form = mono_object_new(mono_domain_get(), EngineClass("WebForm"));
    mono_runtime_object_init(form);
    return form;
}

std::string Boundary(MonoObject* form)
{
    MonoArray* boundary = nullptr;
    // For a reference field Mono writes the object pointer into the variable, so it needs the
    // address of a MonoArray pointer.
    mono_field_get_value(form, mono_class_get_field_from_name(EngineClass("WebForm"), "boundary"), &boundary);
    return BytesOf(reinterpret_cast<MonoObject*>(boundary));
}

void AddField(MonoObject* form, const std::string& name, const std::string& value)
{
    EXPECT_FALSE(Call(EngineClass("WebForm"), "AddField", 2, form, {ManagedString(name), ManagedString(value)}).Raised());
}

std::string Body(MonoObject* form)
{
    return BytesOf(Call(EngineClass("WebForm"), "get_Body", 0, form).result);
}

std::string Headers(MonoObject* form)
{
    return TextOf(Probe("DescribeTable", {Call(EngineClass("WebForm"), "get_Headers", 0, form).result}).result);
}

TEST(WebFormTest, BoundariesAreFortyLettersAndDigitsFromTheEngineGenerator)
{
    RunInWebPlayer(
        []
        {
            std::set<std::string> seen;
            for (int i = 0; i < 20; ++i)
            {
                const std::string boundary = Boundary(NewForm());
                ASSERT_EQ(boundary.size(), 40U);
                EXPECT_EQ(boundary.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
                          std::string::npos)
                    << boundary;
                // A repeat makes insert return false, so this fails on the second form with the
                // same boundary.
                EXPECT_TRUE(seen.insert(boundary).second) << boundary;
            }
            // Seeding again with the same number must repeat the boundary, which ties it to the
            // script generator: a boundary drawn from elsewhere would differ here.
            GetScriptRand().SetSeed(101);
            const std::string first = Boundary(NewForm());
            GetScriptRand().SetSeed(101);
            EXPECT_EQ(Boundary(NewForm()), first);
            GetScriptRand().SetSeed(102);
            EXPECT_NE(Boundary(NewForm()), first);
        });
}

TEST(WebFormTest, BodiesAreUrlEncodedOrMultipartWithEncodedWordNames)
{
    RunInWebPlayer(
        []
        {
            MonoObject* empty = NewForm();
            EXPECT_EQ(Body(empty), "");
            EXPECT_EQ(Headers(empty), "Content-Type=application/x-www-form-urlencoded|");

            MonoObject* form = NewForm();
            AddField(form, "a", "1");
            AddField(form, "b", "x y");
            EXPECT_EQ(Body(form), "a=1&b=x+y");
            // Reading leaves the form as it was.
            EXPECT_EQ(Body(form), "a=1&b=x+y");

            MonoObject* multipart = NewForm();
            AddField(multipart, "na\xC3\xAFve", "v");
            AddField(multipart, "plain", "w");
            // Setting the flag directly switches the form to multipart without attaching a file.
            // Mono copies a value field from the given address, hence the pointer to a local.
            MonoBoolean on = 1;
            mono_field_set_value(multipart, mono_class_get_field_from_name(EngineClass("WebForm"), "hasAttachments"),
                                 &on);
            const std::string boundary = Boundary(multipart);
            const std::string part = "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n"
                                     "Content-Disposition: form-data; name=\"";
            // A name outside ASCII is written as a quoted-printable encoded word, where the two
            // UTF-8 bytes of the accented letter become =C3=AF; an ASCII name stays plain. Each
            // part opens with a line break and the boundary, and the closing boundary carries two
            // more hyphens.
            EXPECT_EQ(Body(multipart), "\r\n--" + boundary + part + "=?utf-8?Q?na=C3=AFve?=\"\r\n\r\nv" + "\r\n--" +
                                           boundary + part + "plain\"\r\n\r\nw" + "\r\n--" + boundary + "--\r\n");
            // The header must name the same boundary as the body, or a receiver could not split
            // the parts.
            EXPECT_EQ(Headers(multipart), "Content-Type=multipart/form-data; boundary=\"" + boundary + "\"|");
        });
}
} // namespace
