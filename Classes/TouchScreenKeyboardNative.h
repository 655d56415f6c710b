#pragma once

// The record behind one script keyboard: the options it was opened with.
// Making it opens the keyboard; destroying it leaves a shown keyboard open.
// The script binding allocates it with new.

#include <string>

struct ScriptKeyboardFunctions;

class TouchScreenKeyboardNative
{
public:
    TouchScreenKeyboardNative(const std::string& text, int keyboardType, bool autocorrection, bool multiline,
                              bool secure, bool alert, const std::string& placeholder);

    bool IsDone() const;
    // The control's text when the control of this record's kind has text,
    // else the delegate's.
    std::string GetText() const;

    // The operations the script keyboard bindings reach this class through:
    // records made with new, their text and done state, and their deletion.
    static const ScriptKeyboardFunctions& ScriptFunctions();

private:
    int m_KeyboardType;
    std::string m_Placeholder;
    bool m_Autocorrection;
    bool m_Multiline;
    bool m_Secure;
    bool m_Alert;
};
