#pragma once

// The shell's calls into services that later parts of the player bring: the
// window, surface and view (OpenGL ES surface, window and view controllers),
// touch and motion input, the on-screen keyboard, notifications, the
// scripting runtime, screenshots and the device's frame statistics. Each slot
// stays empty until its service fills it at start-up; the shell skips an
// empty slot (or takes the answer its comment gives), so the order of launch,
// frame and clean-up never depends on which services are present. Tests fill
// slots to record the order. Main thread only.

#include <string>
#include <vector>

class GfxDevice;
class ViewRecord;
class WindowRecord;

// What the window and context creation reports.
struct ShellWindowInfo
{
    void* window = nullptr;
    int width = 0;
    int height = 0;
    // 1 OpenGL ES 1.1, 2 OpenGL ES 2.0.
    int api = 0;
};

struct ShellSeams
{
    typedef void (*Step)();

    // Scripting runtime: starts the managed runtime with the assembly search
    // paths and the configuration folder. Empty: answers true.
    bool (*startScriptingRuntime)(const std::vector<std::string>& assemblySearchPaths,
                                  const std::string& configurationFolder) = nullptr;

    // Window, view, view controller, context and surface. False when no
    // context can be made. Empty: a headless surface for a headless run, a
    // failure otherwise.
    bool (*createWindowAndContext)(ShellWindowInfo& info) = nullptr;
    // The graphics device for the current context of the given API (2
    // OpenGL ES 2.0); null for an API that has no device yet. Empty: the null
    // device.
    GfxDevice* (*createGLESDevice)(int api) = nullptr;
    // Re-creates the main surface when it lost its colour buffer; true when it
    // did (the shell then renders one frame synchronously).
    bool (*recreateSurfaceIfLost)() = nullptr;
    // Presents the main surface.
    Step presentSurface = nullptr;
    // The surface's discard and multisample extension probe.
    Step probeSurfaceExtensions = nullptr;
    // Applies pending rotation requests.
    Step updateOrientation = nullptr;
    // Reads the window's pending events (focus, close requests, touches).
    // Called on every tick, also while the application is inactive: focus
    // coming back must resume it, and a close request must end it.
    Step pumpWindowEvents = nullptr;
    // Whether the current context's extension string lists the name.
    // Empty: false.
    bool (*isGLExtensionSupported)(const char* name) = nullptr;
    // The engine orientation of an interface orientation; fills the mask bit
    // when asked. Empty: 0.
    int (*convertInterfaceOrientation)(int interfaceOrientation, int* maskBit) = nullptr;

    // Touch and motion input.
    Step initPlatformInput = nullptr;
    Step initGyroscope = nullptr;
    Step updateGyroscope = nullptr;
    // The frame-start settling of touch phases and the mouse emulation.
    Step finalizeTouchFrame = nullptr;
    void (*queueAccelerometerEvent)(float x, float y, float z, double timestamp) = nullptr;
    // The view's touch callbacks: the changed touches and the event's touches.
    void (*processTouches)(const void* touches, const void* allTouches) = nullptr;

    // The on-screen keyboard's delegate.
    Step createKeyboardDelegate = nullptr;

    // The OpenGL ES view and the window once made, for the device services'
    // views. Empty: null.
    ViewRecord* (*getMainView)() = nullptr;
    WindowRecord* (*getMainWindow)() = nullptr;
    // The engine's pause state change (tests record it). Empty:
    // SetPlayerPause.
    void (*setPlayerPause)(int state) = nullptr;
    // Presents a controller modally on the main view controller (one at a
    // time) and dismisses it. Empty: nothing is presented.
    void (*presentModalController)(void* controller) = nullptr;
    void (*dismissModalController)() = nullptr;
    // Draws what the shell shows over the engine's picture (the game
    // service's presented view, its sign-in banner) into the frame the player
    // loop has just rendered, before it is presented. Empty: nothing.
    Step drawOverFrame = nullptr;

    // Notification hand-overs.
    void (*receiveLocalNotification)(const void* notification) = nullptr;
    void (*receiveRemoteNotification)(const void* notification) = nullptr;
    void (*registerDeviceToken)(const void* token) = nullptr;
    void (*failToRegisterForRemoteNotifications)(const void* error) = nullptr;

    // Screenshots and device statistics.
    Step captureScreenshotFromFramebuffer = nullptr;
    // Starts the device's frame statistics after the first level (the
    // device's own BeginFrameStats when unset; tests record the order).
    Step beginFrameStats = nullptr;
};

// The process-wide slots.
ShellSeams& GetShellSeams();

// Pauses (2) or resumes (0) the engine through the slot.
void ShellSetPlayerPause(int state);
