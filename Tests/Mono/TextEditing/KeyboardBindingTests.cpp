// The script keyboard's bindings in a running player: the arguments that
// reach the keyboard operations, the shell's keyboard behind them, and the
// record's release.

#include "Tests/Mono/TextEditing/TextEditingTestSupport.h"

#include "Classes/KeyboardDelegate.h"
#include "Classes/TouchScreenKeyboardNative.h"
#include "PlatformDependent/iPhonePlayer/SystemKeyboard.h"
#include "PlatformDependent/iPhonePlayer/TextControlRecord.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptKeyboard.h"

#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <string>
#include <vector>

namespace
{
// The keyboard operations, recording what they get; records are ints.
struct Opened
{
    // The record is filled by position in the open operation below, so the fields must keep the
    // order of that operation's parameters.
    std::string text;
    int type;
    // Four neighbours of one type: reordering them would still compile and silently exchange the
    // flags.
    bool autocorrection, multiline, secure, alert;
    std::string placeholder;
};
// Entries are never removed, so the size after an insertion also serves as the number of the
// newest record.
std::vector<Opened> gOpened;
int gLiveRecords = 0;
// Grows over the whole process; a check takes the value beforehand and compares the difference.
int gDestroyed = 0;

// The entries are matched by position: open, read the text, ask whether it is done, destroy. None
// of them captures anything, which lets them convert to plain function pointers.
const ScriptKeyboardFunctions kRecordingKeyboard = {
    [](const std::string& text, int type, bool autocorrection, bool multiline, bool secure, bool alert,
       const std::string& placeholder) -> void*
    {
        // Stored before the record is made, so the first record holds 1 and the third holds 3.
        // That number comes back in the text "record 3", and only record 2 reports that it is
        // done.
        gOpened.push_back({text, type, autocorrection, multiline, secure, alert, placeholder});
        ++gLiveRecords;
        return new int(int(gOpened.size()));
    },
    [](void* record) { return "record " + std::to_string(*static_cast<int*>(record)); },
    [](void* record) { return *static_cast<int*>(record) == 2; },
    [](void* record)
    {
        // The record was made with new in the open operation, and this is the one place that frees
        // it.
        delete static_cast<int*>(record);
        --gLiveRecords;
        ++gDestroyed;
    },
};

// Numbers and flags are passed to the script by address, strings as the managed objects
// themselves. The order of the array is the order of the script method's parameters.
void OpenFull(const char* text, int type, bool autocorrection, bool multiline, bool secure, bool alert,
              const char* hint)
{
    // The native booleans are copied into MonoBoolean, because the runtime reads a managed boolean
    // from the address it is given.
    MonoBoolean flags[] = {autocorrection, multiline, secure, alert};
    void* arguments[] = {CreateScriptingString(text), &type, &flags[0], &flags[1], &flags[2], &flags[3],
                         CreateScriptingString(hint)};
    CallScripts("KeyboardCases", "OpenFull", arguments);
}

void OpenShort(const char* text, int type)
{
    void* arguments[] = {CreateScriptingString(text), &type};
    CallScripts("KeyboardCases", "OpenShort", arguments);
}

// The result has the form "[text] done", for example "[start] False"; the brackets make an empty
// text visible.
std::string Read()
{
    return CallScripts("KeyboardCases", "Read");
}
} // namespace

TEST(KeyboardBindingTest, EveryArgumentArrivesAndTheShortOpenHasNoPlaceholderOrAlert)
{
    RunInTextEditingPlayer(
        []
        {
            // Set before the first open, so that every record in this case comes from the
            // recording operations.
            SetScriptKeyboardFunctions(&kRecordingKeyboard);
            OpenFull("héllo", 3, false, true, false, true, "hint");
            // Each flag is the opposite of the one in the first call, so a flag with a fixed value
            // fails one of the two calls, and so does an exchange of two neighbours.
            OpenFull("", 7, true, false, true, false, "");
            OpenShort("short", 4);
            ASSERT_EQ(gOpened.size(), 3u);
            const Opened& full = gOpened[0];
            EXPECT_EQ(full.text, "héllo");
            EXPECT_EQ(full.type, 3);
            EXPECT_FALSE(full.autocorrection);
            EXPECT_TRUE(full.multiline);
            EXPECT_FALSE(full.secure);
            EXPECT_TRUE(full.alert);
            EXPECT_EQ(full.placeholder, "hint");
            const Opened& other = gOpened[1];
            EXPECT_EQ(other.type, 7);
            EXPECT_TRUE(other.autocorrection);
            EXPECT_FALSE(other.multiline);
            EXPECT_TRUE(other.secure);
            EXPECT_FALSE(other.alert);
            const Opened& brief = gOpened[2];
            EXPECT_EQ(brief.text, "short");
            EXPECT_EQ(brief.type, 4);
            // Joined with "or", so a single flag that is set fails the check.
            EXPECT_FALSE(brief.autocorrection || brief.multiline || brief.secure || brief.alert);
            EXPECT_EQ(brief.placeholder, "");
            // The kept keyboard is the third record: read through the
            // operations; after Destroy (twice) "" and not done.
            EXPECT_EQ(Read(), "[record 3] False");
            EXPECT_EQ(CallScripts("KeyboardCases", "DestroyAndRead"), "[] False");
            EXPECT_EQ(CallScripts("KeyboardCases", "DestroyEmptyIPhoneKeyboard"), "destroyed");
            // Keyboards no one keeps are released by their finalizers.
            const int destroyedBefore = gDestroyed;
            int count = 4;
            void* arguments[] = {&count};
            CallScripts("KeyboardCases", "OpenAndForget", arguments);
            // At least one and not all four, because the time at which a collector finalizes an
            // unreachable object is not fixed.
            EXPECT_GE(gDestroyed - destroyedBefore, 1);
            EXPECT_EQ(LoggedExceptionCount(), 0);
            SetScriptKeyboardFunctions(nullptr);
        });
}

