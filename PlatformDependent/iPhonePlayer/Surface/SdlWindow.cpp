#include "PlatformDependent/iPhonePlayer/Surface/SdlWindow.h"

#include "PlatformDependent/iPhonePlayer/Application.h"
#include "PlatformDependent/iPhonePlayer/PlatformTouch.h"
#include "PlatformDependent/iPhonePlayer/Surface/EglSurfacelessContext.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesContext.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesFramebufferApi.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesView.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/TouchInput.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>
#include <map>

namespace
{
class SdlWindowContext;
SdlWindowContext* gWindowContext = nullptr;

typedef void (*BlitFunction)(int, int, int, int, int, int, int, int, uint32_t, uint32_t);
constexpr uint32_t kColorBufferBit = 0x4000;
constexpr uint32_t kNearest = 0x2600;

class SdlWindowContext : public GlesContext
{
public:
    SdlWindowContext(int api, SDL_Window* window, SDL_GLContext context)
        : GlesContext(api, nullptr, context), m_Window(window), m_GLContext(context)
    {
        m_Blit = reinterpret_cast<BlitFunction>(SDL_GL_GetProcAddress("glBlitFramebuffer"));
        gWindowContext = this;
    }

    ~SdlWindowContext() override
    {
        gWindowContext = nullptr;
        SDL_GL_MakeCurrent(m_Window, nullptr);
        SDL_GL_DeleteContext(m_GLContext);
        SDL_DestroyWindow(m_Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool HasWindow() const override { return true; }
    bool MakeCurrent() override { return SDL_GL_MakeCurrent(m_Window, m_GLContext) == 0; }
    SDL_Window* GetWindow() const { return m_Window; }

protected:
    // A blit where the context has one (an ES 2 request gets ES 3 on Mesa).
    // An ES 1.1 context has none: the window then keeps its last frame.
    bool Present(uint32_t framebuffer, int width, int height) override
    {
        GlesFramebufferApi& api = GetGlesFramebufferApi();
        if (m_Blit != nullptr && GetAPI() == 2)
        {
            int windowWidth = 0;
            int windowHeight = 0;
            SDL_GL_GetDrawableSize(m_Window, &windowWidth, &windowHeight);
            int previous = 0;
            GLES_CHK(api.getIntegerv(GlesEnum::kFramebufferBinding, &previous));
            GLES_CHK(api.bindFramebuffer(GlesEnum::kReadFramebuffer, framebuffer));
            GLES_CHK(api.bindFramebuffer(GlesEnum::kDrawFramebuffer, 0));
            GLES_CHK(m_Blit(0, 0, width, height, 0, 0, windowWidth, windowHeight, kColorBufferBit, kNearest));
            SDL_GL_SwapWindow(m_Window);
            GLES_CHK(api.bindFramebuffer(GlesEnum::kFramebuffer, uint32_t(previous)));
            return true;
        }
        SDL_GL_SwapWindow(m_Window);
        return true;
    }

private:
    SDL_Window* m_Window;
    SDL_GLContext m_GLContext;
    BlitFunction m_Blit = nullptr;
};

// SDL's fingers by id, and the mouse's finger.
std::map<SDL_FingerID, PlatformTouch> gFingers;
PlatformTouch gMouseTouch;
bool gMouseDown = false;

void Deliver(PlatformTouch& touch)
{
    PlatformTouchSet changed{&touch};
    PlatformTouchSet all;
    for (auto& [id, finger] : gFingers)
        all.push_back(&finger);
    if (gMouseDown || &touch == &gMouseTouch)
        all.push_back(&gMouseTouch);
    ProcessTouches(changed, all);
}

void MoveTouch(PlatformTouch& touch, int phase, const Vector2f& location, double timestamp)
{
    touch.phase = phase;
    touch.previousLocation = phase == kTouchBegan ? location : touch.location;
    touch.location = location;
    touch.timestamp = timestamp;
}

void HandleEvent(const SDL_Event& event)
{
    const double now = SDL_GetTicks() / 1000.0;
    // The window is the view's size in points: its coordinates are points,
    // which the touch layer scales by the content scale.
    switch (event.type)
    {
    case SDL_QUIT:
        RequestApplicationTermination();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            PostLifecycleEvent(kLifecycleResignActive);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            PostLifecycleEvent(kLifecycleBecomeActive);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            PostLifecycleEvent(kLifecycleEnterBackground);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            PostLifecycleEvent(kLifecycleEnterForeground);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            RequestApplicationTermination();
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    {
        if (event.type == SDL_MOUSEMOTION && !gMouseDown)
            break;
        if (event.type != SDL_MOUSEMOTION && event.button.button != SDL_BUTTON_LEFT)
            break;
        if (event.type != SDL_MOUSEMOTION && event.button.which == SDL_TOUCH_MOUSEID)
            break;
        const Vector2f location = event.type == SDL_MOUSEMOTION
                                      ? Vector2f(float(event.motion.x), float(event.motion.y))
                                      : Vector2f(float(event.button.x), float(event.button.y));
        int phase = kTouchMoved;
        if (event.type == SDL_MOUSEBUTTONDOWN)
        {
            phase = kTouchBegan;
            gMouseDown = true;
            gMouseTouch.tapCount = event.button.clicks;
        }
        else if (event.type == SDL_MOUSEBUTTONUP)
        {
            phase = kTouchEnded;
            gMouseDown = false;
        }
        MoveTouch(gMouseTouch, phase, location, now);
        Deliver(gMouseTouch);
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
    {
        int windowWidth = 0;
        int windowHeight = 0;
        if (gWindowContext != nullptr)
            SDL_GetWindowSize(gWindowContext->GetWindow(), &windowWidth, &windowHeight);
        const Vector2f location(event.tfinger.x * float(windowWidth), event.tfinger.y * float(windowHeight));
        PlatformTouch& touch = gFingers[event.tfinger.fingerId];
        const int phase = event.type == SDL_FINGERDOWN ? kTouchBegan
                          : event.type == SDL_FINGERUP ? kTouchEnded
                                                       : kTouchMoved;
        if (phase == kTouchBegan)
            touch.tapCount = 1;
        MoveTouch(touch, phase, location, now);
        Deliver(touch);
        if (phase == kTouchEnded)
            gFingers.erase(event.tfinger.fingerId);
        break;
    }
    default:
        break;
    }
}
} // namespace

bool ChooseSdlVideoDriver()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && *driver != '\0')
        return true;
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0')
    {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        return true;
    }
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && *wayland != '\0')
    {
        setenv("SDL_VIDEODRIVER", "wayland", 1);
        return true;
    }
    return false;
}

