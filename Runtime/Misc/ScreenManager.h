#pragma once

#include "Runtime/Math/Rect.h"

#include <vector>

// A resolution as the screen manager reports it.
struct ScreenResolution
{
    int width = 0;
    int height = 0;
    // Hertz; 0 when unknown.
    int refreshRate = 0;
};

// The screen state the engine reads (size, full-screen state, orientation,
// cursor state, allowed autorotation orientations) and the queue of requests
// to change resolution or full-screen mode, applied once per frame by
// ApplyPendingRequests. Every operation has a default body; the platform
// layer's subclass talks to the device. Exactly one exists per process
// (InitScreenManager). Main thread only.
class ScreenManager
{
public:
    // Bits of the allowed-orientation set.
    enum OrientationBit
    {
        kAllowPortrait = 1,
        kAllowPortraitUpsideDown = 2,
        kAllowLandscapeLeft = 4,
        kAllowLandscapeRight = 8,
    };

    ScreenManager();
    virtual ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Once per frame: applies the pending resolution request (when both its
    // width and height are set), then the pending full-screen request.
    virtual void ApplyPendingRequests();
    // Changes the resolution at once; whether it was changed. The base
    // changes nothing.
    virtual bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate);
    // The resolutions the display offers; empty in the base.
    virtual std::vector<ScreenResolution> GetList() const;
    // The base reports the current size with an unknown refresh rate.
    virtual ScreenResolution GetCurrentResolution() const;
    virtual bool GetShowCursor() const;
    virtual void SetShowCursor(bool show);
    virtual bool IsPointerWithheld() const;
    virtual void SetLockCursor(bool lock);
    virtual bool QueryOptionA() const;
    virtual void SetOptionA(bool value);
    // Seconds of idle time before the screen dims; -1 never.
    virtual int GetSleepTimeout() const;
    virtual void SetSleepTimeout(int timeout);
    virtual bool QueryOptionB() const;
    virtual void SetOptionB(bool value);
    virtual bool GetCursorInsideWindow() const;
    // Stores the state, then re-applies the cursor's visibility.
    virtual void SetCursorInsideWindow(bool inside);
    // Current size in pixels.
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    // Dots per inch; 0 when unknown.
    virtual float GetDPI() const;
    virtual bool IsFullScreen() const;
    virtual int GetScreenOrientation() const;
    virtual void SetScreenOrientation(int orientation);
    virtual void SetCurrentSize(int width, int height);

    // Queues a resolution change (the last request before a frame wins); a
    // width or height of -1 is never applied.
    void RequestResolution(int width, int height, bool fullScreen, int refreshRate);
    // Queues a full-screen change.
    void RequestSetFullscreen(bool fullScreen);
    // Changes the full-screen state at once, keeping the size. A device that
    // rules out full-screen mode turns every request into windowed; a request
    // equal to the current state does nothing.
    void SetIsFullScreenImmediate(bool fullScreen);

    bool GetAllowCursorLock() const { return m_AllowCursorLock != 0; }
    // false also unlocks the cursor.
    void SetAllowCursorLock(bool allow);

    // Sets or clears one OrientationBit; first asks the platform to
    // re-evaluate the device orientation.
    void SetAllowedOrientation(int bit, bool allowed);
    int GetAllowedOrientations() const { return m_AllowedOrientations; }
    bool IsOrientationAllowed(int bit) const { return (m_AllowedOrientations & bit) != 0; }

    // The orientation the application asks the view controllers for (0 none,
    // 1-4, 5 automatic rotation); the current orientation follows only when
    // the shell turns the view.
    int GetRequestedOrientation() const { return m_RequestedOrientation; }
    void SetRequestedOrientation(int orientation) { m_RequestedOrientation = orientation; }

    // Whether the graphics device rules out full-screen mode; installed by the
    // graphics code once the device's capabilities are known. Null: allowed.
    typedef bool (*FullScreenRuledOutQuery)();
    static void SetFullScreenRuledOutQuery(FullScreenRuledOutQuery query);

protected:
    // Pending requests; -1 is none.
    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    // -1 none, 0 windowed, other full screen.
    int m_RequestedFullscreenChange = -1;
    int m_RequestedRefreshRate = -1;
    unsigned char m_RequestedFullscreen = 0;
    unsigned char m_AllowCursorLock = 1;
    unsigned char m_CursorInsideWindow = 0;
    unsigned char m_IsFullscreen = 0;
    int m_Width = 0;
    int m_Height = 0;
    // OrientationBit set.
    int m_AllowedOrientations = 0;
    // 1 portrait, 2 portrait upside down, 3 landscape left, 4 landscape
    // right, 5 automatic rotation.
    int m_ScreenOrientation = 1;
    int m_RequestedOrientation = 0;
};

// The process-wide screen manager; it must exist.
ScreenManager& GetScreenManager();
// The same, or null before InitScreenManager and after ReleaseScreenManager.
ScreenManager* GetScreenManagerPtr();
// Makes the platform's screen manager the process-wide one (engine start-up).
void InitScreenManager();
// Deletes it and clears the global (engine shutdown).
void ReleaseScreenManager();

// Supplied by the platform layer: a new screen manager of the platform's
// class, owned by the caller.
ScreenManager* CreatePlatformScreenManager();

// The render manager's window rectangle in pixels: the platform's screen
// manager hands it every resolution change. The renderer installs the
// receiver; until then nothing receives it.
typedef void (*WindowRectReceiver)(const Rectf& rect);
void SetWindowRectReceiver(WindowRectReceiver receiver);
// Passes rect to the installed receiver, if any.
void SetRenderManagerWindowRect(const Rectf& rect);
