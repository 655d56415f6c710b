/*
 * Models the on-screen keyboard around one first responder: Focus and Unfocus set and clear it,
 * and typed text and Return go to it. Showing, hiding and frame changes are posted to the default
 * NotificationCenter with the user info held at that moment, so that info must be set beforehand.
 */
#include "PlatformDependent/iPhonePlayer/SystemKeyboard.h"

#include "PlatformDependent/iPhonePlayer/NotificationCenter.h"
#include "PlatformDependent/iPhonePlayer/TextControlRecord.h"

const char* const kKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
const char* const kKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
const char* const kKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";

void SystemKeyboard::SetUserInfo(const KeyboardUserInfo& info)
{
    m_UserInfo = info;
    m_HasUserInfo = true;
}

void SystemKeyboard::SetNoUserInfo()
{
    m_HasUserInfo = false;
}

bool SystemKeyboard::Type(const std::string& text)
{
    if (m_FirstResponder == nullptr)
        return false;
    m_FirstResponder->text += text;
    return true;
}

bool SystemKeyboard::PressReturn()
{
    TextControlRecord* control = m_FirstResponder;
    if (control == nullptr)
        return false;
    if (control->GetKind() == TextControlRecord::kTextView)
        control->text += "\n";
    else if (control->shouldReturn)
        control->shouldReturn(*control);
    return true;
}

// Replaces only frameEnd, keeping the other stored values, and turns the user info back on even
// after SetNoUserInfo.
void SystemKeyboard::ChangeFrame(const Rectf& frameEnd)
{
    m_UserInfo.frameEnd = frameEnd;
    m_HasUserInfo = true;
    Post(kKeyboardDidChangeFrameNotification);
}

void SystemKeyboard::Reset()
{
    *this = SystemKeyboard();
}

bool SystemKeyboard::Focus(TextControlRecord* control)
{
    if (control == nullptr)
        return false;
    const bool wasShown = m_FirstResponder != nullptr;
    m_FirstResponder = control;
    // Moving focus from one control to another posts nothing, as the keyboard is already up.
    if (!wasShown)
        Post(kKeyboardDidShowNotification);
    return true;
}

bool SystemKeyboard::Unfocus(TextControlRecord* control)
{
    if (control == nullptr || control != m_FirstResponder)
        return false;
    // Posted before the pointer is cleared, so observers still find the control focused.
    Post(kKeyboardWillHideNotification);
    m_FirstResponder = nullptr;
    return true;
}

// Drops the pointer without a notification, so a control that goes away is not left dangling here.
void SystemKeyboard::ForgetControl(const TextControlRecord* control)
{
    if (control == m_FirstResponder)
        m_FirstResponder = nullptr;
}

void SystemKeyboard::Post(const char* name)
{
    NotificationCenter::Default().Post(name, GetUserInfo());
}

SystemKeyboard& GetSystemKeyboard()
{
    static SystemKeyboard keyboard;
    return keyboard;
}
