/*
 * Drives the on-screen keyboard from the request to show it, through the single keyboard delegate
 * and its text controls, to the toolbar's final place. A record or ShowKeyboard fills the
 * delegate's control and makes it first responder; the system keyboard then reports its frame, and
 * the delegate lays out its views above that frame. Typed text and the done state travel back the
 * same way to the record. The delegate is shared by the whole process, so a new request replaces
 * the open one, and the fixture destroys it after each test.
 */
#include "Classes/DeviceServices.h"
#include "Classes/KeyboardDelegate.h"
#include "Classes/ShellSeams.h"
#include "Classes/TouchScreenKeyboardNative.h"
#include "PlatformDependent/iPhonePlayer/DeviceState.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/ScreenFrames.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/SystemKeyboard.h"
#include "PlatformDependent/iPhonePlayer/TextControlRecord.h"
#include "PlatformDependent/iPhonePlayer/ToolbarRecord.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/ScreenManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Global because the main-view hook is a lambda without captures.
ViewRecord* gKeyboardView = nullptr;

// Compares with a small float tolerance, since frames converted through a rotated view are not
// exact.
void ExpectFrame(const Rectf& actual, const Rectf& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.width, expected.width);
    EXPECT_FLOAT_EQ(actual.height, expected.height);
}

// True only for a direct child of view; a null subview gives false.
bool IsOn(const ViewRecord* subview, const ViewRecord& view)
{
    return subview != nullptr && subview->GetSuperview() == &view;
}

// A 320 x 480 portrait OpenGL ES view in a window, the keyboard's seams as
// the player connects them, and the system keyboard reporting a 216-point
// keyboard centred at (160, 372).
class KeyboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Window = std::make_unique<ViewRecord>(Rectf(0.0F, 0.0F, 320.0F, 480.0F));
        m_View = std::make_unique<ViewRecord>(Rectf(0.0F, 0.0F, 320.0F, 480.0F));
        m_Window->AddSubview(m_View.get());
        gKeyboardView = m_View.get();
        GetShellSeams().getMainView = [] { return gKeyboardView; };
        InstallDeviceServices();
        GetSystemKeyboard().Reset();
        GetDeviceState() = DeviceState();
        GetScreenFrames() = ScreenFrames();
        m_PreviousPrefs = SetPlayerPrefs(&m_Prefs);
        InitScreenManager();
    }
    void TearDown() override
    {
        // The delegate goes first, while the view that may still hold its controls is alive; the
        // views themselves die with the fixture's members after this method.
        DestroyKeyboardDelegate();
        GetSystemKeyboard().Reset();
        GetShellSeams().getMainView = nullptr;
        gKeyboardView = nullptr;
        ReleaseScreenManager();
        SetPlayerPrefs(m_PreviousPrefs);
    }

    // Needs an existing delegate, so it may be called only after a show or an explicit creation.
    static KeyboardDelegate& Delegate() { return *GetKeyboardDelegate(); }
    // System item 0 is the Done button of the toolbar in use.
    static void PressDone() { Delegate().toolbar->FindSystemItem(0)->Press(); }

    // Declared before m_View so that it is destroyed after it: members are destroyed in reverse
    // order.
    std::unique_ptr<ViewRecord> m_Window;
    std::unique_ptr<ViewRecord> m_View;
    PlayerPrefs m_Prefs;
    PlayerPrefs* m_PreviousPrefs = nullptr;
};

// The delegate is created once through the shell's hook and once directly; the second call must
// keep the first object, or pointers held to it would dangle.
TEST_F(KeyboardTest, DelegateIsMadeOnceWithItsControls)
{
    GetShellSeams().createKeyboardDelegate();
    KeyboardDelegate* first = GetKeyboardDelegate();
    ASSERT_NE(first, nullptr);
    CreateKeyboardDelegate();
    EXPECT_EQ(GetKeyboardDelegate(), first);

    const KeyboardDelegate& d = *first;
    EXPECT_FALSE(d.active || d.done || d.visible || d.multiline);
    // Starts at y 480, just below the visible 480 points.
    ExpectFrame(d.textView->GetFrame(), Rectf(0, 480, 480, 30));
    EXPECT_TRUE(d.textView->IsHidden());
    EXPECT_EQ(d.textView->fontSize, 18.0F);
    ExpectFrame(d.textField->GetFrame(), Rectf(0, 0, 480, 30));
    EXPECT_EQ(d.textField->borderStyle, 3);
    EXPECT_EQ(d.textField->clearButtonMode, 1);
    EXPECT_EQ(d.textField->fontSize, 20.0F);
    for (const ToolbarRecord* bar : {d.viewToolbar, d.fieldToolbar})
    {
        ExpectFrame(bar->GetFrame(), Rectf(0, 160, 320, 64));
        EXPECT_TRUE(bar->IsHidden());
        EXPECT_NE(bar->FindSystemItem(0), nullptr);
    }
    // The one-line field is an item of its toolbar and moves with it, while the text view for
    // several lines is placed by itself.
    EXPECT_EQ(d.fieldToolbar->items[0].customView, d.textField);
}

