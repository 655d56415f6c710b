#include "Classes/AppController.h"

#include "Classes/BuiltDataFolder.h"
#include "Classes/PlayerOptions.h"
#include "Classes/RegisterAotModules.h"
#include "Classes/ShellSeams.h"
#include "PlatformDependent/iPhonePlayer/DisplayLink.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "PlatformDependent/iPhonePlayer/HttpTransport.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "PlatformDependent/iPhonePlayer/PlatformInfo.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PlayerState.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{
// ---- Bridge state ----

// Set once the first level is loaded.
bool gEngineReady = false;
// The device the shell made; installed while the engine runs.
std::unique_ptr<GfxDevice> gGfxDevice;
// The platform layer's main window, as the window creation reported it.
void* gMainWindow = nullptr;
float gContentScale = 1.0F;
// Whether this run has no window: the graphics device draws nowhere.
bool gHeadless = false;

// The surface of a headless run: a portrait phone screen.
constexpr int kHeadlessSurfaceWidth = 320;
constexpr int kHeadlessSurfaceHeight = 480;

// ---- Delegate state ----

// The system version is at least 3.0 (full-screen layout), 3.1 (display
// link), 5.0 (rotation refresh), 6.0 (view-controller classes).
bool gVersion30 = false;
bool gVersion31 = false;
bool gVersion50 = false;
bool gVersion60 = false;
std::unique_ptr<DisplayLink> gDisplayLink;
bool gPaused = false;
bool gRunLoopReady = false;
// Set while a frame renders synchronously during a surface re-creation;
// presenting is skipped meanwhile.
bool gRelayout = false;
bool gAccelerometerSampleReceived = false;
int gAccelerometerWatchdogCounter = 0;
constexpr int kAccelerometerWatchdogFrames = 90;
// The delay between launch and the first level.
constexpr double kPrepareRunLoopDelay = 0.1;

const PlayerOptions* gOptions = nullptr;
// Players a server started from the command line takes.
constexpr int kNetworkServerConnections = 32;
int gFrameCount = 0;
AppController::FrameHook gFrameHook = nullptr;

[[noreturn]] void FailStartUp(const char* text)
{
    PrintConsole("%s", text);
    ShellExit(1);
}

// The graphics device's initialisation: the engine asks the shell's factory
// for the device of its surface and installs it; the shell owns it. False
// when none could be made.
bool InitializeShellGfxDevice()
{
    GetEngineSeams().createGfxDevice = []
    {
        gGfxDevice.reset(ShellCreateGfxDevice());
        return gGfxDevice.get();
    };
    return InitializeGfxDevice();
}

void InstallDisplayLinkSeam()
{
    // The slot takes no argument: the rate is the one just set.
    GetPlayerLoopSeams().updateDisplayLinkFrameInterval = [] { UpdateDisplayLinkFrameInterval(GetTargetFrameRate()); };
}

void BeforeFrame(int frame)
{
    if (gFrameHook != nullptr)
        gFrameHook(frame);
}

// The session the command line asks for, once the first level has loaded.
void StartNetworkSession(const PlayerOptions& options)
{
    if (options.netServerPort < 0 && options.netConnectPort < 0)
        return;
    NetworkManager* network = GetNetworkManagerIfExists();
    if (network == nullptr)
    {
        PrintConsole("No network manager in the data: no network session started.\n");
        return;
    }
    NetworkManager::SetBindAddress(options.netBindAddress);
    if (options.netServerPort >= 0)
        network->InitializeServer(kNetworkServerConnections, options.netServerPort, "");
    else
        network->Connect(options.netConnectHost, options.netConnectPort, "");
}

std::string WithoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
} // namespace

// ---- Bridge ----

