// The GUI's text fields as event sequences through the GUI manager, with the
// shell's keyboard behind them: a press opens the keyboard with the field's
// text, repaints copy its text back, Done lets it go.

#include "Tests/Mono/TextEditing/TextEditingTestSupport.h"

#include "Classes/KeyboardDelegate.h"
#include "PlatformDependent/iPhonePlayer/SystemKeyboard.h"
#include "PlatformDependent/iPhonePlayer/TextControlRecord.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Mono/ScriptingUtility.h"

#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <string>

namespace
{
// The first field (one line) lies at (10, 10, 100, 20), the second (a text
// area) at (10, 40, 100, 40).
void Press(float x, float y)
{
    InputEvent event;
    event.type = InputEvent::kMouseDown;
    event.mousePosition = Vector2f(x, y);
    GetGUIManager().QueueEvent(event);
    GetGUIManager().DispatchQueuedEvents();
}

void Key(int character)
{
    InputEvent event;
    event.type = InputEvent::kKeyDown;
    event.character = UInt16(character);
    event.keycode = character;
    GetGUIManager().QueueEvent(event);
    GetGUIManager().DispatchQueuedEvents();
}

void SetTexts(const char* first, const char* second, const char* password, int maxLength)
{
    void* arguments[] = {CreateScriptingString(first), CreateScriptingString(second), CreateScriptingString(password),
                         &maxLength};
    CallScripts("FieldProbe", "SetTexts", arguments);
}



// "active field is the active control, focus on it, first has a keyboard,
// second has a keyboard, which field is active".
std::string State()
{
    return CallScripts("FieldProbe", "State");
}
} // namespace

TEST(TextFieldTest, APressOpensTheKeyboardAndRepaintsFollowItUntilDone)
{
    RunInTextEditingPlayer(
        []
        {
            SetFieldProbeMode("fields");
            SetTexts("abcdefgh", "multi", "", 6);
            AddFieldProbe();
            // Cut to the maximum length on every call.
            GetGUIManager().Repaint();
            EXPECT_EQ(TakeFieldJournal(), "8:abcdef/multi/False 7:abcdef/multi/False");
            EXPECT_EQ(State(), "False False False False none");

            Press(20.0F, 15.0F);
            TakeFieldJournal();
            EXPECT_EQ(State(), "True True True False first");
            KeyboardDelegate* keyboard = GetKeyboardDelegate();
            ASSERT_NE(keyboard, nullptr);
            ASSERT_EQ(GetSystemKeyboard().GetFirstResponder(), keyboard->textField);
            EXPECT_EQ(keyboard->textField->text, "abcdef");
            EXPECT_EQ(keyboard->textField->keyboardType, 0);
            EXPECT_EQ(keyboard->textField->autocorrectionType, 0);
            EXPECT_FALSE(keyboard->textField->secureTextEntry);

            // What the user types comes back in repaints only, cut again.
            keyboard->textField->text = "new";
            GetGUIManager().Repaint();
            EXPECT_EQ(TakeFieldJournal(), "8:abcdef/multi/False 7:new/multi/False");
            GetSystemKeyboard().Type("text here");
            GetGUIManager().Repaint();
            EXPECT_EQ(TakeFieldJournal(), "8:new/multi/False 7:newtex/multi/False");
            // Key events change nothing.
            Key('x');
            EXPECT_EQ(TakeFieldJournal(), "8:newtex/multi/False 4:newtex/multi/False");

            // Done: the keyboard is let go and the value changed; later
            // repaints keep the text; the field stays the active control.
            PressKeyboardDone();
            GetGUIManager().Repaint();
            EXPECT_EQ(TakeFieldJournal(), "8:newtex/multi/False 7:newtex/multi/True");
            GetSystemKeyboard().Type("lost");
            GetGUIManager().Repaint();
            EXPECT_EQ(TakeFieldJournal(), "8:newtex/multi/False 7:newtex/multi/False");
            EXPECT_EQ(State(), "True True False False first");
            EXPECT_EQ(LoggedExceptionCount(), 0);
        });
}

TEST(TextFieldTest, PressingASecondFieldTakesTheKeyboardFromTheFirst)
{
    RunInTextEditingPlayer(
        []
        {
            SetFieldProbeMode("fields");
            SetTexts("one", "two", "", -1);
            AddFieldProbe();
            Press(20.0F, 15.0F);
            Press(20.0F, 50.0F);
            TakeFieldJournal();
            EXPECT_EQ(State(), "True True False True second");
            KeyboardDelegate* keyboard = GetKeyboardDelegate();
            // The text area opens the several-line view.
            ASSERT_EQ(GetSystemKeyboard().GetFirstResponder(), keyboard->textView);
            EXPECT_EQ(keyboard->textView->text, "two");
            GetSystemKeyboard().Type(" more");
            GetGUIManager().Repaint();
            EXPECT_EQ(TakeFieldJournal(), "8:one/two/False 7:one/two more/False");
            EXPECT_EQ(LoggedExceptionCount(), 0);
        });
}

TEST(TextFieldTest, APasswordFieldMasksItsTextAndReturnsThePasswordUntilItChanges)
{
    RunInTextEditingPlayer(
        []
        {
            SetFieldProbeMode("password");
            SetTexts("", "", "pw12", -1);
            AddFieldProbe();
            // The mask in repaints and presses, the password elsewhere.
            GetGUIManager().Repaint();
            EXPECT_EQ(TakeFieldJournal(), "8:pw12/pw12/False 7:****/pw12/False");
            Press(20.0F, 15.0F);
            EXPECT_EQ(TakeFieldJournal(), "8:pw12/pw12/False 0:****/pw12/False");
            KeyboardDelegate* keyboard = GetKeyboardDelegate();
            ASSERT_NE(keyboard, nullptr);
            EXPECT_EQ(keyboard->textField->text, "pw12");
            EXPECT_TRUE(keyboard->textField->secureTextEntry);

            // Typing leaves the password as it was until the keyboard is done.
            GetSystemKeyboard().Type("ab");
            GetGUIManager().Repaint();
            EXPECT_EQ(TakeFieldJournal(), "8:pw12/pw12/False 7:****/pw12/False");
            PressKeyboardDone();
            GetGUIManager().Repaint();
            EXPECT_EQ(TakeFieldJournal(), "8:pw12/pw12/False 7:****/pw12ab/True");

            // A changed flag set before the call stays set.
            void* before[] = {nullptr};
            MonoBoolean set = 1;
            before[0] = &set;
            CallScripts("FieldProbe", "SetChangedBefore", before);
            GetGUIManager().Repaint();
            EXPECT_EQ(TakeFieldJournal(), "8:pw12ab/pw12ab/True 7:******/pw12ab/True");
            EXPECT_EQ(LoggedExceptionCount(), 0);
        });
}