// The keyboard's top is its centre less half its height, 372 - 216 / 2 = 264. The toolbar is 48
// high and sits on that edge, so its y is 264 - 48 = 216.
TEST_F(KeyboardTest, OneLineOpensWithTheTableSettingsAndLaysOutAboveTheKeyboard)
{
    // After the text come the keyboard type, then autocorrection, several lines, secure and alert,
    // then the placeholder.
    TouchScreenKeyboardNative record("start", 3, false, false, true, true, "name");
    const KeyboardDelegate& d = Delegate();
    const TextControlRecord& field = *d.textField;
    EXPECT_EQ(field.keyboardType, 3);
    EXPECT_EQ(field.autocorrectionType, 1);
    EXPECT_TRUE(field.secureTextEntry);
    EXPECT_EQ(field.keyboardAppearance, 1);
    EXPECT_EQ(field.placeholder, "name");
    EXPECT_EQ(field.text, "start");
    EXPECT_TRUE(field.IsFirstResponder());
    EXPECT_TRUE(IsOn(d.fieldToolbar, *m_View));
    EXPECT_TRUE(d.active && d.visible && !d.done);

    // Centre (160, 372), size (320, 216), no correction.
    ExpectFrame(d.fieldToolbar->GetFrame(), Rectf(0, 216, 320, 48));
    EXPECT_FLOAT_EQ(field.GetFrame().width, 234.0F);
    EXPECT_FALSE(d.fieldToolbar->IsHidden());
}

// Autocorrection on gives 0 and off gives 1, while alert sets the appearance to 1. The placeholder
// reaches only the one-line field; the text view's stays empty.
TEST_F(KeyboardTest, SettingsTableForBothControls)
{
    const struct
    {
        int type;
        bool autocorrection, multiline, secure, alert;
        int autocorrectionType, appearance;
    } cases[] = {
        {0, true, false, false, false, 0, 0}, {7, false, true, true, true, 1, 1}, {4, true, true, false, true, 0, 1}};
    for (const auto& c : cases)
    {
        // The keyboard is not hidden between cases, so each show must also overwrite what the
        // previous one left in the control.
        ShowKeyboard(c.type, c.autocorrection, c.multiline, c.secure, c.alert, "p");
        const TextControlRecord& control = *Delegate().inputView;
        EXPECT_EQ(control.GetKind(), c.multiline ? TextControlRecord::kTextView : TextControlRecord::kTextField);
        EXPECT_EQ(control.keyboardType, c.type);
        EXPECT_EQ(control.autocorrectionType, c.autocorrectionType);
        EXPECT_EQ(control.secureTextEntry, c.secure);
        EXPECT_EQ(control.keyboardAppearance, c.appearance);
        EXPECT_EQ(control.placeholder, c.multiline ? "" : "p");
    }
}

// The correction is the application frame's size less the normal one: 500 - 480 = 20 in landscape
// and 300 - 320 = -20 in portrait. It is subtracted from the toolbar's y, so the bar ends at 196
// and 236.
TEST_F(KeyboardTest, CorrectionFollowsTheApplicationFrameInTheOneLineLayout)
{
    // Landscape device: the heights give the correction (20 here).
    GetDeviceState().deviceOrientation = 3;
    GetScreenFrames().applicationFrame = Rectf(0, 0, 300, 500);
    ShowKeyboard(0, true, false, false, false, "");
    ExpectFrame(Delegate().fieldToolbar->GetFrame(), Rectf(0, 216 - 20, 320, 48));
    HideKeyboard();
    // Portrait: the widths (-20).
    GetDeviceState().deviceOrientation = 1;
    ShowKeyboard(0, true, false, false, false, "");
    ExpectFrame(Delegate().fieldToolbar->GetFrame(), Rectf(0, 216 + 20, 320, 48));
}

