#pragma once

// What the surface, window and input code ask of the shell and the engine:
// the shell's flags, the settings the surface is built from, and the engine
// calls a rotation makes. The player fills it at start-up; tests fill what
// they need. An empty entry takes the answer its comment gives. Main thread
// only.

struct InputEvent;
struct PlatformTouch;

struct SurfaceHost
{
    // The shell renders a frame during a surface re-creation (presents do
    // nothing meanwhile). Empty: false.
    bool (*isRelayout)() = nullptr;
    void (*setRelayout)(bool relayout) = nullptr;
    // The shell is paused. Empty: false.
    bool (*isPaused)() = nullptr;
    // The first level is loaded and the display link runs. Empty: false.
    bool (*isRunLoopReady)() = nullptr;
    // One engine frame (the shell's player-loop step).
    void (*playerLoopStep)() = nullptr;
    // The device finishes its rendering.
    void (*finishRendering)() = nullptr;

    // Samples for the surface's multisampling, given the default. Empty: the
    // default.
    int (*getMSAASampleCount)(int defaultCount) = nullptr;
    // "use32BitDisplayBuffer". Empty: true.
    bool (*getUse32BitDisplayBuffer)() = nullptr;
    // "targetResolution". Empty: 0.
    int (*getTargetResolution)() = nullptr;
    // "iosShowActivityIndicatorOnLoading". Empty: -1.
    int (*getActivityIndicatorStyle)() = nullptr;
    // "useOSAutorotation". Empty: false.
    bool (*getUseOSAutorotation)() = nullptr;
    // Stores the surface's content scale for the touch positions.
    void (*setContentScale)(float scale) = nullptr;
    // Empty: 1.
    float (*getContentScale)() = nullptr;

    // A screenshot is pending; the capture from the bound framebuffer.
    bool (*isScreenshotRequested)() = nullptr;
    void (*captureScreenshotFromFramebuffer)() = nullptr;

    // The screen manager: requested orientation (empty: 0), allowed-mask bit
    // (empty: false), the orientation the view was turned to, the height in
    // pixels (empty: 0) and the refresh request.
    int (*getRequestedOrientation)() = nullptr;
    bool (*isOrientationAllowed)(int maskBit) = nullptr;
    void (*setScreenManagerOrientation)(int orientation) = nullptr;
    int (*getScreenHeight)() = nullptr;
    bool (*consumeOrientationRefreshRequest)() = nullptr;

    // The system version flags of the shell. Empty: false.
    bool (*isVersion30)() = nullptr;
    bool (*isVersion50)() = nullptr;
    bool (*isVersion60)() = nullptr;

    // The on-screen keyboard's views around a rotation.
    void (*hideKeyboardViewsBeforeRotation)() = nullptr;
    void (*showKeyboardViewsAfterRotation)() = nullptr;

    // The immediate-mode GUI's event queue (GUIManager::QueueEvent).
    void (*queueGUIEvent)(const InputEvent& event) = nullptr;
    // Whether a touch event belongs to a view the shell shows over the
    // engine, which then handles it; the touch table never sees such a
    // touch. Empty: false.
    bool (*takeTouch)(const PlatformTouch& touch) = nullptr;

    // The screen manager's idle-timer flag. Empty: false.
    bool (*isIdleTimerDisabled)() = nullptr;
};

SurfaceHost& GetSurfaceHost();

// The answer of one of the host's flags; an empty entry answers false.
inline bool HostFlag(bool (*query)())
{
    return query != nullptr && query();
}

// Whether an interface orientation is landscape (3 and 4, left and right).
inline bool IsLandscape(int orientation)
{
    return orientation == 3 || orientation == 4;
}
