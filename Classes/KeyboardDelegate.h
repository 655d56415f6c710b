#pragma once

// The on-screen keyboard: one process-wide delegate that puts a text control
// above the system keyboard (a one-line text field inside a toolbar with a
// Done button, or a several-line text view with a toolbar under it) and
// follows the keyboard's notifications. Scripts reach it through
// TouchScreenKeyboardNative. Main thread only.

#include <string>

class TextControlRecord;
class ToolbarRecord;
class ViewRecord;

class KeyboardDelegate
{
public:
    KeyboardDelegate();
    ~KeyboardDelegate();
    KeyboardDelegate(const KeyboardDelegate&) = delete;
    KeyboardDelegate& operator=(const KeyboardDelegate&) = delete;

    std::string text;
    TextControlRecord* textView = nullptr;
    TextControlRecord* textField = nullptr;
    TextControlRecord* inputView = nullptr;
    ToolbarRecord* viewToolbar = nullptr;
    ToolbarRecord* fieldToolbar = nullptr;
    ToolbarRecord* toolbar = nullptr;
    bool multiline = false;
    bool active = false;
    bool done = false;
    bool visible = false;

    void Show(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
              const std::string& placeholder);
    void Hide();

    // Notification observers; userInfo is the notification's (may be null).
    void KeyboardDidShow(const void* userInfo);
    void KeyboardDidChangeFrame(const void* userInfo);
    void KeyboardWillHide();
    // The Done buttons and the text field's return key.
    void TextFieldDone();
    void TextViewDone();
    bool TextFieldShouldReturn(TextControlRecord& field);

    void LayoutKeyboardInput(float x, float y, float width);
    void HideViewsBeforeRotation();
    void ShowViewsAfterRotation();

private:
    int m_Observers[3] = {};
};

// The delegate, or null before CreateKeyboardDelegate.
KeyboardDelegate* GetKeyboardDelegate();
// Makes the delegate; nothing when it exists.
void CreateKeyboardDelegate();
// Releases the delegate (between tests).
void DestroyKeyboardDelegate();

void ShowKeyboard(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                  const std::string& placeholder);
void HideKeyboard();
// The level loader's close: HideKeyboard when the delegate exists.
void HideActiveKeyboard();
bool IsKeyboardVisible();
void HideKeyboardViewsBeforeRotation();
void ShowKeyboardViewsAfterRotation();
