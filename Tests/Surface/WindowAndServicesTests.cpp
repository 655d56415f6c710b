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
#include <initializer_list>
#include <string>
#include <utility>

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

namespace
{
// One event of a gesture and what the touch table's first touch is at the
// frame after it. Mouse positions are window pixels, finger positions SDL's
// 0 to 1 across the window.
struct GestureStep
{
    Uint32 type;
    float x;
    float y;
    bool touches;
    int phase = kTouchCanceled;
    Vector2f position = Vector2f();
};

SDL_Event MakeEvent(const GestureStep& step)
{
    SDL_Event event{};
    event.type = step.type;
    if (step.type == SDL_MOUSEMOTION)
    {
        event.motion.x = int(step.x);
        event.motion.y = int(step.y);
    }
    else if (step.type == SDL_MOUSEBUTTONDOWN || step.type == SDL_MOUSEBUTTONUP)
    {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = int(step.x);
        event.button.y = int(step.y);
        event.button.clicks = 1;
    }
    else
    {
        event.tfinger.fingerId = 1;
        event.tfinger.x = step.x;
        event.tfinger.y = step.y;
    }
    return event;
}

// Each step through the window's event pump and a touch frame; a frame more
// after the last lets an ended touch go.
void RunGesture(std::initializer_list<GestureStep> steps)
{
    int index = 0;
    for (const GestureStep& step : steps)
    {
        SCOPED_TRACE("step " + std::to_string(index++));
        SDL_Event event = MakeEvent(step);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        PumpSdlEvents();
        BeginTouchFrame();
        Touch touch;
        ASSERT_EQ(GetTouch(0, touch), step.touches);
        if (step.touches)
        {
            EXPECT_EQ(touch.phase, step.phase);
            EXPECT_NEAR(touch.position.x, step.position.x, 1e-3);
            EXPECT_NEAR(touch.position.y, step.position.y, 1e-3);
        }
    }
    BeginTouchFrame();
}

// Presents a green surface over a window cleared red (what a swap may leave
// there) and checks which drawable pixels (GL's, rows from the bottom) show
// the surface and which the cleared black border.
void ExpectSurfaceShownAt(std::initializer_list<std::pair<int, int>> surface,
                          std::initializer_list<std::pair<int, int>> border)
{
    GetGlesApi().BindFramebuffer(GlesEnum::kFramebuffer, 0);
    glClearColor(1.0F, 0.0F, 0.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    GetGlesApi().BindFramebuffer(GlesEnum::kFramebuffer, GetMainSurface().framebuffer);
    glClearColor(0.0F, 1.0F, 0.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    PresentSurface(GetMainSurface());
    GetGlesApi().BindFramebuffer(GlesEnum::kFramebuffer, 0);
    for (const auto& pixels : {std::make_pair(surface, true), std::make_pair(border, false)})
    {
        for (const auto& [x, y] : pixels.first)
        {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            unsigned char pixel[4] = {};
            glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            EXPECT_EQ(pixel[0], 0);
            EXPECT_EQ(pixel[1], pixels.second ? 255 : 0);
            EXPECT_EQ(pixel[2], 0);
        }
    }
}
} // namespace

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

    // Window rows 0-239 are the drawable's bottom 240 rows as GL counts them.
    ExpectSurfaceShownAt({{81, 1}, {160, 120}, {238, 238}}, {{40, 120}, {280, 120}});
    float clearColor[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    EXPECT_EQ(clearColor[1], 1.0F) << "the frame's clear colour stays";

    // A press at window (x, y) is the touch at surface pixel
    // ((x - 80) * 2, y * 2), which the touch layer counts from the bottom. A
    // press on the border is no touch, and neither are its moves and its
    // release, wherever they are; a touch that began on the surface stays at
    // its edge while dragged over the border, and ends there.
    InitPlatformInput();
    {
        SCOPED_TRACE("pressed at the top left corner");
        RunGesture({{SDL_MOUSEBUTTONDOWN, 80, 0, true, kTouchBegan, {0.0F, 480.0F}},
                    {SDL_MOUSEBUTTONUP, 80, 0, true, kTouchEnded, {0.0F, 480.0F}}});
    }
    {
        SCOPED_TRACE("pressed in the middle");
        RunGesture({{SDL_MOUSEBUTTONDOWN, 160, 120, true, kTouchBegan, {160.0F, 240.0F}},
                    {SDL_MOUSEBUTTONUP, 160, 120, true, kTouchEnded, {160.0F, 240.0F}}});
    }
    {
        SCOPED_TRACE("pressed and let go on the left border");
        RunGesture({{SDL_MOUSEBUTTONDOWN, 40, 120, false}, {SDL_MOUSEBUTTONUP, 40, 120, false}});
    }
    {
        SCOPED_TRACE("pressed and let go on the right border");
        RunGesture({{SDL_MOUSEBUTTONDOWN, 250, 10, false}, {SDL_MOUSEBUTTONUP, 250, 10, false}});
    }
    {
        SCOPED_TRACE("pressed on the border, dragged onto the surface and let go there");
        RunGesture({{SDL_MOUSEBUTTONDOWN, 40, 120, false},
                    {SDL_MOUSEMOTION, 160, 120, false},
                    {SDL_MOUSEBUTTONUP, 160, 120, false}});
    }
    {
        SCOPED_TRACE("pressed on the surface, dragged off to the left and let go on the border");
        RunGesture({{SDL_MOUSEBUTTONDOWN, 160, 120, true, kTouchBegan, {160.0F, 240.0F}},
                    {SDL_MOUSEMOTION, 40, 120, true, kTouchMoved, {0.0F, 240.0F}},
                    {SDL_MOUSEBUTTONUP, 20, 200, true, kTouchEnded, {0.0F, 80.0F}}});
    }
    {
        SCOPED_TRACE("pressed on the surface and let go past its bottom right corner");
        RunGesture({{SDL_MOUSEBUTTONDOWN, 200, 60, true, kTouchBegan, {240.0F, 360.0F}},
                    {SDL_MOUSEBUTTONUP, 300, 239, true, kTouchEnded, {318.0F, 2.0F}}});
    }
    // Fingers alike: one put down on the border is no touch, and neither is
    // its lifting; one put down on the surface is, held at its edge when it
    // slides onto the border. SDL's 0.5 is window pixel 159.5 of 0 to 319.
    {
        SCOPED_TRACE("a finger on the border");
        RunGesture({{SDL_FINGERDOWN, 0.125F, 0.5F, false}, {SDL_FINGERUP, 0.125F, 0.5F, false}});
    }
    {
        SCOPED_TRACE("a finger on the surface slid off it");
        RunGesture({{SDL_FINGERDOWN, 0.5F, 0.5F, true, kTouchBegan, {159.0F, 241.0F}},
                    {SDL_FINGERMOTION, 1.0F, 0.5F, true, kTouchMoved, {318.0F, 241.0F}},
                    {SDL_FINGERUP, 1.0F, 0.5F, true, kTouchEnded, {318.0F, 241.0F}}});
    }
    ShutdownPlatformInput();
}

// A window taller than the surface's aspect shows it between bars above and
// below, and presses map back through them: 320 x 480 in 240 x 480 is
// 240 x 360 at (0, 60), a window pixel 4/3 of a surface pixel.
TEST_P(SdlWindowTest, AWindowTallerThanTheSurfaceShowsItBetweenBarsAboveAndBelow)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    GetSurfaceHost().getScreenHeight = [] { return 480; };
    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 240, 480);
    PumpSdlEvents();
    // GL rows 60-419 are the window's rows 419-60.
    ExpectSurfaceShownAt({{1, 61}, {120, 240}, {238, 418}}, {{120, 30}, {120, 58}, {120, 421}, {120, 470}});

