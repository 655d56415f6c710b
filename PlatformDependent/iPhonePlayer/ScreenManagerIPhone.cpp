/*
 * Keeps the surface size in pixels, its sides ordered to suit the orientation. A direct resize and
 * an orientation change both end in SetResolutionImmediate, which orders the sides, then passes
 * the result to the render manager and the preferences. The getters answer from that size, the
 * idle timer flag and the device values set by the shell. Separately, one atomic flag carries
 * orientation refresh requests to the frame step.
 */
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <atomic>

const char* const ScreenManagerIPhone::kWidthPreferenceKey = "Screenmanager Resolution Width";
const char* const ScreenManagerIPhone::kHeightPreferenceKey = "Screenmanager Resolution Height";
const char* const ScreenManagerIPhone::kFullscreenPreferenceKey = "Screenmanager Is Fullscreen mode";

namespace
{
std::atomic<bool> gOrientationRefreshRequested{false};

// Orientation numbers of the screen manager.
constexpr int kOrientationPortrait = 1;
constexpr int kOrientationPortraitUpsideDown = 2;
constexpr int kOrientationLandscapeLeft = 3;
constexpr int kOrientationLandscapeRight = 4;
constexpr int kOrientationAutoRotation = 5;

constexpr int kRefreshRate = 60;
constexpr int kIdleSleepTimeout = 15;
constexpr float kPhoneDPI = 160.0F;
constexpr float kPadDPI = 130.0F;
} // namespace

ScreenManagerIPhone::ScreenManagerIPhone() = default;

ScreenManagerIPhone::~ScreenManagerIPhone() = default;

bool ScreenManagerIPhone::SetResolutionImmediate(int width, int height, bool, int)
{
    // The sides are sorted, not swapped, so repeating a call changes nothing: 480 x 320 becomes
    // 320 x 480 in portrait and stays so.
    switch (m_ScreenOrientation)
    {
    case kOrientationPortrait:
    case kOrientationPortraitUpsideDown:
        m_Width = std::min(width, height);
        m_Height = std::max(width, height);
        break;
    case kOrientationLandscapeLeft:
    case kOrientationLandscapeRight:
        m_Width = std::max(width, height);
        m_Height = std::min(width, height);
        break;
    default:
        m_Width = width;
        m_Height = height;
        break;
    }

    SetRenderManagerWindowRect(Rectf(0.0F, 0.0F, float(m_Width), float(m_Height)));
    // These change the store in memory; the disk is reached at PlayerPrefsSynchronize.
    PlayerPrefsSetInt(kWidthPreferenceKey, m_Width);
    PlayerPrefsSetInt(kHeightPreferenceKey, m_Height);
    PlayerPrefsSetInt(kFullscreenPreferenceKey, m_IsFullscreen != 0 ? 1 : 0);
    return true;
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution() const
{
    ScreenResolution resolution;
    resolution.width = m_Width;
    resolution.height = m_Height;
    resolution.refreshRate = kRefreshRate;
    return resolution;
}

int ScreenManagerIPhone::GetSleepTimeout() const
{
    return m_IdleTimerDisabled ? -1 : kIdleSleepTimeout;
}

void ScreenManagerIPhone::SetSleepTimeout(int timeout)
{
    // Other values are not kept: after 30, GetSleepTimeout answers 15.
    m_IdleTimerDisabled = timeout == -1;
}

int ScreenManagerIPhone::GetWidth() const
{
    return m_Width;
}

int ScreenManagerIPhone::GetHeight() const
{
    return m_Height;
}

float ScreenManagerIPhone::GetDPI() const
{
    // A model not yet set counts as a phone; an iPad at scale 2 gives 260.
    const float dpi = BeginsWith(m_DeviceModel, "iPad") ? kPadDPI : kPhoneDPI;
    return dpi * m_MainScreenScale;
}

void ScreenManagerIPhone::SetScreenOrientation(int orientation)
{
    // Only the current value and values above 5 are ignored: 0 is taken, and
    // then keeps the size as it is.
    if (orientation > kOrientationAutoRotation || orientation == m_ScreenOrientation)
        return;
    // Must be stored first, since SetResolutionImmediate orders the sides by it: 320 x 480 going
    // to 3 becomes 480 x 320.
    m_ScreenOrientation = orientation;
    SetResolutionImmediate(GetWidth(), GetHeight(), true, kRefreshRate);
}

ScreenManager* CreatePlatformScreenManager()
{
    return new ScreenManagerIPhone();
}

void RequestOrientationRefresh()
{
    gOrientationRefreshRequested.store(true);
}

bool ConsumeOrientationRefreshRequest()
{
    // Reading and clearing in one step loses no request made meanwhile; several requests before a
    // call count as one.
    return gOrientationRefreshRequested.exchange(false);
}
