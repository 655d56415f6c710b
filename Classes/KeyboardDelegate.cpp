/*
 * Runs text entry for one shared delegate. Show loads the current text and settings into one of
 * two prebuilt controls, points inputView and toolbar at the matching pair and makes the control
 * first responder. The keyboard's notifications then position and reveal that pair and drive the
 * active and visible flags. A Done button or the return key copies the control's text back into
 * text before calling Hide, so a session closed by Hide alone keeps the text it started with. The
 * free functions forward to gDelegate; ShowKeyboard and HideKeyboard create it on demand, while
 * the others do nothing without it.
 */
#include "Classes/KeyboardDelegate.h"

#include "Classes/ShellSeams.h"
#include "PlatformDependent/iPhonePlayer/DeviceState.h"
#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/NotificationCenter.h"
#include "PlatformDependent/iPhonePlayer/ScreenFrames.h"
#include "PlatformDependent/iPhonePlayer/SystemKeyboard.h"
#include "PlatformDependent/iPhonePlayer/TextControlRecord.h"
#include "PlatformDependent/iPhonePlayer/ToolbarRecord.h"
#include "Runtime/Misc/ScreenManager.h"

namespace
{
KeyboardDelegate* gDelegate = nullptr;

const int kDoneSystemItem = 0;
const float kToolbarHeight = 48.0F;

ViewRecord* MainView()
{
    // The seam may be unset, so callers must accept null and then skip attaching views or fall
    // back to the screen's size.
    return GetShellSeams().getMainView != nullptr ? GetShellSeams().getMainView() : nullptr;
}

// Written on each Show because the two controls are reused, so settings from an earlier session
// would otherwise carry over.
void ApplySettings(TextControlRecord& control, int keyboardType, bool autocorrection, bool secure, bool alert)
{
    control.keyboardType = keyboardType;
    control.autocorrectionType = autocorrection ? 0 : 1;
    control.secureTextEntry = secure;
    control.keyboardAppearance = alert ? 1 : 0;
}
} // namespace

KeyboardDelegate::KeyboardDelegate()
{
    // The control stays hidden until LayoutKeyboardInput has a keyboard position for it.
    textView = new TextControlRecord(TextControlRecord::kTextView, Rectf(0.0F, 480.0F, 480.0F, 30.0F));
    textView->fontSize = 18.0F;
    textView->SetHidden(true);

    viewToolbar = new ToolbarRecord(Rectf(0.0F, 160.0F, 320.0F, 64.0F));
    viewToolbar->SetHidden(true);
    // The button captures this, which stays valid because the delegate cannot be copied and
    // deletes its toolbars itself.
    viewToolbar->items.push_back(BarButtonRecord{kDoneSystemItem, nullptr, [this] { TextViewDone(); }});

    textField = new TextControlRecord(TextControlRecord::kTextField, Rectf(0.0F, 0.0F, 480.0F, 30.0F));
    textField->borderStyle = 3;
    textField->fontSize = 20.0F;
    textField->clearButtonMode = 1;
    textField->shouldReturn = [this](TextControlRecord& field) { return TextFieldShouldReturn(field); };

    fieldToolbar = new ToolbarRecord(Rectf(0.0F, 160.0F, 320.0F, 64.0F));
    fieldToolbar->SetHidden(true);
    // The text field is itself an item of this toolbar, which is why Show attaches and Hide
    // detaches just the toolbar in one-line mode.
    fieldToolbar->items.push_back(BarButtonRecord{-1, textField, nullptr});
    fieldToolbar->items.push_back(BarButtonRecord{kDoneSystemItem, nullptr, [this] { TextFieldDone(); }});

    NotificationCenter& center = NotificationCenter::Default();
    // The tokens are kept so the destructor can unregister these callbacks, which hold a raw
    // pointer to this object.
    m_Observers[0] = center.AddObserver(kKeyboardDidShowNotification,
                                        [this](const std::string&, const void* info) { KeyboardDidShow(info); });
    m_Observers[1] = center.AddObserver(kKeyboardWillHideNotification,
                                        [this](const std::string&, const void*) { KeyboardWillHide(); });
    m_Observers[2] = center.AddObserver(kKeyboardDidChangeFrameNotification,
                                        [this](const std::string&, const void* info) { KeyboardDidChangeFrame(info); });
}

