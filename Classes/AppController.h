#pragma once

// The application shell: the delegate that turns the application's lifecycle
// into engine calls and paces one engine frame per display tick, and the
// bridge functions through which shell and engine call each other. Everything
// here runs on the main thread unless a comment says otherwise.

#include "PlatformDependent/iPhonePlayer/Accelerometer.h"
#include "PlatformDependent/iPhonePlayer/Application.h"

class GfxDevice;
struct PlayerOptions;

// ---- Bridge ----

// Engine start-up from the bundle folder: the data folder is the one the shell
// set (GetDataFolderPath: the bundle's "Data" unless --data named another),
// the managed folder the data folder's "Managed". Returns only on success; a
// failure prints its text and ends the process with exit code 1 after the
// engine's threads stopped.
void ShellInitEngine(const char* bundlePath);
// Called back while the graphics device is initialised: window and context,
// screen size, render window rectangle, then the device for the context's API.
// Null when no context can be made or the API has no device. The caller owns
// the device.
GfxDevice* ShellCreateGfxDevice();
// The first level, the device's frame statistics, then the engine-ready flag.
void ShellLoadFirstLevel();
// One engine frame unless paused, then what the shell draws over it; after a
// frame that asked to quit, the clean-up and the end of the process with exit
// code 0.
void ShellPlayerLoopStep();
// The frame-start input work unless paused: gyroscope sample, touch phases.
void ShellInputStep();
// Pauses (true) or resumes the engine, then writes the player preferences.
void ShellPause(bool pause);
// The engine's clean-up for good (scripts may not cancel it here).
void ShellCleanup();
// Presents the main surface; called by the device's PresentFrame.
void ShellPresentFrame();
// The target frame rate for pacing: 30 for 0 or less, at most 60.
int ShellGetTargetFrameRate();
// The default until the first level is loaded, then the current quality
// level's "antiAliasing" clamped to 0..4.
int ShellGetMSAASampleCount(int defaultCount);
void ShellQueueAccelerometerEvent(float x, float y, float z, double timestamp);
void ShellInitGyroscope();
void ShellUpdateGyroscope();
int ConvertInterfaceOrientation(int interfaceOrientation, int* maskBit);
// True for 1 (OpenGL ES 1.1) and 2 (OpenGL ES 2.0) only.
bool IsSupportedGlesApi(int api);
int GetRequestedOrientation();
bool IsOrientationAllowed(int maskBit);
void SetScreenManagerOrientation(int orientation);
// The content scale the surface applied; 1 until set.
void SetContentScale(float scale);
float GetContentScale();
bool IsGLExtensionSupported(const char* name);
// The engine's pending screenshot request (Runtime/Misc/Screenshot.h).
bool IsScreenshotRequested();
void CaptureScreenshotFromFramebuffer();
void FinishRenderingOnDevice();

// Player settings the shell reads.
int GetAccelerometerFrequency();
int GetActivityIndicatorStyle();
bool GetUseOSAutorotation();
bool GetUse32BitDisplayBuffer();
int GetTargetResolution();

// The view's touch callbacks, all handed to the input layer alike.
void ShellTouchesBegan(const void* touches, const void* allTouches);
void ShellTouchesMoved(const void* touches, const void* allTouches);
void ShellTouchesEnded(const void* touches, const void* allTouches);
void ShellTouchesCancelled(const void* touches, const void* allTouches);

// Notification hand-overs.
void ShellReceiveLocalNotification(const void* notification);
void ShellReceiveRemoteNotification(const void* notification);
void ShellRegisterDeviceToken(const void* token);
void ShellFailToRegisterForRemoteNotifications(const void* error);

// The requested orientation of a "defaultScreenOrientation" value: 0 → 1,
// 1 → 2, 2 → 4, 3 → 3, 4 → 5, anything else 0.
int RequestedOrientationFromSetting(int setting);
// Ends the process with code after stopping the engine's threads (the loading
// thread and the job scheduler's workers), so no thread outlives the objects
// it uses.
[[noreturn]] void ShellExit(int code);

// The shell's flags as the surface and window code read them.
bool ShellIsRelayout();
void ShellSetRelayout(bool relayout);
bool ShellIsPaused();
bool ShellIsRunLoopReady();
bool ShellIsHeadless();
// The system version is at least 3.0, 5.0, 6.0.
bool ShellIsVersion30();
bool ShellIsVersion50();
bool ShellIsVersion60();

// ---- Pacing ----

// Re-derives the display link's frame interval from a new target frame rate
// (the engine calls it when a script sets one): 60 / rate, a rate below 1
// counting as 60, at least 1. Nothing without a display link.
void UpdateDisplayLinkFrameInterval(int targetFrameRate);
// The display link's frame interval at start: 60 / ShellGetTargetFrameRate.
int InitialDisplayLinkFrameInterval();
// What the pacing thread sleeps after a frame that took frameSeconds at the
// rate: the rest of the frame's time; a frame late by more than 1 ms still
// sleeps 1 ms, one late by less does not sleep.
double PacingSleepSeconds(int frameRate, double frameSeconds);
// The display link's frame interval; 0 while there is none.
int GetDisplayLinkFrameInterval();

// ---- The delegate ----

class AppController : public ApplicationDelegate, public AccelerometerDelegate
{
public:
    explicit AppController(const PlayerOptions& options);
    ~AppController() override;

    // ApplicationDelegate
    bool DidFinishLaunchingWithOptions(const LaunchOptions& options) override;
    void WillResignActive() override;
    void DidBecomeActive() override;
    void DidEnterBackground() override;
    void WillEnterForeground() override;
    void DidReceiveMemoryWarning() override;
    void WillTerminate() override;

    // The notifications the system hands over, and the remote-notification
    // registration's outcome.
    void DidReceiveLocalNotification(const void* notification);
    void DidReceiveRemoteNotification(const void* notification);
    void DidRegisterForRemoteNotificationsWithDeviceToken(const void* token);
    void DidFailToRegisterForRemoteNotificationsWithError(const void* error);

    // AccelerometerDelegate
    void DidAccelerate(double x, double y, double z, double timestamp) override;

    void StartOrvex();
    void PrepareRunLoop();
    void RepaintDisplayLink();
    void StartRendering();
    void Repaint();
    void RegisterAccelerometer();

    // The interface orientations the application supports (all four).
    static int SupportedInterfaceOrientations() { return 30; }

    // Frames the engine ran.
    int GetFrameCount() const;

    // Called before each engine frame with its number (from 0); tests use it
    // to act at a chosen frame, as a script would.
    typedef void (*FrameHook)(int frame);
    static void SetFrameHook(FrameHook hook);

private:
    const PlayerOptions& m_Options;
};

// Points the platform layer at the player's folders: the root, and the bundle
// and data folders. Without --data the bundle is the build folder, whose
// "Data" is the default data; with --data DIR, DIR is the data folder and its
// parent the bundle.
void SetShellFolders(const PlayerOptions& options);
// Runs the player through the application framework; returns the process exit
// code once the application ended (0).
int RunApplication(const PlayerOptions& options);
