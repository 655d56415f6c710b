/*
 * Checks text conversion between managed UTF-16 strings and native UTF-8 in both directions. Input
 * that cannot be converted gives an empty string, never a partial one or a null managed string, so
 * callers cannot tell it from text that was empty.
 */
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Mono/Shared/SharedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

namespace
{
// One managed string, given as UTF-16 units, and the UTF-8 bytes expected from it.
struct ToUTF8Case
{
    const char* name;
    std::u16string units;
    std::string utf8;
};

TEST(ScriptingStringTest, ManagedStringsBecomeUTF8OnBothPaths)
{
    const ToUTF8Case cases[] = {
        {"ShortASCII", u"Update", "Update"},
        // Past the stack buffer: the runtime's conversion.
        {"LongASCII", std::u16string(300, u'a'), std::string(300, 'a')},
        {"ExactlyTheBuffer", std::u16string(256, u'b'), std::string(256, 'b')},
        {"ShortWithOneNonASCII", u"caf\u00e9 12345", "caf\xc3\xa9 12345"},
        {"SurrogatePair", u"\U0001F600", "\xf0\x9f\x98\x80"},
        // The runtime refuses it: empty, like null.
        {"UnpairedSurrogate", u"\xD800", ""},
        {"Empty", u"", ""},
    };
    for (const ToUTF8Case& conversion : cases)
    {
        // The length counts UTF-16 units, not characters: the surrogate pair is passed as 2 units
        // and comes back as 4 bytes.
        MonoString* string =
            mono_string_new_utf16(mono_domain_get(), reinterpret_cast<const mono_unichar2*>(conversion.units.data()),
                                  int32_t(conversion.units.size()));
        EXPECT_EQ(MonoStringToUTF8(string), conversion.utf8) << conversion.name;
    }
    EXPECT_EQ(MonoStringToUTF8(nullptr), "");
}

TEST(ScriptingStringTest, TextTheRuntimeRefusesBecomesTheEmptyString)
{
    const std::string cases[] = {"plain", "caf\xc3\xa9", "\xff\xfe", "cut \xe2\x82", ""};
    // One bad sequence empties the whole result: "cut " is lost together with the incomplete
    // character after it.
    const std::string expected[] = {"plain", "caf\xc3\xa9", "", "", ""};
    for (size_t index = 0; index < std::size(cases); ++index)
    {
        MonoString* fromText = CreateScriptingString(cases[index].c_str());
        MonoString* fromStd = CreateScriptingStringFromStdString(cases[index]);
        ASSERT_NE(fromText, nullptr);
        ASSERT_NE(fromStd, nullptr);
        EXPECT_EQ(MonoStringToUTF8(fromText), expected[index]) << index;
        EXPECT_EQ(MonoStringToUTF8(fromStd), expected[index]) << index;
    }
    EXPECT_EQ(MonoStringToUTF8(CreateScriptingString(nullptr)), "");
    // The explicit length carries the zero byte into the managed string; a plain C string would
    // end after the first letter.
    EXPECT_EQ(mono_string_length(CreateScriptingStringFromStdString(std::string("a\0b", 3))), 3);
}
} // namespace
