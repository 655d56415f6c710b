#pragma once

#include "Runtime/Misc/ScreenManager.h"

#include <string>

// This platform's screen manager. The resolution is the surface's pixel size,
// ordered by the current orientation (the longer side is the width in
// landscape, the height in portrait); every change goes to the render
// manager's window rectangle and to the player preferences
// "Screenmanager Resolution Width", "Screenmanager Resolution Height" and
// "Screenmanager Is Fullscreen mode".
class ScreenManagerIPhone : public ScreenManager
{
public:
    ScreenManagerIPhone();
    ~ScreenManagerIPhone() override;

    // Orders width and height for orientations 1-4 (stored as given for the
    // others), stores them, sets the window rectangle and writes the three
    // preferences. Full screen and refresh rate are not used; always true.
    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override;
    // The current size at 60 Hz.
    ScreenResolution GetCurrentResolution() const override;
    // -1 while the idle timer is disabled, else 15.
    int GetSleepTimeout() const override;
    // Disables the idle timer exactly when timeout is -1.
    void SetSleepTimeout(int timeout) override;
    int GetWidth() const override;
    int GetHeight() const override;
    // 130 on an iPad, 160 on any other device, times the main screen's scale.
    float GetDPI() const override;
    // Ignores the current value and values above 5; a change re-orders the
    // current size
    // (SetResolutionImmediate(width, height, true, 60)).
    void SetScreenOrientation(int orientation) override;

    // Whether the screen may dim when idle; the shell applies it to the
    // application.
    bool IsIdleTimerDisabled() const { return m_IdleTimerDisabled; }

    // The device as the shell describes it: its model name ("iPhone3,1",
    // "iPad2,1", ...) and the main screen's scale (1 or 2).
    void SetDeviceModel(const std::string& model) { m_DeviceModel = model; }
    const std::string& GetDeviceModel() const { return m_DeviceModel; }
    void SetMainScreenScale(float scale) { m_MainScreenScale = scale; }
    float GetMainScreenScale() const { return m_MainScreenScale; }

    static const char* const kWidthPreferenceKey;
    static const char* const kHeightPreferenceKey;
    static const char* const kFullscreenPreferenceKey;

private:
    bool m_IdleTimerDisabled = false;
    std::string m_DeviceModel;
    float m_MainScreenScale = 1.0F;
};

// Asks the next frame to have the system re-evaluate the device orientation
// (the allowed orientations changed).
void RequestOrientationRefresh();
// Whether a refresh was requested since the last call; clears the request.
// The shell's frame step calls it.
bool ConsumeOrientationRefreshRequest();
