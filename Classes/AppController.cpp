#include "Classes/AppController.h"
#include "Classes/ScriptingStart.h"

#include "Classes/PlayerOptions.h"
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PlayerState.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <memory>
#include <string>

#ifndef ORVEX_DEFAULT_DATA_DIR
#define ORVEX_DEFAULT_DATA_DIR "Data"
#endif

namespace
{
// The device the shell made; installed while the engine runs.
std::unique_ptr<GfxDevice> gGfxDevice;

// The screen manager's orientation code of a "defaultScreenOrientation"
// value; 0 for a value without one.
int ScreenOrientationFromSetting(int setting)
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

void ApplyOrientationSettings()
{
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
    screen.SetScreenOrientation(ScreenOrientationFromSetting(settings.GetDefaultScreenOrientation()));
}

// The graphics device for the surface. Only the headless (null) device is
// built into this player so far; a window needs the OpenGL ES devices.
bool ShellCreateGfxDevice(bool headless)
{
    if (!headless)
    {
        PrintConsole("This player has no graphics device for a window yet; run it with --headless.\n");
        return false;
    }
    gGfxDevice = std::make_unique<GfxDeviceNull>();
    SetGfxDevice(gGfxDevice.get());
    // The null device offers no colour-space choice.
    SetActiveColorSpace(kGammaColorSpace);
    return true;
}

// Start-up as the shell runs it; each failure prints the shell's line.
bool ShellInitEngine(const std::string& dataFolder, const std::string& applicationFolder, bool headless)
{
    if (!ShellStartScriptingRuntime(dataFolder))
        return false;
    if (!PlayerInitEngineNoGraphics(dataFolder, applicationFolder))
    {
        PrintConsole("   engine intialization failed\n");
        return false;
    }
    ApplyOrientationSettings();
    if (!ShellCreateGfxDevice(headless))
    {
        PrintConsole("   gfx device intialization failed\n");
        return false;
    }
    if (!PlayerInitEngineGraphics())
    {
        PrintConsole("   gfx intialization failed\n");
        return false;
    }
    return true;
}

void ShellLoadFirstLevel()
{
    PlayerLoadFirstLevel();
}

// One display tick: a frame unless paused. True when a script asked to quit.
bool ShellPlayerLoopStep()
{
    if (GetPlayerPause() != kPlayerRunning)
        return false;
    PlayerLoop();
    const InputManager* input = GetInputManagerIfExists();
    return input != nullptr && input->GetQuitRequested();
}

void ShellCleanup()
{
    PlayerCleanup();
    SetGfxDevice(nullptr);
    gGfxDevice.reset();
}

// The level request of the test option, made as a script's replacing load
// makes it. Null when the level is not in the build (the error is logged).
PreloadLevelOperation* RequestLevelLoad(int levelIndex)
{
    return LoadLevelAsync(std::string(), levelIndex, false, false);
}
} // namespace

int RunApplication(const PlayerOptions& options)
{
    if (!options.rootFolder.empty())
        SetPlatformRoot(options.rootFolder);

    const std::string dataFolder = options.dataFolder.empty() ? ORVEX_DEFAULT_DATA_DIR : options.dataFolder;
    if (!ShellInitEngine(dataFolder, GetBundlePath(), options.headless))
        return 1;
    ShellLoadFirstLevel();

    PreloadLevelOperation* requestedLoad = nullptr;
    for (int frame = 0; options.frames < 0 || frame < options.frames; ++frame)
    {
        if (options.loadLevel >= 0 && frame == options.loadLevelAtFrame)
            requestedLoad = RequestLevelLoad(options.loadLevel);
        const bool quit = ShellPlayerLoopStep();
        if (requestedLoad != nullptr && requestedLoad->IsDone())
        {
            PrintConsole("Loaded level %d (%s)\n", GetLoadedLevel(), GetLoadedLevelName().c_str());
            requestedLoad->Release();
            requestedLoad = nullptr;
        }
        if (quit)
            break;
    }
    if (requestedLoad != nullptr)
        requestedLoad->Release();

    ShellCleanup();
    return 0;
}
