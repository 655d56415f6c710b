/*
 * Exercises the screen manager at two levels: the base class, partly through a subclass that
 * records its device calls, and the iPhone version, with its preferences and window rectangles
 * captured. Resolution and full-screen requests are held until ApplyPendingRequests, so the tests
 * issue a request, apply it and then read what was recorded or stored. The iPhone fixture works on
 * process-wide state, namely the preferences store, the rectangle receiver and the manager itself,
 * which SetUp installs and TearDown withdraws.
 */
#include "Runtime/Misc/ScreenManager.h"

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The base class with its device calls recorded.
class RecordingScreenManager : public ScreenManager
{
public:
    // The arguments of one device call, kept so that a test can check both their values and how
    // many calls were made.
    struct ResolutionCall
    {
        int width;
        int height;
        bool fullScreen;
        int refreshRate;
    };

    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override
    {
        resolutionCalls.push_back(ResolutionCall{width, height, fullScreen, refreshRate});
        // The full-screen setters compare a request with this state, so it must follow the call;
        // otherwise a repeated request would look like a change again.
        m_IsFullscreen = fullScreen ? 1 : 0;
        return true;
    }
    void SetLockCursor(bool lock) override { lockCalls.push_back(lock); }
    void SetShowCursor(bool show) override { showCalls.push_back(show); }

    std::vector<ResolutionCall> resolutionCalls;
    std::vector<bool> lockCalls;
    std::vector<bool> showCalls;
};

bool gFullScreenRuledOut = false;
// The query is installed as a plain function pointer and cannot carry state, so its answer comes
// from a global that the test sets.
bool IsFullScreenRuledOut()
{
    return gFullScreenRuledOut;
}

TEST(ScreenManagerTest, BaseBodiesReportTheStoredState)
{
    ScreenManager screen;
    screen.SetCurrentSize(320, 480);
    const ScreenResolution resolution = screen.GetCurrentResolution();
    EXPECT_EQ(resolution.width, 320);
    EXPECT_EQ(resolution.height, 480);
    EXPECT_EQ(resolution.refreshRate, 0);
    EXPECT_TRUE(screen.GetList().empty());
    EXPECT_TRUE(screen.GetShowCursor());
    EXPECT_FALSE(screen.IsPointerWithheld());
    EXPECT_EQ(screen.GetSleepTimeout(), -1);
    EXPECT_EQ(screen.GetDPI(), 0.0F);
    EXPECT_FALSE(screen.IsFullScreen());
    EXPECT_EQ(screen.GetScreenOrientation(), 1);
    // The base class reports failure and leaves the stored size alone: the width is still 320
    // rather than 1.
    EXPECT_FALSE(screen.SetResolutionImmediate(1, 2, true, 60));
    EXPECT_EQ(screen.GetWidth(), 320);
    EXPECT_TRUE(screen.GetAllowCursorLock());
    EXPECT_EQ(screen.GetAllowedOrientations(), 0);
    screen.SetScreenOrientation(3);
    EXPECT_EQ(screen.GetScreenOrientation(), 3);
}

TEST(ScreenManagerTest, ResolutionRequestsWaitForTheFrameAndTheLastOneWins)
{
    RecordingScreenManager screen;
    // A negative width or height voids the request, so applying it makes no device call.
    screen.RequestResolution(-1, 600, false, 60);
    screen.ApplyPendingRequests();
    EXPECT_TRUE(screen.resolutionCalls.empty());
    screen.RequestResolution(800, -1, false, 60);
    screen.ApplyPendingRequests();
    EXPECT_TRUE(screen.resolutionCalls.empty());

    screen.RequestResolution(800, 600, false, 60);
    // This replaces the pending 800 by 600 request, so one call with 1024 by 768 follows rather
    // than two.
    screen.RequestResolution(1024, 768, true, 75);
    EXPECT_TRUE(screen.resolutionCalls.empty());
    screen.ApplyPendingRequests();
    ASSERT_EQ(screen.resolutionCalls.size(), 1u);
    EXPECT_EQ(screen.resolutionCalls[0].width, 1024);
    EXPECT_EQ(screen.resolutionCalls[0].height, 768);
    EXPECT_TRUE(screen.resolutionCalls[0].fullScreen);
    EXPECT_EQ(screen.resolutionCalls[0].refreshRate, 75);
    // Applying uses the request up; a second call finds nothing pending.
    screen.ApplyPendingRequests();
    EXPECT_EQ(screen.resolutionCalls.size(), 1u);
}