KeyboardDelegate::~KeyboardDelegate()
{
    // Observers go first, so no notification can reach the controls while they are being deleted.
    // fieldToolbar then goes before textField because one of its items points at the field.
    for (int token : m_Observers)
        NotificationCenter::Default().RemoveObserver(token);
    delete fieldToolbar;
    delete textField;
    delete viewToolbar;
    delete textView;
}

void KeyboardDelegate::Show(int keyboardType, bool autocorrection, bool isMultiline, bool secure, bool alert,
                            const std::string& placeholder)
{
    // An open session has to be closed before multiline is overwritten, since Hide reads the old
    // value to decide whether the text view must be detached.
    if (active)
        Hide();
    multiline = isMultiline;
    ViewRecord* view = MainView();
    if (!multiline)
    {
        // The placeholder applies to one-line entry; the several-line branch ignores it.
        textField->placeholder = placeholder;
        textField->text = text;
        ApplySettings(*textField, keyboardType, autocorrection, secure, alert);
        textField->returnKeyType = 0;
        // inputView and toolbar are set as a pair, so the notification handlers can test inputView
        // alone before using toolbar.
        inputView = textField;
        toolbar = fieldToolbar;
        if (view != nullptr)
            view->AddSubview(toolbar);
    }
    else
    {
        textView->text = text;
        ApplySettings(*textView, keyboardType, autocorrection, secure, alert);
        inputView = textView;
        toolbar = viewToolbar;
        if (view != nullptr)
        {
            view->AddSubview(textView);
            view->AddSubview(toolbar);
        }
    }
    inputView->BecomeFirstResponder();
    // The session counts as active from here, while visible is left for the keyboard notifications
    // to set.
    done = false;
    active = true;
}

void KeyboardDelegate::Hide()
{
    // Called directly so the flags drop and the toolbar hides without waiting for the system's
    // notification. If that arrives later, it repeats the same assignments harmlessly.
    KeyboardWillHide();
    if (inputView != nullptr)
        inputView->ResignFirstResponder();
    if (multiline)
        textView->RemoveFromSuperview();
    if (toolbar != nullptr)
        toolbar->RemoveFromSuperview();
    // Set even when no keyboard was ever shown, so a caller waiting on done is released.
    done = true;
}

void KeyboardDelegate::KeyboardDidShow(const void* userInfo)
{
    if (userInfo == nullptr || inputView == nullptr)
        return;
    const auto& info = *static_cast<const KeyboardUserInfo*>(userInfo);
    // The notification gives a centre and a size, so the origin is half the size back from the
    // centre. A centre of (160, 372) with bounds 320 by 216 gives x 0 and y 372 - 108 = 264.
    const float x = info.centerEnd.x - info.bounds.width * 0.5F;
    const float y = info.centerEnd.y - info.bounds.height * 0.5F;
    LayoutKeyboardInput(x, y, info.bounds.width);
    toolbar->SetHidden(false);
    active = true;
    visible = true;
}

void KeyboardDelegate::KeyboardDidChangeFrame(const void* userInfo)
{
    if (userInfo == nullptr || inputView == nullptr)
        return;
    toolbar->SetHidden(false);
    active = true;
    visible = true;
    const auto& info = *static_cast<const KeyboardUserInfo*>(userInfo);
    ViewRecord* view = MainView();
    // The end frame is converted into the main view's coordinates so it can be compared with that
    // view's bounds. Without a view, the raw frame is compared with the screen height instead.
    const Rectf frame = view != nullptr ? view->ConvertRectFromView(info.frameEnd, nullptr) : info.frameEnd;
    const float boundsHeight = view != nullptr ? view->GetBounds().height : GetMainScreen().height;
    // A top edge at or below the bottom of the view means the keyboard has left the screen. With a
    // height of 480, y 480 hides the toolbar again, while y 264 goes on to layout. done is not
    // touched here, so moving the keyboard away does not finish the session.
    if (frame.y >= boundsHeight)
    {
        active = false;
        visible = false;
        toolbar->SetHidden(true);
        return;
    }
    LayoutKeyboardInput(frame.x, frame.y, frame.width);
}

void KeyboardDelegate::KeyboardWillHide()
{
    if (inputView == nullptr)
        return;
    toolbar->SetHidden(true);
    active = false;
    visible = false;
}