void ShellInitEngine(const char* bundlePath)
{
    const std::string bundle = bundlePath != nullptr ? bundlePath : "";
    const std::string dataFolder = GetDataFolderPath();
    const std::string managedFolder = PathJoin(dataFolder, "Managed");

    // Before any engine thread runs: libcurl's global set-up is not made for
    // threads that start transfers while it runs.
    HttpTransport::GlobalInit();

    const ShellSeams& seams = GetShellSeams();
    if (seams.startScriptingRuntime != nullptr &&
        !seams.startScriptingRuntime(std::vector<std::string>{managedFolder}, managedFolder))
        FailStartUp("   mono intialization failed\n");

    if (!PlayerInitEngineNoGraphics(dataFolder, bundle))
        FailStartUp("   engine intialization failed\n");

    // Before the first level, whose scripts may sign in at once: the game
    // service learns the game's leaderboards and achievements from the data
    // and reads what it kept for the player beside the preferences.
    GameCenterService::Get().ConfigureFromDataFolder(dataFolder, GetPlayerPrefsFolder());

    const PlayerSettings& settings = GetPlayerSettings();
    ScreenManager& screen = GetScreenManager();
    screen.SetAllowedOrientation(ScreenManager::kAllowPortrait,
                                 settings.GetAutorotationAllowed(PlayerSettings::kPortrait));
    screen.SetAllowedOrientation(ScreenManager::kAllowPortraitUpsideDown,
                                 settings.GetAutorotationAllowed(PlayerSettings::kPortraitUpsideDown));
    screen.SetAllowedOrientation(ScreenManager::kAllowLandscapeRight,
                                 settings.GetAutorotationAllowed(PlayerSettings::kLandscapeRight));
    screen.SetAllowedOrientation(ScreenManager::kAllowLandscapeLeft,
                                 settings.GetAutorotationAllowed(PlayerSettings::kLandscapeLeft));
    screen.SetRequestedOrientation(RequestedOrientationFromSetting(settings.GetDefaultScreenOrientation()));

    if (!InitializeShellGfxDevice())
        FailStartUp("   gfx device intialization failed\n");
    if (!PlayerInitEngineGraphics())
        FailStartUp("   gfx intialization failed\n");

    if (GetGyroscopeAtStart())
        ShellInitGyroscope();
    if (seams.initPlatformInput != nullptr)
        seams.initPlatformInput();
}

GfxDevice* ShellCreateGfxDevice()
{
    ShellWindowInfo info;
    const ShellSeams& seams = GetShellSeams();
    if (seams.createWindowAndContext != nullptr)
    {
        if (!seams.createWindowAndContext(info))
            return nullptr;
    }
    else if (gHeadless)
    {
        info.width = kHeadlessSurfaceWidth;
        info.height = kHeadlessSurfaceHeight;
        info.api = 2;
    }
    else
    {
        // No window can be made until the surface exists in this player.
        return nullptr;
    }

    gMainWindow = info.window;
    GetScreenManager().SetCurrentSize(info.width, info.height);
    SetRenderManagerWindowRect(Rectf(0.0F, 0.0F, static_cast<float>(info.width), static_cast<float>(info.height)));
    if (!IsSupportedGlesApi(info.api))
        return nullptr;
    // With a context made: the OpenGL ES device of its API. Otherwise (and
    // for OpenGL ES 1.1 until its device exists) the null device, which
    // presents the surface once a frame.
    if (seams.createWindowAndContext != nullptr && seams.createGLESDevice != nullptr)
    {
        if (GfxDevice* glesDevice = seams.createGLESDevice(info.api))
            return glesDevice;
    }
    auto* device = new GfxDeviceNull();
    device->SetPresentHook(ShellPresentFrame);
    return device;
}

void ShellLoadFirstLevel()
{
    PlayerLoadFirstLevel();
    if (GetShellSeams().beginFrameStats != nullptr)
        GetShellSeams().beginFrameStats();
    else if (GfxDevice* device = GetGfxDevicePtr())
        device->BeginFrameStats();
    gEngineReady = true;
}

void ShellPlayerLoopStep()
{
    if (GetPlayerPause() != kPlayerRunning)
        return;
    PlayerLoop();
    if (GetShellSeams().drawOverFrame != nullptr)
        GetShellSeams().drawOverFrame();
    const InputManager* input = GetInputManagerIfExists();
    if (input != nullptr && input->GetQuitRequested())
    {
        ShellCleanup();
        ShellExit(0);
    }
}

