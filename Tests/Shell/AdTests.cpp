/*
 * Checks how ad banners are sized, placed and hidden across rotations, and how the banner and
 * interstitial delegates keep errors and pause the player. Plain records stand in for the system's
 * views. A rotation reaches a banner through two posted notifications, with the new screen state
 * set between them. The ad framework, screen manager, preferences, content scale and shell hooks
 * are process-wide, so the fixture sets them for each test and resets them afterwards.
 */
#include "Classes/ADBannerViewObserver.h"
#include "Classes/AppController.h"
#include "Classes/ShellSeams.h"
#include "Classes/iPhoneADBannerView.h"
#include "Classes/iPhoneADBannerViewDelegate.h"
#include "Classes/iPhoneADInterstitialAdDelegate.h"
#include "PlatformDependent/iPhonePlayer/AdFramework.h"
#include "PlatformDependent/iPhonePlayer/NotificationCenter.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/ScreenFrames.h"
#include "Runtime/Misc/ScreenManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Global because the main-view hook is a lambda without captures and cannot reach the fixture.
ViewRecord* gView = nullptr;
// The states passed to the pause hook, in call order.
std::vector<int> gPauses;

// A 640 x 960 pixel screen at content scale 2 (320 x 480 points).
class AdTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_PreviousPrefs = SetPlayerPrefs(&m_Prefs);
        InitScreenManager();
        GetScreenManager().SetCurrentSize(640, 960);
        m_PreviousScale = GetContentScale();
        SetContentScale(2.0F);
        GetAdFramework() = AdFramework();
        // The identifiers are chosen once and then kept, so an earlier test's choice has to be
        // forgotten after the framework is replaced.
        ResetBannerContentSizeIdentifiers();
        GetScreenFrames() = ScreenFrames();
        gView = &m_View;
        gPauses.clear();
        GetShellSeams().getMainView = [] { return gView; };
        GetShellSeams().setPlayerPause = [](int state) { gPauses.push_back(state); };
    }
    void TearDown() override
    {
        GetShellSeams().getMainView = nullptr;
        GetShellSeams().setPlayerPause = nullptr;
        SetContentScale(m_PreviousScale);
        // The screen manager goes before the preferences it was created under are swapped back.
        ReleaseScreenManager();
        SetPlayerPrefs(m_PreviousPrefs);
        GetAdFramework() = AdFramework();
        ResetBannerContentSizeIdentifiers();
    }

    // Plays one whole rotation. Orientation and status bar must change between the two posts,
    // because the banner is placed on the second one. In landscape (3 or 4) the bar's frame is 20
    // wide and 480 high, so its thickness is then the width.
    static void Rotate(int orientation)
    {
        NotificationCenter::Default().Post("kOrvexViewWillRotate", nullptr);
        GetScreenManager().SetScreenOrientation(orientation);
        GetScreenFrames().statusBarFrame =
            (orientation == 3 || orientation == 4) ? Rectf(0, 0, 20, 480) : Rectf(0, 0, 320, 20);
        NotificationCenter::Default().Post("kOrvexViewDidRotate", nullptr);
    }

    PlayerPrefs m_Prefs;
    PlayerPrefs* m_PreviousPrefs = nullptr;
    float m_PreviousScale = 1.0F;
    ViewRecord m_View{Rectf(0, 0, 320, 480)};
    // Starts at y 100, which is neither a top nor a bottom position, so an unmoved banner can be
    // told apart.
    AdBannerViewRecord m_Banner{Rectf(0, 100, 320, 50)};
};

// The named portrait and landscape sizes win over the fixed ones when both pairs exist. A pair
// counts only when complete: with the portrait name alone, both answers are empty and the banner's
// size type stays 0.
TEST_F(AdTest, ContentSizeIdentifiersAreChosenOnce)
{
    const struct
    {
        std::vector<std::string> existing;
        const char* portrait;
        const char* landscape;
    } cases[] = {
        {{kAdSizePortrait, kAdSizeLandscape, kAdSize320x50, kAdSize480x32}, kAdSizePortrait, kAdSizeLandscape},
        {{kAdSize320x50, kAdSize480x32}, kAdSize320x50, kAdSize480x32},
        {{kAdSizePortrait}, "", ""},
    };
    for (const auto& c : cases)
    {
        GetAdFramework().identifiers = c.existing;
        ResetBannerContentSizeIdentifiers();
        EXPECT_EQ(GetBannerContentSizeIdentifier(1), c.portrait);
        EXPECT_EQ(GetBannerContentSizeIdentifier(2), c.landscape);
        iPhoneADBannerView banner(&m_Banner, true, 0);
        banner.SetContentSizeType(2);
        EXPECT_EQ(m_Banner.currentContentSizeIdentifier, c.landscape);
        EXPECT_EQ(banner.GetContentSizeType(), c.landscape[0] != '\0' ? 2 : 0);
        // Chosen once: a later change of the system is not seen.
        GetAdFramework().identifiers.clear();
        EXPECT_EQ(GetBannerContentSizeIdentifier(1), c.portrait);
    }
}