void KeyboardDelegate::TextFieldDone()
{
    // Copied before Hide sets done, so whoever sees done also finds the final text.
    text = textField->text;
    Hide();
}

void KeyboardDelegate::TextViewDone()
{
    text = textView->text;
    Hide();
}

bool KeyboardDelegate::TextFieldShouldReturn(TextControlRecord& field)
{
    text = field.text;
    Hide();
    return true;
}

// Stacks the controls upwards from y, the keyboard's top edge. The bar starts at the left edge
// whatever x is.
void KeyboardDelegate::LayoutKeyboardInput(float x, float y, float width)
{
    (void)x;
    const MainScreen& screen = GetMainScreen();
    const Rectf& applicationFrame = GetScreenFrames().applicationFrame;
    const int orientation = GetDeviceState().deviceOrientation;
    const float correction = (orientation == 1 || orientation == 2) ? applicationFrame.width - screen.width
                                                                    : applicationFrame.height - screen.height;
    if (!multiline)
    {
        // The correction is subtracted, so a negative one moves the bar down: y 264 with a
        // correction of -20 puts it at 264 - 48 + 20 = 236. The several-line layout does not use
        // it.
        toolbar->SetFrame(Rectf(0.0F, y - kToolbarHeight - correction, width, kToolbarHeight));
        const Rectf field = textField->GetFrame();
        // The field follows the keyboard's width less 86, so 320 gives 234; its position and
        // height are kept.
        textField->SetFrame(Rectf(field.x, field.y, width - 36.0F - 50.0F, field.height));
        return;
    }
    const ScreenManager* screenManager = GetScreenManagerPtr();
    const float dpi = screenManager != nullptr ? screenManager->GetDPI() : 0.0F;
    // An unknown density counts as 0 and so gets the taller 100 box.
    const float textHeight = dpi > 300.0F ? 75.0F : 100.0F;
    toolbar->SetFrame(Rectf(0.0F, y - kToolbarHeight, width, kToolbarHeight));
    // The text view sits directly on top of the bar. For y 264 and height 100 the bar starts at
    // 216 and the text view at 116.
    textView->SetFrame(Rectf(0.0F, y - kToolbarHeight - textHeight, width, textHeight));
    textView->SetHidden(false);
}

void KeyboardDelegate::HideViewsBeforeRotation()
{
    // visible is left unchanged here, because ShowViewsAfterRotation relies on it to know there is
    // something to restore.
    if (!visible)
        return;
    if (multiline)
        textView->SetHidden(true);
    toolbar->SetHidden(true);
}

void KeyboardDelegate::ShowViewsAfterRotation()
{
    if (!visible)
        return;
    if (multiline)
        textView->SetHidden(false);
    toolbar->SetHidden(false);
    // Giving up and retaking first responder brings the keyboard up again, so its notifications
    // supply a frame for the new orientation.
    inputView->ResignFirstResponder();
    inputView->BecomeFirstResponder();
}

KeyboardDelegate* GetKeyboardDelegate()
{
    return gDelegate;
}

void CreateKeyboardDelegate()
{
    if (gDelegate == nullptr)
        gDelegate = new KeyboardDelegate();
}

void DestroyKeyboardDelegate()
{
    delete gDelegate;
    // Cleared so that the accessors report no delegate and a later Create can make a fresh one.
    gDelegate = nullptr;
}

void ShowKeyboard(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                  const std::string& placeholder)
{
    CreateKeyboardDelegate();
    gDelegate->Show(keyboardType, autocorrection, multiline, secure, alert, placeholder);
}

void HideKeyboard()
{
    // The delegate is created even for a hide, so that done becomes true on it.
    CreateKeyboardDelegate();
    gDelegate->Hide();
}

void HideActiveKeyboard()
{
    if (gDelegate != nullptr)
        gDelegate->Hide();
}

bool IsKeyboardVisible()
{
    return gDelegate != nullptr && gDelegate->visible;
}

void HideKeyboardViewsBeforeRotation()
{
    if (gDelegate != nullptr)
        gDelegate->HideViewsBeforeRotation();
}

void ShowKeyboardViewsAfterRotation()
{
    if (gDelegate != nullptr)
        gDelegate->ShowViewsAfterRotation();
}