TEST(ScreenManagerTest, FullScreenRequestsChangeOnlyADifferentState)
{
    RecordingScreenManager screen;
    screen.SetCurrentSize(640, 480);
    // The screen starts out windowed, so this asks for no change.
    screen.RequestSetFullscreen(false);
    screen.ApplyPendingRequests();
    EXPECT_TRUE(screen.resolutionCalls.empty());

    screen.RequestSetFullscreen(true);
    screen.ApplyPendingRequests();
    ASSERT_EQ(screen.resolutionCalls.size(), 1u);
    EXPECT_EQ(screen.resolutionCalls[0].width, 640);
    EXPECT_EQ(screen.resolutionCalls[0].height, 480);
    EXPECT_TRUE(screen.resolutionCalls[0].fullScreen);
    // A full-screen request carries no size of its own: the stored 640 by 480 is used, with 0 as
    // the refresh rate.
    EXPECT_EQ(screen.resolutionCalls[0].refreshRate, 0);
    screen.ApplyPendingRequests();
    EXPECT_EQ(screen.resolutionCalls.size(), 1u);

    // A device that rules out full screen turns the request into windowed.
    ScreenManager::SetFullScreenRuledOutQuery(&IsFullScreenRuledOut);
    gFullScreenRuledOut = true;
    // The stored state is full screen from the earlier request. The query turns true into false,
    // which differs from it, so a windowed call goes out. The same request again becomes false
    // once more, now matches the state and makes no call.
    screen.SetIsFullScreenImmediate(true);
    ASSERT_EQ(screen.resolutionCalls.size(), 2u);
    EXPECT_FALSE(screen.resolutionCalls[1].fullScreen);
    screen.SetIsFullScreenImmediate(true);
    EXPECT_EQ(screen.resolutionCalls.size(), 2u);
    // The query is set on the class rather than on this screen, so it is removed to keep it from
    // reaching later tests.
    ScreenManager::SetFullScreenRuledOutQuery(nullptr);
}

TEST(ScreenManagerTest, CursorLockAndCursorInsideWindow)
{
    RecordingScreenManager screen;
    screen.SetAllowCursorLock(true);
    EXPECT_TRUE(screen.lockCalls.empty());
    // Allowing the lock makes no device call, while each disallowing call releases the cursor,
    // even when the lock was already disallowed.
    screen.SetAllowCursorLock(false);
    screen.SetAllowCursorLock(false);
    EXPECT_EQ(screen.lockCalls, (std::vector<bool>{false, false}));
    EXPECT_FALSE(screen.GetAllowCursorLock());

    screen.SetCursorInsideWindow(true);
    EXPECT_TRUE(screen.GetCursorInsideWindow());
    EXPECT_EQ(screen.showCalls, std::vector<bool>{true});
}