GlesContext* CreateSdlWindowContext(int api)
{
    if (api == 2 && IsGles2RefusedForTests())
        return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, api == 2 ? 2 : 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, api == 2 ? 0 : 1);
    int width = 320;
    int height = 480;
    if (const GlesView* view = GetMainView())
    {
        width = int(std::lround(view->GetBounds().width));
        height = int(std::lround(view->GetBounds().height));
    }
    SDL_Window* window = SDL_CreateWindow("Orvex", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window == nullptr)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr)
    {
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return new SdlWindowContext(api, window, context);
}

void PumpSdlEvents()
{
    if (gWindowContext == nullptr)
        return;
    // The window takes the view's bounds: a landscape turn swaps them.
    if (const GlesView* view = GetMainView())
    {
        const int width = int(std::lround(view->GetBounds().width));
        const int height = int(std::lround(view->GetBounds().height));
        int current = 0;
        int currentHeight = 0;
        SDL_GetWindowSize(gWindowContext->GetWindow(), &current, &currentHeight);
        if (current != width || currentHeight != height)
            SDL_SetWindowSize(gWindowContext->GetWindow(), width, height);
    }
    const SurfaceHost& host = GetSurfaceHost();
    const bool keepAwake = host.isIdleTimerDisabled != nullptr && host.isIdleTimerDisabled();
    if (keepAwake == bool(SDL_IsScreenSaverEnabled()))
    {
        if (keepAwake)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
        HandleEvent(event);
}

void GetSdlWindowSize(int& width, int& height)
{
    width = 0;
    height = 0;
    if (gWindowContext != nullptr)
        SDL_GetWindowSize(gWindowContext->GetWindow(), &width, &height);
}
