/*
 * Provides the default screen behaviour and the request queue in front of it. Callers record a
 * wish with the Request methods, and ApplyPendingRequests later passes it to
 * SetResolutionImmediate, the virtual method through which a platform subclass makes the actual
 * change. The process-wide manager and two installed callbacks live in file-level pointers.
 */
#include "Runtime/Misc/ScreenManager.h"

#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
ScreenManager* gScreenManager = nullptr;
// Both callbacks are independent of the manager's lifetime: ReleaseScreenManager leaves them
// installed.
ScreenManager::FullScreenRuledOutQuery gFullScreenRuledOutQuery = nullptr;
WindowRectReceiver gWindowRectReceiver = nullptr;
} // namespace

ScreenManager::ScreenManager() = default;

ScreenManager::~ScreenManager() = default;

void ScreenManager::ApplyPendingRequests()
{
    // A request of 1024 by -1 fails this test and stays queued until a later request overwrites
    // it.
    if (m_RequestedWidth != -1 && m_RequestedHeight != -1)
    {
        SetResolutionImmediate(m_RequestedWidth, m_RequestedHeight, m_RequestedFullscreen != 0, m_RequestedRefreshRate);
        // The request is cleared whatever SetResolutionImmediate returned, so a refused change is
        // not retried in the next frame.
        m_RequestedWidth = -1;
        m_RequestedHeight = -1;
    }
    // Runs second so that the full-screen switch, which reuses the current size, sees a size the
    // resolution request may just have changed.
    if (m_RequestedFullscreenChange != -1)
    {
        SetIsFullScreenImmediate(m_RequestedFullscreenChange != 0);
        m_RequestedFullscreenChange = -1;
    }
}

bool ScreenManager::SetResolutionImmediate(int, int, bool, int)
{
    return false;
}

std::vector<ScreenResolution> ScreenManager::GetList() const
{
    return std::vector<ScreenResolution>();
}

ScreenResolution ScreenManager::GetCurrentResolution() const
{
    ScreenResolution resolution;
    // Goes through the virtual getters, so a subclass that overrides them is reported correctly.
    resolution.width = GetWidth();
    resolution.height = GetHeight();
    resolution.refreshRate = 0;
    return resolution;
}

bool ScreenManager::GetShowCursor() const
{
    return true;
}

void ScreenManager::SetShowCursor(bool)
{
}

bool ScreenManager::IsPointerWithheld() const
{
    return false;
}

void ScreenManager::SetLockCursor(bool)
{
}

bool ScreenManager::QueryOptionA() const
{
    return true;
}

void ScreenManager::SetOptionA(bool)
{
}

int ScreenManager::GetSleepTimeout() const
{
    return -1;
}

void ScreenManager::SetSleepTimeout(int)
{
}

bool ScreenManager::QueryOptionB() const
{
    return true;
}

void ScreenManager::SetOptionB(bool)
{
}

bool ScreenManager::GetCursorInsideWindow() const
{
    return m_CursorInsideWindow != 0;
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInsideWindow = inside ? 1 : 0;
    // Writes the visibility back unchanged, which lets a subclass's SetShowCursor take the new
    // inside state into account.
    SetShowCursor(GetShowCursor());
}

int ScreenManager::GetWidth() const
{
    return m_Width;
}

int ScreenManager::GetHeight() const
{
    return m_Height;
}

float ScreenManager::GetDPI() const
{
    return 0.0F;
}

bool ScreenManager::IsFullScreen() const
{
    return m_IsFullscreen != 0;
}

int ScreenManager::GetScreenOrientation() const
{
    return m_ScreenOrientation;
}

void ScreenManager::SetScreenOrientation(int orientation)
{
    m_ScreenOrientation = orientation;
}

// Records the size only; it neither queues a request nor touches the display.
void ScreenManager::SetCurrentSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
}

void ScreenManager::RequestResolution(int width, int height, bool fullScreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreen = fullScreen ? 1 : 0;
    m_RequestedRefreshRate = refreshRate;
}

void ScreenManager::RequestSetFullscreen(bool fullScreen)
{
    m_RequestedFullscreenChange = fullScreen ? 1 : 0;
}

void ScreenManager::SetIsFullScreenImmediate(bool fullScreen)
{
    // The query is asked before the comparison, so on a device that rules out full screen, a
    // request for it while windowed becomes a request for the current state and ends there.
    if (gFullScreenRuledOutQuery != nullptr && gFullScreenRuledOutQuery())
        fullScreen = false;
    if (fullScreen == IsFullScreen())
        return;
    // m_IsFullscreen is not written here; updating it is left to the override of
    // SetResolutionImmediate.
    SetResolutionImmediate(GetWidth(), GetHeight(), fullScreen, 0);
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow ? 1 : 0;
    if (!allow)
        SetLockCursor(false);
}

void ScreenManager::SetAllowedOrientation(int bit, bool allowed)
{
    RequestOrientationRefresh();
    // With bits 1 and 4 allowed the set is 5; clearing 4 leaves 1, and allowing 1 again changes
    // nothing.
    if (allowed)
        m_AllowedOrientations |= bit;
    else
        m_AllowedOrientations &= ~bit;
}

void ScreenManager::SetFullScreenRuledOutQuery(FullScreenRuledOutQuery query)
{
    gFullScreenRuledOutQuery = query;
}

ScreenManager& GetScreenManager()
{
    Assert(gScreenManager != nullptr);
    return *gScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return gScreenManager;
}

void InitScreenManager()
{
    Assert(gScreenManager == nullptr);
    // Deleting null does nothing, so a first start goes straight on to the creation.
    delete gScreenManager;
    gScreenManager = CreatePlatformScreenManager();
}

void ReleaseScreenManager()
{
    delete gScreenManager;
    // Clearing the pointer makes GetScreenManagerPtr return null and allows InitScreenManager to
    // run again.
    gScreenManager = nullptr;
}

void SetWindowRectReceiver(WindowRectReceiver receiver)
{
    gWindowRectReceiver = receiver;
}

void SetRenderManagerWindowRect(const Rectf& rect)
{
    // Without a receiver the rectangle is dropped, not stored, so one installed later has to wait
    // for the next change.
    if (gWindowRectReceiver != nullptr)
        gWindowRectReceiver(rect);
}