void ShellInputStep()
{
    if (GetPlayerPause() != kPlayerRunning)
        return;
    ShellUpdateGyroscope();
    if (GetShellSeams().finalizeTouchFrame != nullptr)
        GetShellSeams().finalizeTouchFrame();
}

void ShellPause(bool pause)
{
    ShellSetPlayerPause(pause ? kPlayerPaused : kPlayerRunning);
    // On the main thread between frames: a lock another process holds is not
    // waited for, the changes stay for a later save.
    PlayerPrefsSynchronize(StoreFile::kTryLockOnce);
}

void ShellCleanup()
{
    // Unfinished downloads end without further events before the engine goes.
    HttpTransport::GlobalCleanup();
    PlayerCleanup();
    // Game service records that a save during play could not write.
    GameCenterService::Get().SaveUnsavedRecords();
    SetGfxDevice(nullptr);
    gGfxDevice.reset();
}

void ShellPresentFrame()
{
    if (gRelayout)
        return;
    if (GetShellSeams().presentSurface != nullptr)
        GetShellSeams().presentSurface();
}

int ShellGetTargetFrameRate()
{
    const int rate = GetTargetFrameRate();
    if (rate <= 0)
        return 30;
    return std::min(rate, 60);
}

int ShellGetMSAASampleCount(int defaultCount)
{
    const QualitySettings* quality = gEngineReady ? GetQualitySettingsIfExists() : nullptr;
    if (quality == nullptr)
        return defaultCount;
    return std::clamp(quality->GetCurrent().antiAliasing, 0, 4);
}

void ShellQueueAccelerometerEvent(float x, float y, float z, double timestamp)
{
    if (GetShellSeams().queueAccelerometerEvent != nullptr)
        GetShellSeams().queueAccelerometerEvent(x, y, z, timestamp);
}

void ShellInitGyroscope()
{
    if (GetShellSeams().initGyroscope != nullptr)
        GetShellSeams().initGyroscope();
}

void ShellUpdateGyroscope()
{
    if (GetShellSeams().updateGyroscope != nullptr)
        GetShellSeams().updateGyroscope();
}

int ConvertInterfaceOrientation(int interfaceOrientation, int* maskBit)
{
    if (GetShellSeams().convertInterfaceOrientation != nullptr)
        return GetShellSeams().convertInterfaceOrientation(interfaceOrientation, maskBit);
    return 0;
}

bool IsSupportedGlesApi(int api)
{
    return api == 1 || api == 2;
}

int GetRequestedOrientation()
{
    return GetScreenManager().GetRequestedOrientation();
}

bool IsOrientationAllowed(int maskBit)
{
    return GetScreenManager().IsOrientationAllowed(maskBit);
}

void SetScreenManagerOrientation(int orientation)
{
    GetScreenManager().SetScreenOrientation(orientation);
}

void SetContentScale(float scale)
{
    gContentScale = scale;
}

float GetContentScale()
{
    return gContentScale;
}

bool IsGLExtensionSupported(const char* name)
{
    if (GetShellSeams().isGLExtensionSupported != nullptr)
        return GetShellSeams().isGLExtensionSupported(name);
    return false;
}

void CaptureScreenshotFromFramebuffer()
{
    if (GetShellSeams().captureScreenshotFromFramebuffer != nullptr)
        GetShellSeams().captureScreenshotFromFramebuffer();
}

void FinishRenderingOnDevice()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->FinishRendering();
}

int GetAccelerometerFrequency()
{
    return GetPlayerSettings().GetAccelerometerFrequency();
}

int GetActivityIndicatorStyle()
{
    return GetPlayerSettings().GetIOSShowActivityIndicatorOnLoading();
}

bool GetUseOSAutorotation()
{
    return GetPlayerSettings().GetUseOSAutorotation();
}

bool GetUse32BitDisplayBuffer()
{
    return GetPlayerSettings().GetUse32BitDisplayBuffer();
}

