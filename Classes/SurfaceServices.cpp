/*
 * Connects the shell, the surface code and the engine by filling their tables of function
 * pointers. InstallSurfaceServices does no window or graphics work itself; that happens when a
 * slot is called, as when CreateShellWindow opens the window. The local functions and lambdas
 * adapt signatures, look up objects at call time or add a step. ChooseDesktopScreenScale stores
 * the scale that CreateShellWindow later reads for the screen manager, so it has to run before the
 * window is made.
 */
#include "Classes/SurfaceServices.h"

#include "Classes/AppController.h"
#include "Classes/GameCenterOverlay.h"
#include "Classes/KeyboardDelegate.h"
#include "Classes/ShellSeams.h"
#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "PlatformDependent/iPhonePlayer/UrlOpener.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesView.h"
#include "PlatformDependent/iPhonePlayer/Surface/OrvexViewController.h"
#include "PlatformDependent/iPhonePlayer/Surface/SdlWindow.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/TouchInput.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "PlatformDependent/iPhonePlayer/WindowRecord.h"
#include "Runtime/GfxDevice/opengles11/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/Screenshot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Why no window opened, and how to run without one, on standard error before
// the shell's failure line.
void ReportWindowFailure()
{
    const std::string& reason = GetSdlWindowFailure();
    // With a reason the line goes on with a colon and that text; without one it ends in a full
    // stop.
    std::fprintf(stderr, "The window could not be opened%s%s\n", reason.empty() ? "." : ": ", reason.c_str());
    std::fputs("Run with --headless (or SDL_VIDEODRIVER=offscreen) to play without a window.\n", stderr);
    std::fflush(stderr);
}

bool CreateShellWindow(ShellWindowInfo& info)
{
    // The device as the platform describes it, for the screen's DPI.
    if (auto* screen = dynamic_cast<ScreenManagerIPhone*>(GetScreenManagerPtr()))
    {
        screen->SetDeviceModel(GetDeviceModel());
        // A main screen that does not answer a scale counts as scale 1. The whole block is skipped
        // when the screen manager is null or of another type.
        screen->SetMainScreenScale(GetMainScreen().answersScale ? GetMainScreen().scale : 1.0F);
    }
    // The headless test comes first, so a headless run does not call ChooseSdlVideoDriver.
    const bool windowed = !ShellIsHeadless() && ChooseSdlVideoDriver();
    // The factory has to be in place before CreateWindowAndContext runs below. A run without a
    // window sets it to null, which also clears one set earlier.
    SetGlesContextFactory(windowed ? &CreateSdlWindowContext : nullptr);
    // Only a run with a window hands URLs to the desktop's opener.
    GetUrlOpenerSettings().launchProgram = windowed;
    WindowRecord* window = nullptr;
    // Width, height and api are written straight into info, but info.window is set on success
    // alone, so the caller must check the answer before using info.
    if (!CreateWindowAndContext(&window, &info.width, &info.height, &info.api))
    {
        if (windowed)
            ReportWindowFailure();
        return false;
    }
    info.window = window;
    return true;
}

bool RecreateSurfaceIfLost()
{
    // Renderbuffer name 0 means the surface has no colour buffer. It is made again just when the
    // surface is otherwise ready and a view exists to make it from; in other cases the answer is
    // false.
    if (!IsSurfaceReady() || GetMainSurface().renderbuffer != 0 || GetMainView() == nullptr)
        return false;
    CreateSurface(*GetMainView(), GetMainSurface());
    return true;
}

// This one slot does two jobs in order, the probe and then the removal of the launch image. A
// replacement for the slot has to take over both.
void ProbeAndDropLaunchImage()
{
    ProbeSurfaceExtensions();
    RemoveLaunchImage();
}

void ProcessTouchSets(const void* touches, const void* allTouches)
{
    // The slot carries untyped pointers. Both must point to a PlatformTouchSet and neither may be
    // null, since they are dereferenced here.
    ProcessTouches(*static_cast<const PlatformTouchSet*>(touches), *static_cast<const PlatformTouchSet*>(allTouches));
}

bool IsIdleTimerDisabled()
{
    const auto* screen = dynamic_cast<const ScreenManagerIPhone*>(GetScreenManagerPtr());
    return screen != nullptr && screen->IsIdleTimerDisabled();
}
} // namespace