TEST(ScreenManagerTest, AllowedOrientationsAskForAnOrientationRefresh)
{
    ScreenManager screen;
    // Clears a request that may be left from earlier, so that the next check sees only what this
    // test causes.
    ConsumeOrientationRefreshRequest();
    screen.SetAllowedOrientation(ScreenManager::kAllowPortrait, true);
    screen.SetAllowedOrientation(ScreenManager::kAllowLandscapeRight, true);
    // Two changes leave a single request, and consuming it clears it.
    EXPECT_TRUE(ConsumeOrientationRefreshRequest());
    EXPECT_FALSE(ConsumeOrientationRefreshRequest());
    // The permissions add up as bits: portrait is 1 and landscape right is 8. Both give 9, and
    // taking portrait away leaves 8.
    EXPECT_EQ(screen.GetAllowedOrientations(), 9);
    screen.SetAllowedOrientation(ScreenManager::kAllowPortrait, false);
    EXPECT_TRUE(ConsumeOrientationRefreshRequest());
    EXPECT_EQ(screen.GetAllowedOrientations(), 8);
    EXPECT_TRUE(screen.IsOrientationAllowed(ScreenManager::kAllowLandscapeRight));
    EXPECT_FALSE(screen.IsOrientationAllowed(ScreenManager::kAllowLandscapeLeft));
}

// The platform's screen manager, made as engine start-up makes it, with a
// memory-only preferences store and a recorded window rectangle.
class ScreenManagerIPhoneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The store and the receiver go in before the manager is created, so that it works with
        // them from the start.
        m_PreviousPrefs = SetPlayerPrefs(&m_Prefs);
        // The list is static and would otherwise still hold rectangles from the previous test.
        s_WindowRects.clear();
        SetWindowRectReceiver(&RecordWindowRect);
        InitScreenManager();
        m_Screen = dynamic_cast<ScreenManagerIPhone*>(GetScreenManagerPtr());
        ASSERT_NE(m_Screen, nullptr);
        m_Screen->SetCurrentSize(640, 960);
    }
    void TearDown() override
    {
        // The manager goes first, while the store and receiver it uses are still in place.
        // Afterwards the earlier store is put back, because m_Prefs ends with the fixture.
        ReleaseScreenManager();
        SetWindowRectReceiver(nullptr);
        SetPlayerPrefs(m_PreviousPrefs);
    }

    static void RecordWindowRect(const Rectf& rect) { s_WindowRects.push_back(rect); }

    // Requires the manager, the preferences and the latest window rectangle to agree. The default
    // of -1 makes a missing key fail, and the full-screen entry must be 0 whatever was requested.
    void ExpectStoredSize(int width, int height)
    {
        EXPECT_EQ(m_Screen->GetWidth(), width);
        EXPECT_EQ(m_Screen->GetHeight(), height);
        EXPECT_EQ(m_Prefs.GetInt("Screenmanager Resolution Width", -1), width);
        EXPECT_EQ(m_Prefs.GetInt("Screenmanager Resolution Height", -1), height);
        EXPECT_EQ(m_Prefs.GetInt("Screenmanager Is Fullscreen mode", -1), 0);
        ASSERT_FALSE(s_WindowRects.empty());
        const Rectf& rect = s_WindowRects.back();
        EXPECT_EQ(rect.x, 0.0F);
        EXPECT_EQ(rect.y, 0.0F);
        EXPECT_EQ(rect.width, float(width));
        EXPECT_EQ(rect.height, float(height));
    }

    PlayerPrefs m_Prefs;
    PlayerPrefs* m_PreviousPrefs = nullptr;
    ScreenManagerIPhone* m_Screen = nullptr;
    static inline std::vector<Rectf> s_WindowRects;
};

TEST_F(ScreenManagerIPhoneTest, OrientationOrdersTheSizeAndPersistsIt)
{
    // Orientations 3 and 4 put the longer side first, 1 and 2 the shorter one. From 640 by 960,
    // orientation 3 therefore gives 960 by 640, and 4 finds that order already right.
    m_Screen->SetScreenOrientation(3);
    ExpectStoredSize(960, 640);
    m_Screen->SetScreenOrientation(4);
    ExpectStoredSize(960, 640);
    m_Screen->SetScreenOrientation(1);
    ExpectStoredSize(640, 960);
    m_Screen->SetScreenOrientation(2);
    ExpectStoredSize(640, 960);
    // Automatic rotation keeps the size as given.
    m_Screen->SetScreenOrientation(5);
    EXPECT_EQ(m_Screen->GetScreenOrientation(), 5);
    ExpectStoredSize(640, 960);
    // One rectangle per accepted orientation, including the changes that left the size as it was.
    EXPECT_EQ(s_WindowRects.size(), 5u);
}

