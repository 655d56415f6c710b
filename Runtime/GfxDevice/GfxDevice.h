#pragma once

// The graphics device: the one interface through which the engine reaches the
// GPU. One device exists per process, made by the application shell once the
// drawing surface exists (the OpenGL ES 2.0 or 1.1 device, or the null device
// for headless runs and tests) and installed with SetGfxDevice. Main thread
// only.
//
// A frame of the device lies between BeginFrame and EndFrame; PresentFrame
// shows the last finished frame. While the device is lost (IsValidState
// false) nothing may be drawn; HandleInvalidState tries to get it back.
class GfxDevice
{
public:
    GfxDevice() = default;
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Starts a device frame.
    virtual void BeginFrame() = 0;
    // Ends the device frame started by BeginFrame.
    virtual void EndFrame() = 0;
    // Shows the last finished frame through the platform's surface.
    virtual void PresentFrame() = 0;
    // False while the device is lost. Asked anew before each drawing step:
    // the device may be lost at any moment.
    virtual bool IsValidState() = 0;
    // Attempts to recover a lost device; whether it is usable again.
    virtual bool HandleInvalidState() = 0;
    // Zeroes the per-frame draw statistics.
    virtual void ResetFrameStats() = 0;
    // Forgets the cached device state, so that the next draw sets all of it.
    virtual void InvalidateState() = 0;
    // Blocks until the device has executed every command given so far.
    virtual void FinishRendering() = 0;
};

// The installed device; one must be installed.
GfxDevice& GetGfxDevice();
// The installed device, or null when none is.
GfxDevice* GetGfxDevicePtr();
// Installs device (null uninstalls) and returns the device installed before.
// The caller keeps ownership and keeps the device alive while it is installed.
GfxDevice* SetGfxDevice(GfxDevice* device);
