#include "Classes/ShellSeams.h"
#include "Classes/SurfaceServices.h"
#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/EglSurfacelessContext.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesCheck.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesContext.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "PlatformDependent/iPhonePlayer/Surface/SdlWindow.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/TouchInput.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/PlayerLoopSeams.h"

#include "PlatformDependent/iPhonePlayer/Application.h"

#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

class SdlWindowTest : public ::testing::TestWithParam<int>
{
protected:
    // A window on SDL's offscreen driver with a context of the parameter's
    // API, at scale 1: 320 x 480.
    void OpenWindow()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SetGles2RefusedForTests(GetParam() == 1);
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
        SetGles2RefusedForTests(false);
        ASSERT_TRUE(made);
        EXPECT_EQ(api, GetParam());
    }

    void TearDown() override
    {
        DestroyWindowAndContext();
        unsetenv("SDL_VIDEODRIVER");
        GetSurfaceHost() = SurfaceHost();
    }
};

TEST_P(SdlWindowTest, OffscreenWindowShowsThePresentedFrame)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    ASSERT_TRUE(GetMainGlesContext()->HasWindow());
    int windowWidth = 0;
    int windowHeight = 0;
    GetSdlWindowSize(windowWidth, windowHeight);
    EXPECT_EQ(windowWidth, 320);
    EXPECT_EQ(windowHeight, 480);

    GetGlesApi().BindFramebuffer(GlesEnum::kFramebuffer, GetMainSurface().framebuffer);
    glClearColor(0.0F, 1.0F, 0.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    // A vertex buffer left bound by the frame's last draw: a present that
    // draws its own quad still reads the corners from client memory, and the
    // binding stays.
    uint32_t buffer = 0;
    GetGlesApi().GenBuffers(1, &buffer);
    GetGlesApi().BindBuffer(GL_ARRAY_BUFFER, buffer);
    const float zeros[8] = {};
    GetGlesApi().BufferData(GL_ARRAY_BUFFER, sizeof zeros, zeros, GL_STATIC_DRAW);
    testing::internal::CaptureStdout();
    PresentSurface(GetMainSurface());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    int bound = 0;
    GetGlesApi().GetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, int(buffer));
    GetGlesApi().BindBuffer(GL_ARRAY_BUFFER, 0);
    GetGlesApi().DeleteBuffers(1, &buffer);
    GetGlesApi().BindFramebuffer(GlesEnum::kFramebuffer, 0);
    unsigned char pixel[4] = {};
    glReadPixels(100, 100, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[2], 0);

    // The left button is one finger, SDL's click count its tap count.
    GetSurfaceHost().getScreenHeight = [] { return 480; };
    InitPlatformInput();
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 10;
    press.button.y = 20;
    press.button.clicks = 2;
    ASSERT_EQ(SDL_PushEvent(&press), 1);
    PumpSdlEvents();
    BeginTouchFrame();
    Touch touch;
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(touch.phase, kTouchBegan);
    EXPECT_EQ(touch.tapCount, 2);
    EXPECT_EQ(touch.position.x, 10.0F);
    EXPECT_EQ(touch.position.y, 460.0F);
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    ASSERT_EQ(SDL_PushEvent(&release), 1);
    PumpSdlEvents();
    BeginTouchFrame();
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(touch.phase, kTouchEnded);

    // Closing the window ends the application.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    PumpSdlEvents();
    EXPECT_TRUE(IsApplicationTerminating());

    // A landscape turn swaps the window's size at the next event pump.
    ApplyInterfaceOrientation(3);
    PumpSdlEvents();
    GetSdlWindowSize(windowWidth, windowHeight);
    EXPECT_EQ(windowWidth, 480);
    EXPECT_EQ(windowHeight, 320);
}

