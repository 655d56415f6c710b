/*
 * Drives a WebViewController through loading, failing and closing, then checks the records of the
 * window, web view and button. The fixture puts its own 320 by 480 window and a pause recorder
 * behind the shell seams, so a test can see where views are attached and which pause states are
 * requested. The hooks capture nothing and reach test state through the two globals, which SetUp
 * therefore resets before each test body.
 */
#include "Classes/ShellSeams.h"
#include "Classes/WebViewController.h"
#include "PlatformDependent/iPhonePlayer/ScreenFrames.h"
#include "PlatformDependent/iPhonePlayer/WebViewRecord.h"
#include "PlatformDependent/iPhonePlayer/WindowRecord.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
WindowRecord* gWebViewWindow = nullptr;
std::vector<int> gWebViewPauses;

class WebViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gWebViewWindow = &m_Window;
        gWebViewPauses.clear();
        GetShellSeams().getMainWindow = [] { return gWebViewWindow; };
        GetShellSeams().setPlayerPause = [](int state) { gWebViewPauses.push_back(state); };
        GetScreenFrames() = ScreenFrames();
    }
    void TearDown() override
    {
        // The window dies with the fixture, so the hooks leading to it are cleared here and later
        // tests start without them.
        GetShellSeams().getMainWindow = nullptr;
        GetShellSeams().setPlayerPause = nullptr;
        GetScreenFrames() = ScreenFrames();
    }
    WindowRecord m_Window{Rectf(0, 0, 320, 480)};
};

void ExpectSameFrame(const Rectf& actual, const Rectf& expected)
{
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
}

TEST_F(WebViewTest, ViewsLoadAndCloseResumesEvenWhenNotPaused)
{
    WebViewController controller;
    // The two frames tile the window without overlap: the web view ends at 16 + 432 = 448, where
    // the 32 high button strip begins and runs to 480.
    ExpectSameFrame(controller.GetWebView()->GetFrame(), Rectf(0, 16, 320, 432));
    EXPECT_TRUE(controller.GetWebView()->scalesPageToFit);
    const ButtonRecord& close = *controller.GetCloseButton();
    ExpectSameFrame(close.GetFrame(), Rectf(0, 448, 320, 32));
    EXPECT_EQ(close.GetButtonType(), 1);
    EXPECT_EQ(close.normalTitle, "Close");
    EXPECT_EQ(close.controlEvents, 64);

    controller.Load("https://example.org/help");
    EXPECT_EQ(controller.GetWebView()->GetSuperview(), &m_Window);
    EXPECT_EQ(controller.GetCloseButton()->GetSuperview(), &m_Window);
    EXPECT_FALSE(GetScreenFrames().statusBarHidden);
    EXPECT_EQ(controller.GetWebView()->GetLastRequest(), "https://example.org/help");

    controller.GetCloseButton()->Tap();
    EXPECT_TRUE(m_Window.GetSubviews().empty());
    EXPECT_TRUE(GetScreenFrames().statusBarHidden);
    // Exactly one pause call with state 0 is expected, although nothing was paused before.
    EXPECT_EQ(gWebViewPauses, std::vector<int>{0});
}

TEST_F(WebViewTest, FailurePageEscapesTheErrorText)
{
    WebViewController controller;
    controller.Load("http://example.org/");
    // The text holds all five characters that need escaping; the expected page also shows that the
    // ampersands of the new entities are not escaped a second time.
    controller.GetWebView()->FailLoad("<b>bad</b> & \"x\" 'y'");
    EXPECT_EQ(controller.GetWebView()->GetLastHTML(),
              "<html><center><font size=+5 color='red'>An error occurred:<br>&lt;b&gt;bad&lt;/b&gt; &amp; "
              "&quot;x&quot; &#39;y&#39;</font></center></html>");
}

TEST_F(WebViewTest, ReleaseRemovesTheViews)
{
    {
        // The inner scope ends the controller while m_Window lives on, so the window can be
        // checked for views left behind.
        WebViewController controller;
        controller.Load("http://example.org/");
        EXPECT_EQ(m_Window.GetSubviews().size(), 2U);
    }
    EXPECT_TRUE(m_Window.GetSubviews().empty());
}
} // namespace