TEST_F(ScreenManagerIPhoneTest, IgnoredOrientationsWriteNothing)
{
    // 6 and 7 are refused, and 1 is the orientation already in force, so none of them stores a
    // size or sends a rectangle.
    for (int orientation : {6, 7, 1})
    {
        m_Screen->SetScreenOrientation(orientation);
        EXPECT_EQ(m_Screen->GetScreenOrientation(), 1) << orientation;
    }
    EXPECT_FALSE(m_Prefs.HasKey("Screenmanager Resolution Width"));
    EXPECT_TRUE(s_WindowRects.empty());
}

TEST_F(ScreenManagerIPhoneTest, OrientationZeroIsTakenAndKeepsTheSize)
{
    // Unlike the ignored values, 0 is stored and the size is written out, though its sides are not
    // reordered.
    m_Screen->SetScreenOrientation(0);
    EXPECT_EQ(m_Screen->GetScreenOrientation(), 0);
    ExpectStoredSize(640, 960);
}

TEST_F(ScreenManagerIPhoneTest, ResolutionRequestsAreOrderedForTheOrientation)
{
    m_Screen->SetScreenOrientation(3);
    // Orientation 3 swaps 320 by 480 into 480 by 320. The full-screen flag is not kept, and the
    // refresh rate still reads 60, not the 30 asked for.
    m_Screen->RequestResolution(320, 480, true, 30);
    m_Screen->ApplyPendingRequests();
    ExpectStoredSize(480, 320);
    const ScreenResolution resolution = m_Screen->GetCurrentResolution();
    EXPECT_EQ(resolution.width, 480);
    EXPECT_EQ(resolution.height, 320);
    EXPECT_EQ(resolution.refreshRate, 60);
}

TEST_F(ScreenManagerIPhoneTest, SleepTimeoutDrivesTheIdleTimer)
{
    EXPECT_EQ(m_Screen->GetSleepTimeout(), 15);
    // -1 disables the idle timer and reads back as -1. -2 enables it again and reads back as 15,
    // the value found at the start.
    m_Screen->SetSleepTimeout(-1);
    EXPECT_TRUE(m_Screen->IsIdleTimerDisabled());
    EXPECT_EQ(m_Screen->GetSleepTimeout(), -1);
    m_Screen->SetSleepTimeout(-2);
    EXPECT_FALSE(m_Screen->IsIdleTimerDisabled());
    EXPECT_EQ(m_Screen->GetSleepTimeout(), 15);
}

TEST_F(ScreenManagerIPhoneTest, DotsPerInchFollowTheDeviceAndScale)
{
    // In these cases the result is a base density times the scale: 130 for the iPad models and 160
    // for the others, including an empty model. So 130 times 2 gives 260, and 160 times 2 gives
    // 320.
    const struct
    {
        const char* model;
        float scale;
        float dpi;
    } cases[] = {{"iPad2,1", 2.0F, 260.0F}, {"iPhone3,1", 2.0F, 320.0F}, {"iPad1,1", 1.0F, 130.0F}, {"", 1.0F, 160.0F}};
    for (const auto& entry : cases)
    {
        m_Screen->SetDeviceModel(entry.model);
        m_Screen->SetMainScreenScale(entry.scale);
        EXPECT_EQ(m_Screen->GetDPI(), entry.dpi) << entry.model;
    }
}

TEST_F(ScreenManagerIPhoneTest, ReleaseClearsTheProcessWideManager)
{
    EXPECT_EQ(&GetScreenManager(), m_Screen);
    ReleaseScreenManager();
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    // Creates a manager again, which shows that a release can be followed by a new start and gives
    // TearDown one to release.
    InitScreenManager();
    EXPECT_NE(GetScreenManagerPtr(), nullptr);
}
} // namespace