// Placement 2 puts the banner at the bottom: 480 - 50 = 430 in portrait, 320 - 32 = 288 in
// landscape. Placement 1 puts it under the 20-point status bar, and 0 leaves its y alone.
TEST_F(AdTest, PlacementAfterARotation)
{
    const struct
    {
        int placement;
        int orientation;
        float y;
    } cases[] = {{2, 1, 480 - 50}, {2, 3, 320 - 32}, {1, 1, 20}, {1, 4, 20}, {0, 3, 100}};
    for (const auto& c : cases)
    {
        // The record is shared by all cases, so the previous case's frame and orientation are
        // undone first.
        m_Banner.SetFrame(Rectf(0, 100, 320, 50));
        GetScreenManager().SetScreenOrientation(1);
        iPhoneADBannerView banner(&m_Banner, true, c.placement);
        Rotate(c.orientation);
        EXPECT_EQ(m_Banner.GetFrame().y, c.y) << c.placement << " " << c.orientation;
        EXPECT_EQ(banner.GetContentSizeType(), (c.orientation >= 3) ? 2 : 1);
    }
}

// No banner height is known without the class, so y is 480 - 0, not 480 - 50.
TEST_F(AdTest, WithoutTheBannerClassABottomBannerSitsAtTheBottomEdge)
{
    GetAdFramework().hasBannerViewClass = false;
    iPhoneADBannerView banner(&m_Banner, false, 2);
    Rotate(1);
    EXPECT_EQ(m_Banner.GetFrame().y, 480.0F);
}

// The first notification hides the banner in both cases; the second brings it back only if it was
// visible before, so a banner hidden on purpose stays hidden.
TEST_F(AdTest, BannerIsShownAfterARotationOnlyWhenItWasVisible)
{
    for (bool visible : {true, false})
    {
        m_Banner.SetHidden(!visible);
        iPhoneADBannerView banner(&m_Banner, false, 0);
        NotificationCenter::Default().Post("kOrvexViewWillRotate", nullptr);
        EXPECT_TRUE(m_Banner.IsHidden());
        NotificationCenter::Default().Post("kOrvexViewDidRotate", nullptr);
        EXPECT_EQ(banner.IsVisible(), visible);
    }
    // A released banner's observer no longer listens.
    m_Banner.SetHidden(false);
    NotificationCenter::Default().Post("kOrvexViewWillRotate", nullptr);
    EXPECT_FALSE(m_Banner.IsHidden());
}

TEST_F(AdTest, BannerDelegateErrorsLoadsAndPauses)
{
    iPhoneADBannerViewDelegate delegate;
    EXPECT_EQ(delegate.GetError(), nullptr);
    delegate.DidFailToReceiveAdWithError(m_Banner, AdFrameworkError{3, true, "no inventory", false, ""});
    // Replaces the earlier error as a whole: the description becomes empty and does not keep "no
    // inventory".
    delegate.DidFailToReceiveAdWithError(m_Banner, AdFrameworkError{5, false, "", true, "throttled"});
    ASSERT_NE(delegate.GetError(), nullptr);
    EXPECT_EQ(delegate.GetError()->code, 5);
    EXPECT_EQ(delegate.GetError()->description, "");
    EXPECT_EQ(delegate.GetError()->failureReason, "throttled");

    // A successful load clears the stored error and puts the banner on the main view.
    delegate.BannerViewDidLoadAd(m_Banner);
    EXPECT_EQ(delegate.GetError(), nullptr);
    EXPECT_EQ(m_Banner.GetSuperview(), &m_View);

    // A true flag starts the action without a pause. With false the player is paused with state 2,
    // and finishing resumes it with 0.
    EXPECT_TRUE(delegate.ActionShouldBegin(m_Banner, true));
    EXPECT_TRUE(gPauses.empty());
    EXPECT_TRUE(delegate.ActionShouldBegin(m_Banner, false));
    EXPECT_EQ(gPauses, std::vector<int>{2});
    delegate.ActionDidFinish(m_Banner);
    EXPECT_EQ(gPauses, (std::vector<int>{2, 0}));
}

// Unlike the banner's delegate, this one does not pause when an action begins with false, and
// finishing sends nothing. Only the unload sends state 0.
TEST_F(AdTest, InterstitialNeverPausesAndUnloadResumes)
{
    iPhoneADInterstitialAdDelegate delegate;
    delegate.DidFailWithError(AdFrameworkError{1, true, "a", true, "b"});
    ASSERT_NE(delegate.GetError(), nullptr);
    EXPECT_EQ(delegate.GetError()->description, "a");
    delegate.InterstitialAdDidLoad();
    EXPECT_EQ(delegate.GetError(), nullptr);
    EXPECT_TRUE(delegate.ActionShouldBegin(false));
    delegate.ActionDidFinish();
    EXPECT_TRUE(gPauses.empty());
    delegate.InterstitialAdDidUnload();
    EXPECT_EQ(gPauses, std::vector<int>{0});
}
} // namespace