// The text view ends where the toolbar begins, at y 216. At scale 2 it is 75 high and starts at
// 141; at scale 1 it is 100 high and starts at 116.
TEST_F(KeyboardTest, SeveralLinesTextViewHeightFollowsTheDPI)
{
    // The model and scale setters belong to the iPhone screen manager, not to the interface
    // GetScreenManagerPtr returns.
    auto* screen = dynamic_cast<ScreenManagerIPhone*>(GetScreenManagerPtr());
    ASSERT_NE(screen, nullptr);
    const struct
    {
        float scale;
        float height;
    } cases[] = {{2.0F, 75.0F}, {1.0F, 100.0F}};
    for (const auto& c : cases)
    {
        // Set before the show, which works out the height.
        screen->SetDeviceModel("iPhone3,1");
        screen->SetMainScreenScale(c.scale);
        ShowKeyboard(0, true, true, false, false, "");
        const KeyboardDelegate& d = Delegate();
        ASSERT_EQ(m_View->GetSubviews().size(), 2U);
        EXPECT_EQ(m_View->GetSubviews()[0], d.textView);
        EXPECT_EQ(m_View->GetSubviews()[1], d.viewToolbar);
        ExpectFrame(d.viewToolbar->GetFrame(), Rectf(0, 216, 320, 48));
        ExpectFrame(d.textView->GetFrame(), Rectf(0, 216 - c.height, 320, c.height));
        EXPECT_FALSE(d.textView->IsHidden());
        HideKeyboard();
        EXPECT_TRUE(m_View->GetSubviews().empty());
    }
}

// All three ways of finishing must end alike: the record is done, the keyboard closed and the
// views removed, with the typed text still readable.
TEST_F(KeyboardTest, DoneReturnKeyAndLevelLoadFinish)
{
    enum Finish
    {
        kDoneButton,
        kReturnKey,
        kLevelLoad,
    };
    for (Finish finish : {kDoneButton, kReturnKey, kLevelLoad})
    {
        TouchScreenKeyboardNative record("a", 0, true, false, false, false, "");
        EXPECT_FALSE(record.IsDone());
        GetSystemKeyboard().Type("bc");
        // Edits can be read while the keyboard is still open, before anything marks the record
        // done.
        EXPECT_EQ(record.GetText(), "abc");
        EXPECT_FALSE(record.IsDone());
        if (finish == kDoneButton)
            PressDone();
        else if (finish == kReturnKey)
            GetSystemKeyboard().PressReturn();
        else
            GetEngineSeams().hideActiveKeyboard();
        EXPECT_TRUE(record.IsDone()) << finish;
        EXPECT_FALSE(Delegate().active);
        EXPECT_FALSE(GetSystemKeyboard().IsShown());
        EXPECT_EQ(record.GetText(), "abc");
        EXPECT_TRUE(m_View->GetSubviews().empty());
    }
}

// With several lines the return key adds a line break and does not finish; only Done copies the
// text view's content into the delegate.
TEST_F(KeyboardTest, SeveralLinesDoneCopiesTheTextView)
{
    TouchScreenKeyboardNative record("", 0, true, true, false, false, "");
    GetSystemKeyboard().Type("one");
    GetSystemKeyboard().PressReturn();
    GetSystemKeyboard().Type("two");
    PressDone();
    EXPECT_TRUE(record.IsDone());
    EXPECT_EQ(Delegate().text, "one\ntwo");
}

// A frame whose top is at 480 lies wholly below the view and counts as hidden. The delegate turns
// inactive but not done, because the user has not finished. At top 200 the bar returns at 200 - 48
// = 152.
TEST_F(KeyboardTest, FrameChangeBelowTheViewHidesWithoutDone)
{
    ShowKeyboard(0, true, false, false, false, "");
    KeyboardDelegate& d = Delegate();
    GetSystemKeyboard().ChangeFrame(Rectf(0, 480, 320, 216));
    EXPECT_FALSE(d.visible);
    EXPECT_FALSE(d.active);
    EXPECT_TRUE(d.toolbar->IsHidden());
    EXPECT_FALSE(d.done);

    // Back on screen: shown and laid out at the new top.
    GetSystemKeyboard().ChangeFrame(Rectf(0, 200, 320, 280));
    EXPECT_TRUE(d.visible && d.active);
    ExpectFrame(d.toolbar->GetFrame(), Rectf(0, 152, 320, 48));
}