// A repaint reads the keyboard's text every frame: an unchanged text gives
// the string it gave before, any change (also one of equal length, outside
// the basic plane, or back to empty) a new one.
TEST(KeyboardBindingTest, TheTextFollowsEveryChangeAndAnUnchangedTextKeepsItsString)
{
    RunInTextEditingPlayer(
        []
        {
            // Static, because the operations must be plain function pointers and so cannot capture
            // a local variable.
            static std::string typed;
            static const ScriptKeyboardFunctions kTypedKeyboard = {
                [](const std::string&, int, bool, bool, bool, bool, const std::string&) -> void* { return new int(0); },
                [](void*) { return typed; },
                [](void*) { return false; },
                [](void* record) { delete static_cast<int*>(record); },
            };
            SetScriptKeyboardFunctions(&kTypedKeyboard);
            // A single keyboard serves all the rows; only the typed text changes beneath it.
            OpenShort("", 0);
            const struct
            {
                // The order matters, as each text is read against the one before it: "abc" to
                // "abd" keeps the length, and the two accented letters differ only in their last
                // byte. The four-byte character becomes two UTF-16 units. "ok" after the invalid
                // byte shows that reading recovers.
                const char* text;
                const char* read;
            } cases[] = {
                {"abc", "[abc] kept"},
                {"abd", "[abd] kept"},
                {"h\xC3\xA9", "[h\xC3\xA9] kept"},
                {"h\xC3\xA8", "[h\xC3\xA8] kept"},
                {"\xF0\x9D\x84\x9E!", "[\xF0\x9D\x84\x9E!] kept"},
                {"", "[] kept"},
                // Not UTF-8: read as empty.
                {"\xFF", "[] kept"},
                {"ok", "[ok] kept"},
            };
            for (const auto& entry : cases)
            {
                typed = entry.text;
                // "kept" stands for two reads in a row giving the same string, while the text in
                // brackets shows that the change since the last row was noticed.
                EXPECT_EQ(CallScripts("KeyboardCases", "ReadTwice"), entry.read) << entry.text;
            }
            EXPECT_EQ(CallScripts("KeyboardCases", "DestroyAndRead"), "[] False");
            EXPECT_EQ(LoggedExceptionCount(), 0);
            SetScriptKeyboardFunctions(nullptr);
        });
}

TEST(KeyboardBindingTest, TheShellKeyboardShowsTypesAndFinishes)
{
    RunInTextEditingPlayer(
        []
        {
            // No operations are set in this case, so the shell's own keyboard answers. Multiline
            // is on, which selects the text view.
            OpenFull("start", 3, false, true, true, true, "hint");
            KeyboardDelegate* keyboard = GetKeyboardDelegate();
            ASSERT_NE(keyboard, nullptr);
            ASSERT_EQ(GetSystemKeyboard().GetFirstResponder(), keyboard->textView);
            const TextControlRecord& view = *keyboard->textView;
            EXPECT_EQ(view.text, "start");
            EXPECT_EQ(view.keyboardType, 3);
            // The value runs against the flag: autocorrection off gives 1 here, and on gives 0 for
            // the text field below.
            EXPECT_EQ(view.autocorrectionType, 1);
            EXPECT_TRUE(view.secureTextEntry);
            // The alert flag decides the appearance: 1 with it, 0 without it in the second half.
            EXPECT_EQ(view.keyboardAppearance, 1);
            EXPECT_EQ(Read(), "[start] False");
            GetSystemKeyboard().Type(" typed");
            EXPECT_EQ(Read(), "[start typed] False");
            PressKeyboardDone();
            // Done changes only the state; the typed text can still be read until the keyboard is
            // destroyed.
            EXPECT_EQ(Read(), "[start typed] True");
            EXPECT_EQ(CallScripts("KeyboardCases", "DestroyAndRead"), "[] False");

            // One line: the placeholder reaches the text field.
            OpenFull("one", 0, true, false, false, false, "name");
            // The delegate pointer from the first keyboard is used again, so this also checks that
            // the same delegate serves the second one. Without multiline the text field takes the
            // input.
            ASSERT_EQ(GetSystemKeyboard().GetFirstResponder(), keyboard->textField);
            EXPECT_EQ(keyboard->textField->placeholder, "name");
            EXPECT_EQ(keyboard->textField->autocorrectionType, 0);
            EXPECT_FALSE(keyboard->textField->secureTextEntry);
            EXPECT_EQ(keyboard->textField->keyboardAppearance, 0);
            EXPECT_EQ(Read(), "[one] False");
        });
}

TEST(KeyboardBindingTest, WithoutTheShellKeyboardAKeyboardHasNoRecord)
{
    RunInTextEditingPlayer(
        []
        {
            // With no operations set, opening must still succeed: no delegate is made, and reading
            // or destroying the keyboard gives an empty text and not done.
            SetScriptKeyboardFunctions(nullptr);
            OpenFull("text", 0, true, false, false, false, "");
            EXPECT_EQ(GetKeyboardDelegate(), nullptr);
            EXPECT_EQ(Read(), "[] False");
            EXPECT_EQ(CallScripts("KeyboardCases", "DestroyAndRead"), "[] False");
        });
}
