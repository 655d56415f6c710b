#pragma once

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

#include <string>

class TextControlRecord;

// The keyboard notifications' names.
extern const char* const kKeyboardDidShowNotification;        // "UIKeyboardDidShowNotification"
extern const char* const kKeyboardWillHideNotification;       // "UIKeyboardWillHideNotification"
extern const char* const kKeyboardDidChangeFrameNotification; // "UIKeyboardDidChangeFrameNotification"

// The user info the keyboard notifications carry (the notification's object;
// null when a notification has none). Points in window coordinates.
struct KeyboardUserInfo
{
    Vector2f centerEnd;
    Rectf bounds;
    Rectf frameEnd;
};

// The system keyboard stand-in. A control becoming first responder shows the
// keyboard: it posts the did-show notification at once with the user info the
// test chose (or none). Resigning posts will-hide. Tests type into the first
// responder, press its return key, and move the keyboard's frame. Main thread
// only.
class SystemKeyboard
{
public:
    // The user info of the next notifications; a keyboard of 216 points under
    // a 320 x 480 portrait screen until a test sets another.
    void SetUserInfo(const KeyboardUserInfo& info);
    // Notifications without user info from now on.
    void SetNoUserInfo();
    const KeyboardUserInfo* GetUserInfo() const { return m_HasUserInfo ? &m_UserInfo : nullptr; }

    TextControlRecord* GetFirstResponder() const { return m_FirstResponder; }
    bool IsShown() const { return m_FirstResponder != nullptr; }

    // Appends text to the first responder; false without one.
    bool Type(const std::string& text);
    // The return key: asks a text field's delegate; a text view gets a line
    // break. False without a first responder.
    bool PressReturn();
    // Moves the keyboard: posts the frame-change notification with the end
    // frame (window coordinates).
    void ChangeFrame(const Rectf& frameEnd);

    // Back to the initial state (between tests).
    void Reset();

    // Called by the controls.
    bool Focus(TextControlRecord* control);
    bool Unfocus(TextControlRecord* control);
    void ForgetControl(const TextControlRecord* control);

private:
    void Post(const char* name);

    KeyboardUserInfo m_UserInfo{Vector2f(160.0F, 372.0F), Rectf(0.0F, 0.0F, 320.0F, 216.0F),
                                Rectf(0.0F, 264.0F, 320.0F, 216.0F)};
    bool m_HasUserInfo = true;
    TextControlRecord* m_FirstResponder = nullptr;
};

SystemKeyboard& GetSystemKeyboard();