int GetTargetResolution()
{
    return GetPlayerSettings().GetTargetResolution();
}

namespace
{
void ForwardTouches(const void* touches, const void* allTouches)
{
    if (GetShellSeams().processTouches != nullptr)
        GetShellSeams().processTouches(touches, allTouches);
}
} // namespace

void ShellTouchesBegan(const void* touches, const void* allTouches)
{
    ForwardTouches(touches, allTouches);
}

void ShellTouchesMoved(const void* touches, const void* allTouches)
{
    ForwardTouches(touches, allTouches);
}

void ShellTouchesEnded(const void* touches, const void* allTouches)
{
    ForwardTouches(touches, allTouches);
}

void ShellTouchesCancelled(const void* touches, const void* allTouches)
{
    ForwardTouches(touches, allTouches);
}

void ShellReceiveLocalNotification(const void* notification)
{
    if (GetShellSeams().receiveLocalNotification != nullptr)
        GetShellSeams().receiveLocalNotification(notification);
}

void ShellReceiveRemoteNotification(const void* notification)
{
    if (GetShellSeams().receiveRemoteNotification != nullptr)
        GetShellSeams().receiveRemoteNotification(notification);
}

void ShellRegisterDeviceToken(const void* token)
{
    if (GetShellSeams().registerDeviceToken != nullptr)
        GetShellSeams().registerDeviceToken(token);
}

void ShellFailToRegisterForRemoteNotifications(const void* error)
{
    if (GetShellSeams().failToRegisterForRemoteNotifications != nullptr)
        GetShellSeams().failToRegisterForRemoteNotifications(error);
}

int RequestedOrientationFromSetting(int setting)
{
    switch (setting)
    {
    case PlayerSettings::kPortrait:
        return 1;
    case PlayerSettings::kPortraitUpsideDown:
        return 2;
    case PlayerSettings::kLandscapeRight:
        return 4;
    case PlayerSettings::kLandscapeLeft:
        return 3;
    case PlayerSettings::kAutoRotation:
        return 5;
    default:
        return 0;
    }
}

void ShellExit(int code)
{
    // The loading thread and the job scheduler's workers use process-wide
    // objects that the exit destroys: stop them first. After a quit the
    // clean-up already did.
    StopPreloadManagerIfExists();
    DestroyJobScheduler();
    std::fflush(nullptr);
    std::exit(code);
}

bool ShellIsRelayout()
{
    return gRelayout;
}

void ShellSetRelayout(bool relayout)
{
    gRelayout = relayout;
}

bool ShellIsPaused()
{
    return gPaused;
}

bool ShellIsRunLoopReady()
{
    return gRunLoopReady;
}

bool ShellIsHeadless()
{
    return gHeadless;
}

bool ShellIsVersion30()
{
    return gVersion30;
}

bool ShellIsVersion50()
{
    return gVersion50;
}

bool ShellIsVersion60()
{
    return gVersion60;
}

// ---- Pacing ----

void UpdateDisplayLinkFrameInterval(int targetFrameRate)
{
    if (gDisplayLink == nullptr)
        return;
    const int rate = targetFrameRate < 1 ? 60 : targetFrameRate;
    gDisplayLink->SetFrameInterval(std::max(static_cast<int>(60.0 / rate), 1));
}

int InitialDisplayLinkFrameInterval()
{
    const int animationFrameInterval = static_cast<int>(60.0 / ShellGetTargetFrameRate());
    Assert(animationFrameInterval >= 1);
    return animationFrameInterval;
}

double PacingSleepSeconds(int frameRate, double frameSeconds)
{
    double left = 1.0 / frameRate - frameSeconds;
    if (left < -0.001)
        left = 0.001;
    return left > 0.0 ? left : 0.0;
}

int GetDisplayLinkFrameInterval()
{
    return gDisplayLink != nullptr ? gDisplayLink->GetFrameInterval() : 0;
}

// ---- The delegate ----

