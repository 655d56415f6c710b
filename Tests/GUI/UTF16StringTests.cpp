/*
 * Checks how a UTF-16 string type views, copies and compares text, using strings from a running
 * Mono runtime and plain arrays. Built from a managed string it points at that string's own
 * characters; copying it allocates a block of its own. Ownership is observed through the used
 * bytes of the allocator behind the string's memory label, so tests sample that figure before and
 * after a copy or a delete. The runtime is started once, before the tests run.
 */
#include "Runtime/GUI/TextUtil.h"

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
class ScriptingRuntimeEnvironment : public testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(StartTestScriptingRuntime({MonoTestManagedFolder()})); }
};

// The initialiser runs before main, which registers the environment in time for the test run.
// GoogleTest takes ownership of it, so it is not deleted here.
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new ScriptingRuntimeEnvironment);

// The length is counted in code units, so a character outside the basic plane counts as two.
MonoString* ManagedString(const std::u16string& text)
{
    return mono_string_new_utf16(mono_domain_get(), reinterpret_cast<const mono_unichar2*>(text.data()),
                                 int32_t(text.size()));
}

std::size_t UTF16StringBytesInUse()
{
    return GetMemoryManager().GetAllocator(kMemUTF16String)->GetUsedBytes();
}

TEST(UTF16StringTest, EmptyAndNullManagedStringsGiveEmptyViewsThatCopyToNothing)
{
    MonoString* empty = ManagedString(u"");
    for (MonoString* string : {empty, static_cast<MonoString*>(nullptr)})
    {
        const UTF16String view(string);
        EXPECT_EQ(view.GetText(), nullptr);
        EXPECT_EQ(view.GetLength(), 0);
        EXPECT_FALSE(view.OwnsText());
        // Sampled after the view is made, so that any change comes from the copy alone. An empty
        // copy must allocate nothing.
        const std::size_t before = UTF16StringBytesInUse();
        const UTF16String copy(view);
        EXPECT_EQ(UTF16StringBytesInUse(), before);
        EXPECT_EQ(copy.GetText(), nullptr);
        EXPECT_EQ(copy.GetLength(), 0);
        EXPECT_FALSE(copy.OwnsText());
        EXPECT_TRUE(copy.Equals(view));
    }
}

TEST(UTF16StringTest, AViewReadsTheManagedCharactersInPlace)
{
    MonoString* string = ManagedString(u"caf\u00e9\U0001F600");
    const UTF16String view(string);
    // Four characters of one unit each and a surrogate pair of two make 6.
    EXPECT_EQ(view.GetLength(), 6);
    EXPECT_FALSE(view.OwnsText());
    EXPECT_EQ(static_cast<const void*>(view.GetText()), static_cast<const void*>(mono_string_chars(string)));
    EXPECT_EQ(view.GetText()[3], 0xE9);
    EXPECT_EQ(view.GetText()[4], 0xD83D);
}

TEST(UTF16StringTest, ACopyOwnsItsCharactersUnderItsLabel)
{
    std::size_t before = 0;
    // Held by pointer so that it outlives the view and the managed string's scope, and so that its
    // deletion can be timed and measured.
    UTF16String* copy = nullptr;
    {
        MonoString* string = ManagedString(u"hello");
        const UTF16String view(string);
        before = UTF16StringBytesInUse();
        copy = new UTF16String(view);
        // Five code units of two bytes each, with no terminator counted.
        EXPECT_EQ(UTF16StringBytesInUse() - before, 10U);
        // The managed string changes and is let go: the copy keeps its own.
        std::memcpy(mono_string_chars(string), u"HELLO", 10);
    }
    mono_gc_collect(mono_gc_max_generation());
    EXPECT_TRUE(copy->OwnsText());
    EXPECT_EQ(copy->GetLength(), 5);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy->GetText()) % 16, 0U);
    EXPECT_TRUE(GetMemoryManager().GetAllocator(kMemUTF16String)->Contains(copy->GetText()));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(copy->GetText()), 5), u"hello");
    // A copy of a copy owns another block.
    const UTF16String again(*copy);
    EXPECT_NE(again.GetText(), copy->GetText());
    EXPECT_TRUE(again.Equals(*copy));
    const std::size_t withBoth = UTF16StringBytesInUse();
    delete copy;
    // Only one block of 10 bytes comes back while the second copy still exists, which shows that
    // the two do not share storage.
    EXPECT_EQ(withBoth - UTF16StringBytesInUse(), 10U);
}

TEST(UTF16StringTest, EqualityComparesLengthThenCodeUnits)
{
    const UInt16 ab[] = {'a', 'b'};
    const UInt16 abc[] = {'a', 'b', 'c'};
    const UInt16 ax[] = {'a', 'x'};
    struct Case
    {
        UTF16String left;
        UTF16String right;
        bool equal;
    };
    // The first case passes a longer array with length 2, so its third unit must be ignored. An
    // empty string over a real pointer equals a default one, so the pointer itself plays no part.
    const Case cases[] = {
        {UTF16String(ab, 2), UTF16String(abc, 2), true},  {UTF16String(ab, 2), UTF16String(abc, 3), false},
        {UTF16String(abc, 3), UTF16String(ab, 2), false}, {UTF16String(ab, 2), UTF16String(ax, 2), false},
        {UTF16String(), UTF16String(ab, 0), true},        {UTF16String(), UTF16String(ab, 2), false},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(test.left.Equals(test.right), test.equal);
        // Repeats the comparison with a copy on the left, since copying must not change the
        // result.
        EXPECT_EQ(UTF16String(test.left).Equals(test.right), test.equal);
    }
    EXPECT_TRUE(UTF16String(ManagedString(u"ab")).Equals(UTF16String(ab, 2)));
}
} // namespace
