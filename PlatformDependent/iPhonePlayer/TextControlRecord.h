#pragma once

#include "PlatformDependent/iPhonePlayer/ViewRecord.h"

#include <functional>
#include <string>

// A text control as the shell keeps it: a one-line text field or a
// several-line text view, with its text, placeholder, font size and the input
// settings the keyboard reads. The system keyboard (SystemKeyboard) types into
// the control that is first responder. Main thread only.
class TextControlRecord : public ViewRecord
{
public:
    enum Kind
    {
        kTextField,
        kTextView,
    };

    TextControlRecord(Kind kind, const Rectf& frame) : ViewRecord(frame), m_Kind(kind) {}
    ~TextControlRecord() override;

    Kind GetKind() const { return m_Kind; }

    std::string text;
    std::string placeholder; // text fields only
    float fontSize = 0.0F;
    int keyboardType = 0;
    int autocorrectionType = 0;
    bool secureTextEntry = false;
    int keyboardAppearance = 0;
    int returnKeyType = 0;
    int borderStyle = 0;
    int clearButtonMode = 0;

    // The text field delegate's answer to the return key; empty: yes.
    std::function<bool(TextControlRecord& control)> shouldReturn;

    // Makes the control the keyboard's first responder (shows the keyboard).
    bool BecomeFirstResponder();
    bool ResignFirstResponder();
    bool IsFirstResponder() const;

private:
    Kind m_Kind;
};