AppController::AppController(const PlayerOptions& options) : m_Options(options)
{
    gOptions = &m_Options;
}

AppController::~AppController()
{
    if (gDisplayLink != nullptr)
        gDisplayLink->Invalidate();
    gDisplayLink.reset();
    if (Accelerometer::Shared().GetDelegate() == this)
        Accelerometer::Shared().SetDelegate(nullptr);
    gMainWindow = nullptr;
    gOptions = nullptr;
}

bool AppController::DidFinishLaunchingWithOptions(const LaunchOptions& options)
{
    PrintConsole("-> applicationDidFinishLaunching()\n");
    if (options.localNotification != nullptr)
        ShellReceiveLocalNotification(options.localNotification);
    if (options.remoteNotification != nullptr)
        ShellReceiveRemoteNotification(options.remoteNotification);
    StartOrvex();
    return false;
}

void AppController::StartOrvex()
{
    gVersion30 = IsSystemVersionAtLeast("3.0");
    gVersion31 = IsSystemVersionAtLeast("3.1");
    gVersion50 = IsSystemVersionAtLeast("5.0");
    gVersion60 = IsSystemVersionAtLeast("6.0");
    InstallDisplayLinkSeam();

    const std::string bundlePath = GetBundlePath();
    ShellInitEngine(bundlePath.c_str());

    GetMainRunLoop().PerformAfterDelay(kPrepareRunLoopDelay, [this] { PrepareRunLoop(); });
}

void AppController::PrepareRunLoop()
{
    ShellLoadFirstLevel();
    StartNetworkSession(m_Options);
    const ShellSeams& seams = GetShellSeams();
    if (seams.probeSurfaceExtensions != nullptr)
        seams.probeSurfaceExtensions();
    gRunLoopReady = true;

    if (gVersion31)
    {
        gDisplayLink = std::make_unique<DisplayLink>([this] { RepaintDisplayLink(); });
        gDisplayLink->SetFrameInterval(InitialDisplayLinkFrameInterval());
        gDisplayLink->AddToRunLoop(GetMainRunLoop());
    }
    RegisterAccelerometer();
    if (seams.createKeyboardDelegate != nullptr)
        seams.createKeyboardDelegate();
    if (gDisplayLink == nullptr)
        DetachApplicationThread([this] { StartRendering(); });

    Repaint();
    Repaint();
}

void AppController::RepaintDisplayLink()
{
    gDisplayLink->SetPaused(true);
    // What came in since the last tick, and no more: a source that keeps
    // posting (a download whose bytes arrive as fast as they are taken) is
    // served once a tick instead of holding the frame back.
    GetMainRunLoop().RunPendingSources();
    gDisplayLink->SetPaused(false);
    Repaint();
}

void AppController::StartRendering()
{
    PlatformClock& clock = GetPlatformClock();
    while (!IsApplicationTerminating())
    {
        int rate = 30;
        const double start = clock.GetTimeSinceStartup();
        // The rate is read on the main thread, where scripts set it.
        const bool ran = GetMainRunLoop().Post(
            [this, &rate]
            {
                rate = ShellGetTargetFrameRate();
                Repaint();
            },
            true);
        if (!ran)
            break;
        const double sleep = PacingSleepSeconds(rate, clock.GetTimeSinceStartup() - start);
        if (sleep > 0.0)
            clock.Sleep(sleep);
    }
}