    InitPlatformInput();
    {
        SCOPED_TRACE("pressed at the surface's top left");
        RunGesture({{SDL_MOUSEBUTTONDOWN, 0, 60, true, kTouchBegan, {0.0F, 480.0F}},
                    {SDL_MOUSEBUTTONUP, 0, 60, true, kTouchEnded, {0.0F, 480.0F}}});
    }
    {
        SCOPED_TRACE("pressed in the middle");
        RunGesture({{SDL_MOUSEBUTTONDOWN, 120, 240, true, kTouchBegan, {160.0F, 240.0F}},
                    {SDL_MOUSEBUTTONUP, 120, 240, true, kTouchEnded, {160.0F, 240.0F}}});
    }
    {
        SCOPED_TRACE("pressed at the surface's bottom right");
        RunGesture({{SDL_MOUSEBUTTONDOWN, 237, 417, true, kTouchBegan, {316.0F, 4.0F}},
                    {SDL_MOUSEBUTTONUP, 237, 417, true, kTouchEnded, {316.0F, 4.0F}}});
    }
    {
        SCOPED_TRACE("pressed on the bar above");
        RunGesture({{SDL_MOUSEBUTTONDOWN, 120, 59, false}, {SDL_MOUSEBUTTONUP, 120, 59, false}});
    }
    {
        SCOPED_TRACE("pressed on the bar below");
        RunGesture({{SDL_MOUSEBUTTONDOWN, 120, 420, false}, {SDL_MOUSEBUTTONUP, 120, 420, false}});
    }
    {
        SCOPED_TRACE("dragged from the surface onto the bar above");
        RunGesture({{SDL_MOUSEBUTTONDOWN, 120, 240, true, kTouchBegan, {160.0F, 240.0F}},
                    {SDL_MOUSEBUTTONUP, 120, 10, true, kTouchEnded, {160.0F, 480.0F}}});
    }
    ShutdownPlatformInput();
}

// A window the surface fills: a finger on its last column or row (SDL's 1)
// and the mouse on its last pixel are on the surface, on its last pixel.
TEST_P(SdlWindowTest, TheWindowsLastColumnAndRowAreOnTheSurface)
{
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
    GetSurfaceHost().getScreenHeight = [] { return 480; };
    InitPlatformInput();
    {
        SCOPED_TRACE("a finger at the bottom right corner");
        RunGesture({{SDL_FINGERDOWN, 1.0F, 1.0F, true, kTouchBegan, {319.0F, 1.0F}},
                    {SDL_FINGERUP, 1.0F, 1.0F, true, kTouchEnded, {319.0F, 1.0F}}});
    }
    {
        SCOPED_TRACE("a finger on the last column, at the top");
        RunGesture({{SDL_FINGERDOWN, 1.0F, 0.0F, true, kTouchBegan, {319.0F, 480.0F}},
                    {SDL_FINGERUP, 1.0F, 0.0F, true, kTouchEnded, {319.0F, 480.0F}}});
    }
    {
        SCOPED_TRACE("a finger on the last row, at the left");
        RunGesture({{SDL_FINGERDOWN, 0.0F, 1.0F, true, kTouchBegan, {0.0F, 1.0F}},
                    {SDL_FINGERUP, 0.0F, 1.0F, true, kTouchEnded, {0.0F, 1.0F}}});
    }
    {
        SCOPED_TRACE("the mouse at the bottom right corner");
        RunGesture({{SDL_MOUSEBUTTONDOWN, 319, 479, true, kTouchBegan, {319.0F, 1.0F}},
                    {SDL_MOUSEBUTTONUP, 319, 479, true, kTouchEnded, {319.0F, 1.0F}}});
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