void InstallSurfaceServices()
{
    ShellSeams& seams = GetShellSeams();
    seams.createWindowAndContext = &CreateShellWindow;
    // The lambdas in this function capture nothing, which lets them convert to the plain function
    // pointers the slots hold. Giving one a capture would stop it compiling.
    seams.createGLESDevice = [](int api) -> GfxDevice*
    {
        if (api == 1)
        {
            GfxDeviceGLES* device = CreateGfxDeviceGLES();
            // The present hook is set before the device is handed out, for API 1 here and for API
            // 2 below.
            device->SetPresentHook(ShellPresentFrame);
            return device;
        }
        if (api != 2)
            return nullptr;
        GfxDeviceGLES20* device = CreateGfxDeviceGLES20();
        device->SetPresentHook(ShellPresentFrame);
        return device;
    };
    seams.recreateSurfaceIfLost = &RecreateSurfaceIfLost;
    seams.presentSurface = [] { PresentSurface(GetMainSurface()); };
    seams.probeSurfaceExtensions = &ProbeAndDropLaunchImage;
    seams.updateOrientation = &UpdateOrientation;
    seams.pumpWindowEvents = &PumpSdlEvents;
    seams.isGLExtensionSupported = &IsGLExtensionSupportedByContext;
    seams.convertInterfaceOrientation = &InterfaceToScreenOrientation;
    seams.initPlatformInput = &InitPlatformInput;
    seams.initGyroscope = &ShellInitGyroscopeImpl;
    seams.updateGyroscope = &ShellUpdateGyroscopeImpl;
    seams.finalizeTouchFrame = &BeginTouchFrame;
    seams.queueAccelerometerEvent = &QueueAccelerometerSample;
    seams.processTouches = &ProcessTouchSets;
    seams.getMainView = []() -> ViewRecord* { return GetMainView(); };
    seams.getMainWindow = &GetMainWindow;
    // The root controller is looked up at each call, so the slot can be filled before one exists.
    // Without a controller the request does nothing.
    seams.presentModalController = [](void* controller)
    {
        if (OrvexViewController* root = GetMainViewController())
            root->PresentModalController(controller);
    };
    seams.dismissModalController = []
    {
        if (OrvexViewController* root = GetMainViewController())
            root->DismissModalController();
    };
    seams.drawOverFrame = [] { GetGameCenterOverlay().DrawOverFrame(); };

    // This table works the other way round: through it the surface code reaches shell and engine
    // functions, such as the pause state, the player loop step and the screenshot request.
    SurfaceHost& host = GetSurfaceHost();
    host.isRelayout = &ShellIsRelayout;
    host.setRelayout = &ShellSetRelayout;
    host.isPaused = &ShellIsPaused;
    host.isRunLoopReady = &ShellIsRunLoopReady;
    host.playerLoopStep = &ShellPlayerLoopStep;
    host.finishRendering = &FinishRenderingOnDevice;
    host.getMSAASampleCount = &ShellGetMSAASampleCount;
    host.getUse32BitDisplayBuffer = &GetUse32BitDisplayBuffer;
    host.getTargetResolution = &GetTargetResolution;
    host.getActivityIndicatorStyle = &GetActivityIndicatorStyle;
    host.getUseOSAutorotation = &GetUseOSAutorotation;
    host.setContentScale = &SetContentScale;
    host.getContentScale = &GetContentScale;
    host.isScreenshotRequested = &IsScreenshotRequested;
    host.captureScreenshotFromFramebuffer = &CaptureScreenshotFromFramebuffer;
    // The two screenshot slots share a name but not a function. The host's slot gets the plain
    // capture next to its own isScreenshotRequested; the shell's slot gets
    // CaptureScreenshotIfRequested.
    seams.captureScreenshotFromFramebuffer = &CaptureScreenshotIfRequested;
    host.getRequestedOrientation = &GetRequestedOrientation;
    host.isOrientationAllowed = &IsOrientationAllowed;
    host.setScreenManagerOrientation = &SetScreenManagerOrientation;
    host.getScreenHeight = [] { return GetScreenManager().GetHeight(); };
    // The touch layer's GUI events; dropped while there is no GUI manager.
    host.queueGUIEvent = [](const InputEvent& event)
    {
        if (GUIManager* manager = GetGUIManagerPtr())
            manager->QueueEvent(event);
    };
    host.consumeOrientationRefreshRequest = &ConsumeOrientationRefreshRequest;
    // The overlay that draws through drawOverFrame is offered touches here, and its answer goes
    // back to the caller.
    host.takeTouch = [](const PlatformTouch& touch) { return GetGameCenterOverlay().TakeTouch(touch); };
    host.isVersion30 = &ShellIsVersion30;
    host.isVersion50 = &ShellIsVersion50;
    host.isVersion60 = &ShellIsVersion60;
    host.isIdleTimerDisabled = &IsIdleTimerDisabled;
    host.hideKeyboardViewsBeforeRotation = &HideKeyboardViewsBeforeRotation;
    host.showKeyboardViewsAfterRotation = &ShowKeyboardViewsAfterRotation;

    // These slots lie in the player loop's and the engine's own tables, so input reset, pause and
    // touch queries bypass the shell's slots.
    GetPlayerLoopSeams().shutdownPlatformInput = &ShutdownPlatformInput;
    GetPlayerLoopSeams().pausePlatformInput = &PausePlatformInput;
    GetEngineSeams().resetPlatformInput = &ResetPlatformInput;
    GetEngineSeams().getActiveTouchCount = &GetActiveTouchCount;
    GetEngineSeams().getTouch = &GetTouch;
}

void ChooseDesktopScreenScale(bool headless)
{
    // The same choice as in CreateShellWindow, except that the caller passes headless in. The two
    // should agree, or the scale is chosen for a different kind of run.
    const bool windowed = !headless && ChooseSdlVideoDriver();
    const char* requested = std::getenv(kScreenScaleVariable);
    // A variable that is set but empty counts as not set.
    if (requested != nullptr && *requested == '\0')
        requested = nullptr;
    // The comparison is by text, so "2.0" draws this message too. The value is not cleared here:
    // ChooseMainScreenScale receives it as it stands.
    if (windowed && requested != nullptr && std::strcmp(requested, "1") != 0 && std::strcmp(requested, "2") != 0)
    {
        std::fprintf(stderr, "%s is \"%s\": only 1 or 2 is a screen scale; the desktop's size chooses it.\n",
                     kScreenScaleVariable, requested);
        std::fflush(stderr);
    }
    int desktopWidth = 0;
    int desktopHeight = 0;
    // Without a window the desktop is not asked and both sizes stay 0.
    if (windowed)
        GetSdlDesktopSize(desktopWidth, desktopHeight);
    // The change is made on a copy and stored back whole, so the screen's other values are kept.
    MainScreen screen = GetMainScreen();
    screen.scale = ChooseMainScreenScale(screen, windowed, desktopWidth, desktopHeight, requested);
    SetMainScreen(screen);
}
