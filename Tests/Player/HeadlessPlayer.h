#pragma once

// The player application on a data folder, started in-process as the
// shell starts it (its surface services, the managed runtime for the data
// folder), headless for a number of frames. Tests set their seams and frame
// hook first.

#include "Classes/AppController.h"
#include "Classes/PlayerOptions.h"
#include "Classes/RegisterAotModules.h"
#include "Classes/ShellSeams.h"
#include "Classes/SurfaceServices.h"
#include "External/glimmer/Library/GlimmerLibrary.h"
#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Portrait bounds of 120 × 160 at scale 1, as a phone reports them: a data
// folder in landscape orientation makes the surface 160 × 120.
inline void InjectSmallPortraitScreen()
{
    MainScreen screen;
    screen.width = 120.0F;
    screen.height = 160.0F;
    screen.scale = 1.0F;
    SetMainScreen(screen);
}

// What a headless run of the player on the data folder printed on standard
// output. The root folder is a new temporary one unless given.
inline std::string RunDataHeadless(const std::string& dataFolder, int frames,
                                   const std::string& rootFolder = std::string())
{
    // As the player's entry does: the process options (script methods
    // called directly), and the shader library's seams in place before the
    // device is made, so the device's built-in texture environments exist
    // when the built-in textures are bound to them.
    RegisterAotModules();
    SetScriptingDirectCallsEnabled(GetDirectAotCallFlag() != 0);
    Glimmer::RegisterGlimmer();
    InstallSurfaceServices();
    static std::string managedFor;
    managedFor = dataFolder;
    GetShellSeams().startScriptingRuntime = [](const std::vector<std::string>&, const std::string&)
    { return StartScriptingRuntimeForData(managedFor); };
    PlayerOptions options;
    options.dataFolder = dataFolder;
    options.rootFolder = rootFolder.empty() ? MakeTemporaryFolder() : rootFolder;
    options.headless = true;
    options.frames = frames;
    testing::internal::CaptureStdout();
    RunApplication(options);
    return testing::internal::GetCapturedStdout();
}

// The same on the default data.
inline std::string RunDefaultDataHeadless(int frames)
{
    return RunDataHeadless(DefaultDataFolder(), frames);
}
