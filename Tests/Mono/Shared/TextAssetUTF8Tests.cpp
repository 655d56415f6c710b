// The text asset keeps a text as it is exactly when it can become a managed
// string; this table holds its acceptance against the runtime's own string
// creation from a text with its length.
#include "Runtime/Misc/TextAsset.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Mono/Shared/SharedRuntime.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

namespace
{
struct TextCase
{
    const char* name;
    std::string bytes;
};

TEST(TextAssetUTF8Test, TheAssetKeepsExactlyTheTextsTheRuntimeAccepts)
{
    const TextCase cases[] = {
        {"ASCII", "plain text"},
        {"TwoByte", "caf\xc3\xa9"},
        {"ThreeByte", "\xe2\x82\xac 5"},
        {"FourByte", "\xf0\x9f\x98\x80"},
        {"OverlongSlash", "a\xc0\xaf"},
        {"OverlongThreeByte", "\xe0\x80\xaf"},
        {"EncodedSurrogate", "\xed\xa0\x80"},
        {"CutShortTwoByte", "end \xc3"},
        {"CutShortFourByte", "end \xf0\x9f\x98"},
        {"LoneContinuation", "\x80"},
        {"AboveTheLastCodePoint", "\xf4\x90\x80\x80"},
        {"OverlongFourByte", "\xf0\x80\x80\xaf"},
        {"OverlongFiveByte", "\xf8\x80\x80\x80\xaf"},
        {"UncheckedContinuation", "caf\xe9 au lait"},
        {"LeadByteFE", "\xfe"},
        {"EncodedNULThenInvalid", "a\xe0\x80\x80\xff"},
        {"NULThenInvalid", std::string("a\0\xff", 3)},
        {"NULThenValid", std::string("a\0b", 3)},
        {"Empty", ""},
    };
    for (const TextCase& text : cases)
    {
        ObjectHandle<TextAsset> asset = ProduceForTest<TextAsset>();
        asset->SetScript(text.bytes);
        const bool keptByAsset = std::string(asset->GetScript().data(), asset->GetScript().size()) == text.bytes;
        const bool acceptedByRuntime =
            mono_string_new_len(mono_domain_get(), text.bytes.data(), unsigned(text.bytes.size())) != nullptr;
        EXPECT_EQ(keptByAsset, acceptedByRuntime) << text.name;
    }
}
} // namespace
