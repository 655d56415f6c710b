#include "Classes/ShellSeams.h"
#include "Classes/SurfaceServices.h"
#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesContext.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "PlatformDependent/iPhonePlayer/Surface/SdlWindow.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/TouchInput.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/PlayerLoopSeams.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdlib>

TEST(SurfaceServicesTest, PlatformInputHooksAreInstalledAndShutdownEmptiesTableAndQueue)
{
    const PlayerLoopSeams savedLoop = GetPlayerLoopSeams();
    const EngineSeams savedEngine = GetEngineSeams();
    const ShellSeams savedShell = GetShellSeams();
    InstallSurfaceServices();
    ASSERT_NE(GetPlayerLoopSeams().shutdownPlatformInput, nullptr);
    ASSERT_NE(GetPlayerLoopSeams().pausePlatformInput, nullptr);
    ASSERT_NE(GetEngineSeams().resetPlatformInput, nullptr);
    EXPECT_EQ(GetShellSeams().isGLExtensionSupported, &IsGLExtensionSupportedByContext);

    GetSurfaceHost() = SurfaceHost();
    InitPlatformInput();
    PlatformTouch finger;
    ProcessTouches({&finger}, {&finger});
    QueueAccelerometerSample(0.0F, 0.0F, -1.0F, 1.0);
    // The empty hooks change nothing.
    GetEngineSeams().resetPlatformInput();
    GetPlayerLoopSeams().pausePlatformInput();
    EXPECT_EQ(CountTouchesInProgress(), 1u);
    EXPECT_EQ(GetAccelerometerQueue().size(), 1u);
    GetPlayerLoopSeams().shutdownPlatformInput();
    EXPECT_EQ(CountTouchesInProgress(), 0u);
    EXPECT_TRUE(GetAccelerometerQueue().empty());

    GetPlayerLoopSeams() = savedLoop;
    GetEngineSeams() = savedEngine;
    GetShellSeams() = savedShell;
    GetSurfaceHost() = SurfaceHost();
}

TEST(SdlWindowTest, OffscreenWindowShowsThePresentedFrame)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(ChooseSdlVideoDriver());
    SetMainScreen(MainScreen());
    GetSurfaceHost() = SurfaceHost();
    GetSurfaceHost().getTargetResolution = [] { return 1; };
    SetGlesContextFactory(&CreateSdlWindowContext);
    int width = 0;
    int height = 0;
    int api = 0;
    const bool made = CreateWindowAndContext(nullptr, &width, &height, &api);
    SetGlesContextFactory(nullptr);
    ASSERT_TRUE(made);
    ASSERT_TRUE(GetMainGlesContext()->HasWindow());
    int windowWidth = 0;
    int windowHeight = 0;
    GetSdlWindowSize(windowWidth, windowHeight);
    EXPECT_EQ(windowWidth, 320);
    EXPECT_EQ(windowHeight, 480);

    glBindFramebuffer(GL_FRAMEBUFFER, GetMainSurface().framebuffer);
    glClearColor(0.0F, 1.0F, 0.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    PresentSurface(GetMainSurface());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    unsigned char pixel[4] = {};
    glReadPixels(100, 100, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);

    // A landscape turn swaps the window's size at the next event pump.
    ApplyInterfaceOrientation(3);
    PumpSdlEvents();
    GetSdlWindowSize(windowWidth, windowHeight);
    EXPECT_EQ(windowWidth, 480);
    EXPECT_EQ(windowHeight, 320);
    DestroyWindowAndContext();
    unsetenv("SDL_VIDEODRIVER");
    GetSurfaceHost() = SurfaceHost();
}
