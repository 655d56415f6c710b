#pragma once

// The player application on the default data, started in-process as the
// shell starts it (its surface services, the managed runtime for the data
// folder), headless for a number of frames. Tests set their seams and frame
// hook first.

#include "Classes/AppController.h"
#include "Classes/PlayerOptions.h"
#include "Classes/ShellSeams.h"
#include "Classes/SurfaceServices.h"
#include "External/glimmer/Library/GlimmerLibrary.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What the run printed on standard output.
inline std::string RunDefaultDataHeadless(int frames)
{
    // As the player's entry does: the shader library's seams are in place
    // before the device is made, so the device's built-in texture
    // environments exist when the built-in textures are bound to them.
    Glimmer::RegisterGlimmer();
    InstallSurfaceServices();
    GetShellSeams().startScriptingRuntime = [](const std::vector<std::string>&, const std::string&)
    { return StartScriptingRuntimeForData(DefaultDataFolder()); };
    PlayerOptions options;
    options.dataFolder = DefaultDataFolder();
    options.rootFolder = MakeTemporaryFolder();
    options.headless = true;
    options.frames = frames;
    testing::internal::CaptureStdout();
    RunApplication(options);
    return testing::internal::GetCapturedStdout();
}