// A size the window manager gives the window (here half its height, which
// the offscreen driver's fixed drawable holds) stays: the surface is shown
// fitted into it and centred, black around it, and presses map back to the
// surface through the same rectangle. 320 x 480 in 320 x 240: 160 x 240 at
// (80, 0).
TEST_P(SdlWindowTest, AWindowGivenAnotherSizeShowsTheSurfaceFittedAndCentred)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    GetSurfaceHost().getScreenHeight = [] { return 480; };
    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 320, 240);
    PumpSdlEvents();
    int windowWidth = 0;
    int windowHeight = 0;
    GetSdlWindowSize(windowWidth, windowHeight);
    EXPECT_EQ(windowWidth, 320);
    EXPECT_EQ(windowHeight, 240);

    // Red stands for what a swap leaves in the window: the border is cleared.
    GetGlesApi().BindFramebuffer(GlesEnum::kFramebuffer, 0);
    glClearColor(1.0F, 0.0F, 0.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    GetGlesApi().BindFramebuffer(GlesEnum::kFramebuffer, GetMainSurface().framebuffer);
    glClearColor(0.0F, 1.0F, 0.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    PresentSurface(GetMainSurface());
    GetGlesApi().BindFramebuffer(GlesEnum::kFramebuffer, 0);
    // Window rows 0-239 are the drawable's bottom 240 rows as GL counts them.
    struct Pixel
    {
        int x;
        int y;
        bool green;
    };
    const Pixel pixels[] = {{40, 120, false}, {81, 1, true}, {160, 120, true}, {238, 238, true}, {280, 120, false}};
    for (const Pixel& p : pixels)
    {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        unsigned char pixel[4] = {};
        glReadPixels(p.x, p.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], 0);
        EXPECT_EQ(pixel[1], p.green ? 255 : 0);
        EXPECT_EQ(pixel[2], 0);
    }
    float clearColor[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    EXPECT_EQ(clearColor[1], 1.0F) << "the frame's clear colour stays";

    // A press at window (x, y) is the touch at surface pixel
    // ((x - 80) * 2, y * 2), which the touch layer counts from the bottom; a
    // press on the border is no touch.
    InitPlatformInput();
    struct Press
    {
        int x;
        int y;
        bool touches;
        Vector2f position;
    };
    const Press presses[] = {
        {80, 0, true, {0.0F, 480.0F}}, {160, 120, true, {160.0F, 240.0F}}, {40, 120, false, {}}, {250, 10, false, {}}};
    for (const Press& p : presses)
    {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        SDL_Event press{};
        press.type = SDL_MOUSEBUTTONDOWN;
        press.button.button = SDL_BUTTON_LEFT;
        press.button.x = p.x;
        press.button.y = p.y;
        press.button.clicks = 1;
        ASSERT_EQ(SDL_PushEvent(&press), 1);
        PumpSdlEvents();
        BeginTouchFrame();
        Touch touch;
        ASSERT_EQ(GetTouch(0, touch), p.touches);
        if (p.touches)
        {
            EXPECT_EQ(touch.phase, kTouchBegan);
            EXPECT_EQ(touch.position.x, p.position.x);
            EXPECT_EQ(touch.position.y, p.position.y);
        }
        SDL_Event release = press;
        release.type = SDL_MOUSEBUTTONUP;
        ASSERT_EQ(SDL_PushEvent(&release), 1);
        PumpSdlEvents();
        BeginTouchFrame();
        BeginTouchFrame();
    }
    // Fingers alike: one put down on the border is no touch, and neither is
    // its lifting; one put down on the surface is.
    struct Finger
    {
        Uint32 type;
        SDL_FingerID id;
        float x;
        float y;
        bool touches;
    };
    const Finger fingers[] = {{SDL_FINGERDOWN, 1, 0.125F, 0.5F, false},
                              {SDL_FINGERUP, 1, 0.125F, 0.5F, false},
                              {SDL_FINGERDOWN, 2, 0.5F, 0.5F, true}};
    for (const Finger& f : fingers)
    {
        SCOPED_TRACE(std::to_string(f.type) + " " + std::to_string(f.id));
        SDL_Event event{};
        event.type = f.type;
        event.tfinger.fingerId = f.id;
        event.tfinger.x = f.x;
        event.tfinger.y = f.y;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        PumpSdlEvents();
        BeginTouchFrame();
        Touch touch;
        ASSERT_EQ(GetTouch(0, touch), f.touches);
        if (f.touches)
        {
            EXPECT_EQ(touch.position.x, 160.0F);
            EXPECT_EQ(touch.position.y, 240.0F);
        }
    }
    ShutdownPlatformInput();
}

INSTANTIATE_TEST_SUITE_P(BothApis, SdlWindowTest, ::testing::Values(2, 1),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return info.param == 2 ? std::string("Gles2") : std::string("Gles11"); });