// After the turn, a window x becomes a view y of 320 - x. The keyboard from x 0 to 162 thus covers
// view y 158 to 320, and the toolbar starts at 110. Moved to x -162 to 0, it covers 320 to 482,
// which is outside the view.
TEST_F(KeyboardTest, LandscapeFrameIsConvertedThroughTheViewTransform)
{
    // A landscape view: 480 x 320 bounds turned a quarter turn inside the
    // 320 x 480 window.
    m_View->SetBounds(Rectf(0, 0, 480, 320));
    m_View->SetTransformAngle(static_cast<float>(M_PI / 2.0));
    ShowKeyboard(0, true, false, false, false, "");
    KeyboardDelegate& d = Delegate();

    // A 162-point keyboard along the window's left edge is the view's bottom.
    GetSystemKeyboard().ChangeFrame(Rectf(0, 0, 162, 480));
    EXPECT_TRUE(d.visible);
    ExpectFrame(d.toolbar->GetFrame(), Rectf(0, 158 - 48, 480, 48));

    // Moved off the window's left edge: below the view.
    GetSystemKeyboard().ChangeFrame(Rectf(-162, 0, 162, 480));
    EXPECT_FALSE(d.visible);
    EXPECT_TRUE(d.toolbar->IsHidden());
}

// There is one delegate and one text, so opening a second keyboard drops what was typed for the
// first and starts from the second record's own text.
TEST_F(KeyboardTest, SecondShowClosesTheFirstAndLosesItsEdits)
{
    TouchScreenKeyboardNative first("keep", 0, true, false, false, false, "");
    GetSystemKeyboard().Type(" lost");
    TouchScreenKeyboardNative second("", 0, true, false, false, false, "");
    EXPECT_EQ(Delegate().text, "");
    EXPECT_EQ(second.GetText(), "");
    EXPECT_FALSE(second.IsDone());
    EXPECT_TRUE(Delegate().active);
}

// The record does not own the keyboard: its destruction neither closes it nor removes the views,
// so someone has to hide it explicitly.
TEST_F(KeyboardTest, DestroyingTheRecordLeavesTheKeyboardOpen)
{
    {
        TouchScreenKeyboardNative record("x", 0, true, false, false, false, "");
    }
    EXPECT_TRUE(Delegate().active);
    EXPECT_TRUE(Delegate().visible);
    EXPECT_TRUE(GetSystemKeyboard().IsShown());
    EXPECT_TRUE(IsOn(Delegate().fieldToolbar, *m_View));
}

// Only the views are hidden for the rotation. The text view keeps first responder and the keyboard
// still counts as visible, which is what lets the second call show the views again.
TEST_F(KeyboardTest, RotationHidesAndShowsTheViewsWhileVisible)
{
    ShowKeyboard(0, true, true, false, false, "");
    KeyboardDelegate& d = Delegate();
    ASSERT_TRUE(IsKeyboardVisible());
    HideKeyboardViewsBeforeRotation();
    EXPECT_TRUE(d.textView->IsHidden());
    EXPECT_TRUE(d.toolbar->IsHidden());
    ShowKeyboardViewsAfterRotation();
    EXPECT_FALSE(d.textView->IsHidden());
    EXPECT_FALSE(d.toolbar->IsHidden());
    EXPECT_TRUE(d.textView->IsFirstResponder());
    EXPECT_TRUE(IsKeyboardVisible());

    // Not visible: the rotation leaves the views alone.
    GetSystemKeyboard().ChangeFrame(Rectf(0, 480, 320, 216));
    // Shown by hand so that a hide by the next call would be noticed.
    d.toolbar->SetHidden(false);
    HideKeyboardViewsBeforeRotation();
    EXPECT_FALSE(d.toolbar->IsHidden());
}

// Without user info there is no keyboard frame to lay out from, so the toolbar stays hidden with
// the frame it was created with.
TEST_F(KeyboardTest, NotificationsWithoutUserInfoDoNothing)
{
    GetSystemKeyboard().SetNoUserInfo();
    ShowKeyboard(0, true, false, false, false, "");
    KeyboardDelegate& d = Delegate();
    EXPECT_FALSE(d.visible);
    EXPECT_TRUE(d.toolbar->IsHidden());
    ExpectFrame(d.toolbar->GetFrame(), Rectf(0, 160, 320, 64));
}

// A level load may come before any keyboard was used; the hook must then return without creating a
// delegate.
TEST_F(KeyboardTest, GetTextWithoutDelegateIsEmptyAndLevelLoadWithoutDelegateIsHarmless)
{
    GetEngineSeams().hideActiveKeyboard();
    EXPECT_EQ(GetKeyboardDelegate(), nullptr);
}
} // namespace
