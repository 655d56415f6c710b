// SignedPrefs in the bench: values of each type read back, values changed
// outside the game or without their digest read as the default, digests
// against an independent MD5 of the stored format, digests under a locale
// that writes numbers otherwise, deletion, and the signing salt of the data.
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Tests/Game/Support/GameBenchProcess.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdio>
#include <functional>
#include <string>

namespace
{
// The stored format: the digest entry's suffix, the separator, the type tags
// and the built-in salt. Changing any of them makes every stored value read
// as its default, so the tests pin them.
const char kDigestSuffix[] = "#sig";
// Keeps the end of the key apart from the start of the value. Without it, key "K1" with value 2
// and key "K" with value 12 would both begin the signing text as "K12" and share a digest.
const char kSeparator[] = "|";
const char kBuiltInSalt[] = "q7Rv2mWk9dXe4LsT";
// Must match the salt set in the data folder that ReleaseGameBenchDataFolder names; the last test
// expects digests made with it in place of the built-in one.
const char kDataSalt[] = "salt of the bench's data";

// Hashes the bytes as they stand through OpenSSL, apart from the game's own digest code, so that
// an error there cannot hide in the expected value too. An empty text is hashed like any other.
std::string Md5Hex(const std::string& text)
{
    // Large enough for any EVP digest. The call reports how many bytes it wrote, 16 for MD5, and
    // the loop reads only those.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EXPECT_EQ(EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr), 1);
    std::string hex;
    for (unsigned int index = 0; index < size; ++index)
    {
        // Two digits and the terminating null. The padding in "%02x" keeps a byte such as 0x0a as
        // "0a"; without it the text could come out shorter than 32 digits.
        char pair[3];
        std::snprintf(pair, sizeof(pair), "%02x", digest[index]);
        hex += pair;
    }
    return hex;
}

// Builds the signing text in the order key, separator, value text, salt, tag: an integer -7 under
// "Int" gives "Int|-7", then the salt, then "int". The tag makes the digest depend on the type as
// well as on the value.
std::string ExpectedDigest(const std::string& key, const std::string& valueText, const char* tag,
                           const char* salt = kBuiltInSalt)
{
    return Md5Hex(key + kSeparator + valueText + salt + tag);
}

std::string StoredDigest(const std::string& key)
{
    return PlayerPrefsGetString(key + kDigestSuffix, "<none>");
}

MonoString* S(const std::string& text)
{
    return GameBench::String(text);
}

// Numbers go to the managed method by address and strings as objects. The address is that of the
// parameter, which lives until the call returns.
void SetInt(GameBench& bench, const std::string& key, int value)
{
    bench.Call("SignedPrefsChecks", "SetInt", {S(key), &value});
}

void SetFloat(GameBench& bench, const std::string& key, float value)
{
    bench.Call("SignedPrefsChecks", "SetFloat", {S(key), &value});
}

void SetString(GameBench& bench, const std::string& key, const std::string& value)
{
    bench.Call("SignedPrefsChecks", "SetString", {S(key), S(value)});
}

// A value that fails its check comes back as defaultValue, so a test must pass a default that
// differs from the stored value to tell the two apart.
int GetInt(GameBench& bench, const std::string& key, int defaultValue)
{
    return bench.Value<int>("SignedPrefsChecks", "GetInt", {S(key), &defaultValue});
}

float GetFloat(GameBench& bench, const std::string& key, float defaultValue)
{
    return bench.Value<float>("SignedPrefsChecks", "GetFloat", {S(key), &defaultValue});
}

std::string GetString(GameBench& bench, const std::string& key, const std::string& defaultValue)
{
    return bench.Text("SignedPrefsChecks", "GetString", {S(key), S(defaultValue)});
}

// Each round overwrites the value and digest of the same key, so a digest left over from the round
// before would fail the comparison.
TEST(SignedPrefsTest, EachTypeReadsBackWithTheDigestOfItsValueText)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            struct IntCase
            {
                int value;
                const char* text;
            };
            // Covers both ends of the int range. 2147483648 does not fit an int, so the lowest
            // value is written as a subtraction that stays within int.
            for (const IntCase& intCase : {IntCase{12345, "12345"}, IntCase{-7, "-7"}, IntCase{0, "0"},
                                           IntCase{2147483647, "2147483647"}, IntCase{-2147483647 - 1, "-2147483648"}})
            {
                SetInt(bench, "Int", intCase.value);
                EXPECT_EQ(GetInt(bench, "Int", 99), intCase.value);
                EXPECT_EQ(StoredDigest("Int"), ExpectedDigest("Int", intCase.text, "int")) << intCase.value;
            }
            struct FloatCase
            {
                float value;
                // floor(value × 1000) in the default form of a 32-bit float.
                const char* text;
            };
            // 1.2345 gives 1234.5 and floors to 1234. The floor goes down, not towards zero, so
            // -0.0004 gives -0.4 and then -1, while 0.0004 gives 0. 123456.7 gives 123456700,
            // which a float's seven digits write as 1.234567E+08.
            for (const FloatCase& floatCase :
                 {FloatCase{1.2345F, "1234"}, FloatCase{-2.5F, "-2500"}, FloatCase{0.0F, "0"}, FloatCase{0.0004F, "0"},
                  FloatCase{-0.0004F, "-1"}, FloatCase{123456.7F, "1.234567E+08"}})
            {
                SetFloat(bench, "Float", floatCase.value);
                // The comparison is exact because the float itself is stored and only the signing
                // text is rounded: 0.0004 reads back whole although its text is "0".
                EXPECT_EQ(GetFloat(bench, "Float", 99.0F), floatCase.value);
                EXPECT_EQ(StoredDigest("Float"), ExpectedDigest("Float", floatCase.text, "float")) << floatCase.value;
            }
            // An empty text must read back as empty and not as the default. The last text holds
            // the separator and the suffix, which have no special meaning inside a value.
            for (const char* text : {"best run", "", "h\xC3\xA9llo \xE2\x98\x83", "a|b#sig"})
            {
                SetString(bench, "Text", text);
                EXPECT_EQ(GetString(bench, "Text", "default"), text);
                EXPECT_EQ(StoredDigest("Text"), ExpectedDigest("Text", text, "string")) << text;
            }
            // The key is part of the signing text: one value, two digests.
            SetInt(bench, "Level01.best", 3);
            SetInt(bench, "Level02.best", 3);
            EXPECT_NE(StoredDigest("Level01.best"), StoredDigest("Level02.best"));
            // DigestOf alone: the MD5 of the UTF-8 bytes, 32 lowercase digits.
            for (const char* text : {"", "abc", "h\xC3\xA9llo \xE2\x98\x83"})
                EXPECT_EQ(bench.Text("SignedPrefsChecks", "DigestOf", {S(text)}), Md5Hex(text)) << text;
        });
}