void AppController::Repaint()
{
    if (IsApplicationTerminating())
        return;
    const ShellSeams& seams = GetShellSeams();
    if (gPaused)
    {
        // No frame while inactive. The window's events are still read: they
        // carry the focus coming back, which resumes, and a close request.
        if (seams.pumpWindowEvents != nullptr)
            seams.pumpWindowEvents();
        return;
    }
    if (m_Options.frames >= 0 && gFrameCount >= m_Options.frames)
    {
        // The frames asked for ran: end as the system ends an application.
        RequestApplicationTermination();
        return;
    }

    if (seams.recreateSurfaceIfLost != nullptr && seams.recreateSurfaceIfLost())
    {
        gRelayout = true;
        ShellPlayerLoopStep();
        FinishRenderingOnDevice();
        gRelayout = false;
    }

    ShellInputStep();
    if (GetPlayerPause() == kPlayerRunning)
    {
        BeforeFrame(gFrameCount);
        ShellPlayerLoopStep();
        ++gFrameCount;
    }
    if (seams.updateOrientation != nullptr)
        seams.updateOrientation();
    if (seams.pumpWindowEvents != nullptr)
        seams.pumpWindowEvents();

    // The system may drop the accelerometer's delegate, or a registration may
    // never yield a sample: register again now and then.
    if (GetAccelerometerFrequency() <= 0)
        return;
    if (gAccelerometerSampleReceived && Accelerometer::Shared().GetDelegate() != nullptr)
        return;
    if (gAccelerometerWatchdogCounter <= 0)
    {
        PrintConsole("-> force accelerometer registration\n");
        RegisterAccelerometer();
        gAccelerometerWatchdogCounter = kAccelerometerWatchdogFrames;
    }
    --gAccelerometerWatchdogCounter;
}

void AppController::RegisterAccelerometer()
{
    Accelerometer& accelerometer = Accelerometer::Shared();
    accelerometer.SetDelegate(nullptr);
    const int frequency = GetAccelerometerFrequency();
    if (frequency <= 0)
        return;
    accelerometer.SetUpdateInterval(1.0 / frequency);
    accelerometer.SetDelegate(this);
}

void AppController::DidAccelerate(double x, double y, double z, double timestamp)
{
    ShellQueueAccelerometerEvent(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), timestamp);
    gAccelerometerSampleReceived = true;
}

void AppController::WillResignActive()
{
    PrintConsole("-> applicationWillResignActive()\n");
    ShellPause(true);
    gPaused = true;
}

void AppController::DidBecomeActive()
{
    PrintConsole("-> applicationDidBecomeActive()\n");
    if (gPaused)
        ShellPause(false);
    gPaused = false;
}

void AppController::DidEnterBackground()
{
    PrintConsole("-> applicationDidEnterBackground()\n");
}

void AppController::WillEnterForeground()
{
    PrintConsole("-> applicationWillEnterForeground()\n");
}

void AppController::DidReceiveMemoryWarning()
{
    PrintConsole("WARNING -> applicationDidReceiveMemoryWarning()\n");
}

void AppController::DidReceiveLocalNotification(const void* notification)
{
    ShellReceiveLocalNotification(notification);
}

void AppController::DidReceiveRemoteNotification(const void* notification)
{
    ShellReceiveRemoteNotification(notification);
}

void AppController::DidRegisterForRemoteNotificationsWithDeviceToken(const void* token)
{
    ShellRegisterDeviceToken(token);
}

void AppController::DidFailToRegisterForRemoteNotificationsWithError(const void* error)
{
    ShellFailToRegisterForRemoteNotifications(error);
}

void AppController::WillTerminate()
{
    PrintConsole("-> applicationWillTerminate()\n");
    ShellCleanup();
}

int AppController::GetFrameCount() const
{
    return gFrameCount;
}

void AppController::SetFrameHook(FrameHook hook)
{
    gFrameHook = hook;
}

void SetShellFolders(const PlayerOptions& options)
{
    if (!options.rootFolder.empty())
        SetPlatformRoot(options.rootFolder);
    if (options.dataFolder.empty())
    {
        // The built data folder's parent is the bundle: its "Data" is the default data.
        SetBundlePath(PathParentDirectory(WithoutTrailingSeparators(BuiltDataFolder())));
    }
    else
    {
        const std::string dataFolder = WithoutTrailingSeparators(options.dataFolder);
        SetDataFolderPath(dataFolder);
        SetBundlePath(PathParentDirectory(PathToAbsolutePath(dataFolder)));
    }
}

int RunApplication(const PlayerOptions& options)
{
    SetShellFolders(options);
    gHeadless = options.headless;

    AppController controller(options);
    ApplicationMain(controller);
    return 0;
}