namespace
{
float gTestContentScale = 1.0F;
}

// At the screen's scale 2 the window is the view's bounds in pixels, and a
// press at window pixel (x, y) is the touch at point (x / 2, y / 2), which the
// touch layer reports at surface pixel (x, height - y).
TEST(SdlWindowScaleTest, WindowIsTwiceThePointsAndMousePixelsBecomePoints)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(ChooseSdlVideoDriver());
    SetMainScreen(MainScreen());
    ASSERT_EQ(GetMainScreen().scale, 2.0F);
    GetSurfaceHost() = SurfaceHost();
    gTestContentScale = 1.0F;
    GetSurfaceHost().getTargetResolution = [] { return 0; };
    GetSurfaceHost().setContentScale = [](float scale) { gTestContentScale = scale; };
    GetSurfaceHost().getContentScale = [] { return gTestContentScale; };
    GetSurfaceHost().getScreenHeight = [] { return 960; };
    SetGlesContextFactory(&CreateSdlWindowContext);
    int width = 0;
    int height = 0;
    int api = 0;
    const bool made = CreateWindowAndContext(nullptr, &width, &height, &api);
    SetGlesContextFactory(nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 960);
    EXPECT_EQ(gTestContentScale, 2.0F);
    // The window opened at 320 x 480 grows about its centre, its corner kept
    // on the desktop.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    SDL_SetWindowPosition(window, 200, 100);
    PumpSdlEvents();
    int windowWidth = 0;
    int windowHeight = 0;
    GetSdlWindowSize(windowWidth, windowHeight);
    EXPECT_EQ(windowWidth, 640);
    EXPECT_EQ(windowHeight, 960);
    int x = -1;
    int y = -1;
    SDL_GetWindowPosition(window, &x, &y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 0);

    InitPlatformInput();
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 30;
    press.button.y = 50;
    press.button.clicks = 1;
    ASSERT_EQ(SDL_PushEvent(&press), 1);
    PumpSdlEvents();
    BeginTouchFrame();
    Touch touch;
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(touch.phase, kTouchBegan);
    EXPECT_EQ(touch.position.x, 30.0F);
    EXPECT_EQ(touch.position.y, 910.0F);
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    ASSERT_EQ(SDL_PushEvent(&release), 1);
    PumpSdlEvents();
    BeginTouchFrame();
    ShutdownPlatformInput();

    // A landscape turn: 960 x 640 pixels.
    ApplyInterfaceOrientation(3);
    PumpSdlEvents();
    GetSdlWindowSize(windowWidth, windowHeight);
    EXPECT_EQ(windowWidth, 960);
    EXPECT_EQ(windowHeight, 640);
    SDL_GetWindowPosition(window, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 160);
    DestroyWindowAndContext();
    unsetenv("SDL_VIDEODRIVER");
    GetSurfaceHost() = SurfaceHost();
}

// The player's choice: the variable wins with a window, and a headless run
// keeps scale 1 whatever it asks.
TEST(SdlWindowScaleTest, PlayerScaleFollowsTheVariableAndIsOneHeadless)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    struct Case
    {
        const char* requested;
        bool headless;
        float scale;
    };
    const Case cases[] = {{"1", false, 1.0F}, {"2", false, 2.0F}, {"2", true, 1.0F}, {"1", true, 1.0F}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.requested) + (c.headless ? " headless" : " windowed"));
        MainScreen screen;
        screen.scale = c.scale == 1.0F ? 2.0F : 1.0F;
        SetMainScreen(screen);
        setenv(kScreenScaleVariable, c.requested, 1);
        ChooseDesktopScreenScale(c.headless);
        EXPECT_EQ(GetMainScreen().scale, c.scale);
    }
    unsetenv(kScreenScaleVariable);
    unsetenv("SDL_VIDEODRIVER");
    SetMainScreen(MainScreen());
}