// One row of the tampering test. write leaves the store in the state to be judged, and read holds
// the row's own expectations, since the type read and the default differ from row to row.
struct TamperCase
{
    const char* name;
    // Writes through SignedPrefs and the plain store; then the read.
    std::function<void(GameBench&)> write;
    std::function<void(GameBench&)> read;
};

TEST(SignedPrefsTest, ValuesChangedOutsideTheGameWithoutDigestOrOfAnotherTypeReadAsTheDefault)
{
    const TamperCase cases[] = {
        {"an edited integer",
         [](GameBench& b)
         {
             SetInt(b, "K", 10);
             // The plain store replaces the value and leaves the digest made for 10, so the check
             // for 11 fails.
             PlayerPrefsSetInt("K", 11);
         },
         [](GameBench& b) { EXPECT_EQ(GetInt(b, "K", -1), -1); }},
        {"an edited text",
         [](GameBench& b)
         {
             SetString(b, "K", "three stars");
             PlayerPrefsSetString("K", "four stars");
         },
         [](GameBench& b) { EXPECT_EQ(GetString(b, "K", "default"), "default"); }},
        {"a float edited by a thousandth",
         [](GameBench& b)
         {
             SetFloat(b, "K", 1.2345F);
             // 1.2351 floors to 1235 thousandths, but the digest was made for 1234.
             PlayerPrefsSetFloat("K", 1.2351F);
         },
         [](GameBench& b) { EXPECT_EQ(GetFloat(b, "K", -1.0F), -1.0F); }},
        // Only floor(value × 1000) is signed.
        {"a float differing below a thousandth",
         [](GameBench& b)
         {
             SetFloat(b, "K", 1.2345F);
             // 1.2349 also floors to 1234, so the digest still matches and the read returns the
             // new value, not the default.
             PlayerPrefsSetFloat("K", 1.2349F);
         },
         [](GameBench& b) { EXPECT_EQ(GetFloat(b, "K", -1.0F), 1.2349F); }},
        {"a value the engine stored without a digest", [](GameBench&) { PlayerPrefsSetInt("K", 5); },
         [](GameBench& b) { EXPECT_EQ(GetInt(b, "K", -1), -1); }},
        {"a digest copied from another key",
         [](GameBench& b)
         {
             SetInt(b, "A", 5);
             PlayerPrefsSetInt("K", 5);
             // The copied digest was made for "A|5", while reading K checks against "K|5": equal
             // values do not make digests interchangeable.
             PlayerPrefsSetString(std::string("K") + kDigestSuffix, StoredDigest("A"));
         },
         [](GameBench& b) { EXPECT_EQ(GetInt(b, "K", -1), -1); }},
        {"an integer read as a float and as a text", [](GameBench& b) { SetInt(b, "K", 5); },
         [](GameBench& b)
         {
             // The two reads of the wrong type come first, so the last one also shows that a
             // failed read leaves the stored integer and its digest in place.
             EXPECT_EQ(GetFloat(b, "K", 2.5F), 2.5F);
             EXPECT_EQ(GetString(b, "K", "default"), "default");
             EXPECT_EQ(GetInt(b, "K", -1), 5);
         }},
        {"a float read as an integer", [](GameBench& b) { SetFloat(b, "K", 5.0F); },
         [](GameBench& b) { EXPECT_EQ(GetInt(b, "K", 9), 9); }},
        {"a text of digits read as an integer", [](GameBench& b) { SetString(b, "K", "5"); },
         [](GameBench& b) { EXPECT_EQ(GetInt(b, "K", 0), 0); }},
    };
    RunInGameBench(
        [&](GameBench& bench)
        {
            for (const TamperCase& tamper : cases)
            {
                SCOPED_TRACE(tamper.name);
                // The rows share the key K, so each must start from an empty store; otherwise the
                // row without a digest would find one left by an earlier row.
                PlayerPrefsDeleteAll();
                tamper.write(bench);
                tamper.read(bench);
            }
        });
}

