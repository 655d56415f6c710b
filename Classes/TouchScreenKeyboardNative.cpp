/*
 * Opens the on-screen keyboard for a script and reports what was typed and whether typing is over.
 * A record keeps only its opening options; text and done state live in the shared delegate that
 * GetKeyboardDelegate returns, so each query asks for it again. The bindings never see the class
 * itself: they go through the ScriptFunctions table and hold the record as a plain void pointer.
 */
#include "Classes/TouchScreenKeyboardNative.h"

#include "Classes/KeyboardDelegate.h"
#include "PlatformDependent/iPhonePlayer/TextControlRecord.h"
#include "Runtime/Scripting/ScriptKeyboard.h"

TouchScreenKeyboardNative::TouchScreenKeyboardNative(const std::string& text, int keyboardType, bool autocorrection,
                                                     bool multiline, bool secure, bool alert,
                                                     const std::string& placeholder)
    : m_KeyboardType(keyboardType), m_Placeholder(placeholder), m_Autocorrection(autocorrection),
      m_Multiline(multiline), m_Secure(secure), m_Alert(alert)
{
    // The order matters: the delegate must exist before it can take the starting text, and the
    // text is in place before the keyboard is shown.
    CreateKeyboardDelegate();
    GetKeyboardDelegate()->text = text;
    ShowKeyboard(m_KeyboardType, m_Autocorrection, m_Multiline, m_Secure, m_Alert, m_Placeholder);
}

bool TouchScreenKeyboardNative::IsDone() const
{
    const KeyboardDelegate* delegate = GetKeyboardDelegate();
    // Without a delegate the answer is false, so a script polling for the end keeps waiting.
    return delegate != nullptr && delegate->done;
}

std::string TouchScreenKeyboardNative::GetText() const
{
    KeyboardDelegate* delegate = GetKeyboardDelegate();
    if (delegate == nullptr)
        return std::string();
    // Only the control matching this record's kind is read: the text view for multiline, the text
    // field otherwise.
    const TextControlRecord* control = m_Multiline ? delegate->textView : delegate->textField;
    // Although the method is const, it copies the control's text into the delegate, so the last
    // non-empty text can still be returned once the control is gone.
    if (control != nullptr && !control->text.empty())
        delegate->text = control->text;
    return delegate->text;
}

const ScriptKeyboardFunctions& TouchScreenKeyboardNative::ScriptFunctions()
{
    // Entries are matched by position, so their order must follow the fields of
    // ScriptKeyboardFunctions. The casts are unchecked: the last three accept only a pointer the
    // first one returned, and none after it was deleted.
    static const ScriptKeyboardFunctions functions = {
        [](const std::string& text, int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
           const std::string& placeholder) -> void*
        { return new TouchScreenKeyboardNative(text, keyboardType, autocorrection, multiline, secure, alert, placeholder); },
        [](void* record) { return static_cast<TouchScreenKeyboardNative*>(record)->GetText(); },
        [](void* record) { return static_cast<TouchScreenKeyboardNative*>(record)->IsDone(); },
        [](void* record) { delete static_cast<TouchScreenKeyboardNative*>(record); },
    };
    return functions;
}