TEST(SignedPrefsTest, DigestsKeepTheInvariantFormUnderALocaleWithACommaAndAnotherMinus)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            bench.Call("SignedPrefsChecks", "UseCulture", {S("comma")});
            // The process now writes numbers the locale's way.
            EXPECT_EQ(bench.Text("SignedPrefsChecks", "FormatSample"), "\xE2\x88\x92"
                                                                       "2,5");
            // The negative values would show the locale's minus sign in a signing text, and the
            // large one its decimal comma, as in 1,234567E+08.
            SetFloat(bench, "Negative", -2.5F);
            SetFloat(bench, "Large", 123456.7F);
            SetInt(bench, "Int", -7);
            EXPECT_EQ(StoredDigest("Negative"), ExpectedDigest("Negative", "-2500", "float"));
            EXPECT_EQ(StoredDigest("Large"), ExpectedDigest("Large", "1.234567E+08", "float"));
            EXPECT_EQ(StoredDigest("Int"), ExpectedDigest("Int", "-7", "int"));
            // The reads work out the digests again under the comma locale; a text in that locale's
            // form would not match and would give the default 0.
            EXPECT_EQ(GetFloat(bench, "Negative", 0.0F), -2.5F);
            EXPECT_EQ(GetFloat(bench, "Large", 0.0F), 123456.7F);
            EXPECT_EQ(GetInt(bench, "Int", 0), -7);
            // Written under the invariant locale, read under the other one:
            // progress stored before a locale change survives it.
            bench.Call("SignedPrefsChecks", "UseCulture", {S("")});
            // Signed as "-500", a text with a minus sign, so a read that used the other locale's
            // minus would miss the digest.
            SetFloat(bench, "Before", -0.5F);
            bench.Call("SignedPrefsChecks", "UseCulture", {S("comma")});
            EXPECT_EQ(GetFloat(bench, "Before", 0.0F), -0.5F);
        });
}

TEST(SignedPrefsTest, DeleteKeyRemovesValueAndDigestAndHasKeyLooksAtTheValueOnly)
{
    RunInGameBench(
        [](GameBench& bench)
        {
            const auto hasKey = [&bench](const char* key)
            { return bench.Value<bool>("SignedPrefsChecks", "HasKey", {S(key)}); };
            SetInt(bench, "K", 3);
            EXPECT_TRUE(hasKey("K"));
            bench.Call("SignedPrefsChecks", "DeleteKey", {S("K")});
            // Both entries are looked up in the plain store, because HasKey ignores the digest and
            // could not show one left behind.
            EXPECT_FALSE(PlayerPrefsHasKey("K"));
            EXPECT_FALSE(PlayerPrefsHasKey(std::string("K") + kDigestSuffix));
            EXPECT_FALSE(hasKey("K"));
            EXPECT_EQ(GetInt(bench, "K", -1), -1);
            // A value without a digest has a key; a digest alone has none.
            PlayerPrefsSetInt("Plain", 1);
            EXPECT_TRUE(hasKey("Plain"));
            SetInt(bench, "Signed", 1);
            // The plain delete takes only the value and leaves the digest entry of "Signed" alone
            // in the store.
            PlayerPrefsDeleteKey("Signed");
            EXPECT_FALSE(hasKey("Signed"));
            // Deleting what is not there is harmless.
            bench.Call("SignedPrefsChecks", "DeleteKey", {S("Absent")});
        });
}

TEST(SignedPrefsTest, TheSigningSaltIsASettingOfTheGamesData)
{
    GameBenchOptions options;
    options.dataFolder = ReleaseGameBenchDataFolder();
    RunInGameBench(
        [](GameBench& bench)
        {
            SetInt(bench, "K", 42);
            // Pins the data's salt as the one used for writing; the read after it shows that
            // checking uses the same salt.
            EXPECT_EQ(StoredDigest("K"), ExpectedDigest("K", "42", "int", kDataSalt));
            EXPECT_EQ(GetInt(bench, "K", -1), 42);
            // Nothing of the salt reaches the log.
            for (const std::string& line : bench.Log().TakeLines())
                EXPECT_EQ(line.find(kDataSalt), std::string::npos) << line;
        },
        options);
}
} // namespace
