#include "PlatformDependent/iPhonePlayer/Surface/SdlWindow.h"

#include "PlatformDependent/iPhonePlayer/Application.h"
#include "PlatformDependent/iPhonePlayer/PlatformTouch.h"
#include "PlatformDependent/iPhonePlayer/Surface/EglSurfacelessContext.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesContext.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesCheck.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesView.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfacePlacement.h"
#include "PlatformDependent/iPhonePlayer/Surface/TouchInput.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/Allocator/LeakCheck.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#if ORVEX_LEAK_CHECK
#include <dlfcn.h>
#include <link.h>
#endif

namespace
{
class SdlWindowContext;
SdlWindowContext* gWindowContext = nullptr;
// The view's size in pixels the window was last given; the window manager
// may give it another since (fullscreen, maximised).
int gViewWidth = 0;
int gViewHeight = 0;
// SDL's reason for the last window or context that could not be made.
std::string gWindowFailure;

typedef void (*BlitFunction)(int, int, int, int, int, int, int, int, uint32_t, uint32_t);
constexpr uint32_t kColorBufferBit = 0x4000;
constexpr uint32_t kNearest = 0x2600;
constexpr uint32_t kLinear = 0x2601;
constexpr uint32_t kScissorTest = 0x0C11;
constexpr uint32_t kColorClearValue = 0x0C22;
constexpr uint32_t kColorWriteMask = 0x0C23;

// The OpenGL ES 1.1 entry points of the read-back present.
struct FixedFunction
{
    void (*readPixels)(int, int, int, int, uint32_t, uint32_t, void*) = nullptr;
    void (*genTextures)(int, uint32_t*) = nullptr;
    void (*bindTexture)(uint32_t, uint32_t) = nullptr;
    void (*texParameteri)(uint32_t, uint32_t, int) = nullptr;
    void (*texImage2D)(uint32_t, int, int, int, int, int, uint32_t, uint32_t, const void*) = nullptr;
    void (*matrixMode)(uint32_t) = nullptr;
    void (*pushMatrix)() = nullptr;
    void (*popMatrix)() = nullptr;
    void (*loadIdentity)() = nullptr;
    void (*enable)(uint32_t) = nullptr;
    void (*disable)(uint32_t) = nullptr;
    void (*enableClientState)(uint32_t) = nullptr;
    void (*disableClientState)(uint32_t) = nullptr;
    void (*vertexPointer)(int, uint32_t, int, const void*) = nullptr;
    void (*texCoordPointer)(int, uint32_t, int, const void*) = nullptr;
    void (*drawArrays)(uint32_t, int, int) = nullptr;

    // True when every entry is there (loaded at the first call).
    bool Load()
    {
        if (drawArrays != nullptr)
            return true;
        return Get(readPixels, "glReadPixels") && Get(genTextures, "glGenTextures") &&
               Get(bindTexture, "glBindTexture") && Get(texParameteri, "glTexParameteri") &&
               Get(texImage2D, "glTexImage2D") && Get(matrixMode, "glMatrixMode") && Get(pushMatrix, "glPushMatrix") &&
               Get(popMatrix, "glPopMatrix") && Get(loadIdentity, "glLoadIdentity") && Get(enable, "glEnable") &&
               Get(disable, "glDisable") && Get(enableClientState, "glEnableClientState") &&
               Get(disableClientState, "glDisableClientState") && Get(vertexPointer, "glVertexPointer") &&
               Get(texCoordPointer, "glTexCoordPointer") && Get(drawArrays, "glDrawArrays");
    }

private:
    template <class Function> static bool Get(Function& out, const char* name)
    {
        out = reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
        return out != nullptr;
    }
};

constexpr uint32_t kRGBA = 0x1908;
constexpr uint32_t kUnsignedByte = 0x1401;
constexpr uint32_t kTexture2D = 0x0DE1;
constexpr uint32_t kTextureBinding2D = 0x8069;
constexpr uint32_t kTextureMinFilter = 0x2801;
constexpr uint32_t kTextureMagFilter = 0x2800;
constexpr uint32_t kTextureWrapS = 0x2802;
constexpr uint32_t kTextureWrapT = 0x2803;
constexpr int kClampToEdge = 0x812F;
constexpr uint32_t kProjection = 0x1701;
constexpr uint32_t kModelView = 0x1700;
constexpr uint32_t kVertexArray = 0x8074;
constexpr uint32_t kTextureCoordArray = 0x8078;
constexpr uint32_t kFloat = 0x1406;
constexpr uint32_t kTriangleStrip = 0x0005;
constexpr uint32_t kArrayBuffer = 0x8892;
constexpr uint32_t kArrayBufferBinding = 0x8894;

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
    // A blit where the context has one (an ES 2 request gets ES 3 on Mesa);
    // in an ES 1.1 context a read-back drawn as a textured quad. Either
    // shows the surface where SurfacePlacement puts it in the drawable.
    bool Present(uint32_t framebuffer, int width, int height) override
    {
        const GlesApi& api = GetGlesApi();
        int windowWidth = 0;
        int windowHeight = 0;
        SDL_GL_GetDrawableSize(m_Window, &windowWidth, &windowHeight);
        const SurfacePlacement placement = SurfacePlacement::Fit(width, height, windowWidth, windowHeight);
        // GL counts rows from the bottom.
        const int bottom = windowHeight - placement.y - placement.height;
        int previous = 0;
        GLES_CHK(api.GetIntegerv(GlesEnum::kFramebufferBinding, &previous));
        if (m_Blit != nullptr && GetAPI() == 2)
        {
            GLES_CHK(api.BindFramebuffer(GlesEnum::kReadFramebuffer, framebuffer));
            GLES_CHK(api.BindFramebuffer(GlesEnum::kDrawFramebuffer, 0));
            if (!placement.CoversDrawable())
                ClearWindowBlack();
            GLES_CHK(m_Blit(0, 0, width, height, placement.x, bottom, placement.x + placement.width,
                            bottom + placement.height, kColorBufferBit, placement.IsOneToOne() ? kNearest : kLinear));
        }
        else if (m_FixedFunction.Load())
        {
            GLES_CHK(api.BindFramebuffer(GlesEnum::kFramebuffer, framebuffer));
            m_Pixels.resize(size_t(width) * size_t(height) * 4);
            GLES_CHK(m_FixedFunction.readPixels(0, 0, width, height, kRGBA, kUnsignedByte, m_Pixels.data()));
            GLES_CHK(api.BindFramebuffer(GlesEnum::kFramebuffer, 0));
            if (!placement.CoversDrawable())
                ClearWindowBlack();
            DrawReadBack(width, height, placement, bottom);
        }
        SDL_GL_SwapWindow(m_Window);
        GLES_CHK(api.BindFramebuffer(GlesEnum::kFramebuffer, uint32_t(previous)));
        return true;
    }

private:
    SDL_Window* m_Window;
    // Clears the bound draw framebuffer (the window's) to black around where
    // the surface goes: after a swap its contents are undefined. The clear
    // colour, colour mask and scissor test stay as the frame left them.
    void ClearWindowBlack()
    {
        const GlesApi& api = GetGlesApi();
        float clearColor[4] = {};
        int colorMask[4] = {};
        int scissor = 0;
        GLES_CHK(api.GetFloatv(kColorClearValue, clearColor));
        GLES_CHK(api.GetIntegerv(kColorWriteMask, colorMask));
        GLES_CHK(api.GetIntegerv(kScissorTest, &scissor));
        GLES_CHK(api.Disable(kScissorTest));
        GLES_CHK(api.ColorMask(1, 1, 1, 1));
        GLES_CHK(api.ClearColor(0.0F, 0.0F, 0.0F, 1.0F));
        GLES_CHK(api.Clear(kColorBufferBit));
        GLES_CHK(api.ClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]));
        GLES_CHK(
            api.ColorMask(uint8_t(colorMask[0]), uint8_t(colorMask[1]), uint8_t(colorMask[2]), uint8_t(colorMask[3])));
        if (scissor != 0)
            GLES_CHK(api.Enable(kScissorTest));
    }

    // Draws the read-back pixels into the placement's rectangle (bottom: its
    // lowest row counted from the window's bottom) with the fixed function
    // pipeline, leaving the state as it found it.
    void DrawReadBack(int width, int height, const SurfacePlacement& placement, int bottom)
    {
        FixedFunction& gl = m_FixedFunction;
        int previousTexture = 0;
        GLES_CHK(GetGlesApi().GetIntegerv(kTextureBinding2D, &previousTexture));
        // The corners are in client memory: with a buffer bound they would be
        // read as offsets into it.
        int previousArrayBuffer = 0;
        GLES_CHK(GetGlesApi().GetIntegerv(kArrayBufferBinding, &previousArrayBuffer));
        GLES_CHK(GetGlesApi().BindBuffer(kArrayBuffer, 0));
        if (m_Texture == 0)
            GLES_CHK(gl.genTextures(1, &m_Texture));
        GLES_CHK(gl.bindTexture(kTexture2D, m_Texture));
        const int filter = int(placement.IsOneToOne() ? kNearest : kLinear);
        GLES_CHK(gl.texParameteri(kTexture2D, kTextureMinFilter, filter));
        GLES_CHK(gl.texParameteri(kTexture2D, kTextureMagFilter, filter));
        // A filtered edge takes nothing from the opposite edge.
        GLES_CHK(gl.texParameteri(kTexture2D, kTextureWrapS, kClampToEdge));
        GLES_CHK(gl.texParameteri(kTexture2D, kTextureWrapT, kClampToEdge));
        GLES_CHK(gl.texImage2D(kTexture2D, 0, int(kRGBA), width, height, 0, kRGBA, kUnsignedByte, m_Pixels.data()));
        GLES_CHK(GetGlesApi().Viewport(placement.x, bottom, placement.width, placement.height));
        static const float kCorners[] = {-1.0F, -1.0F, 1.0F, -1.0F, -1.0F, 1.0F, 1.0F, 1.0F};
        static const float kTexCoords[] = {0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 1.0F, 1.0F, 1.0F};
        GLES_CHK(gl.matrixMode(kProjection));
        GLES_CHK(gl.pushMatrix());
        GLES_CHK(gl.loadIdentity());
        GLES_CHK(gl.matrixMode(kModelView));
        GLES_CHK(gl.pushMatrix());
        GLES_CHK(gl.loadIdentity());
        GLES_CHK(gl.enable(kTexture2D));
        GLES_CHK(gl.enableClientState(kVertexArray));
        GLES_CHK(gl.enableClientState(kTextureCoordArray));
        GLES_CHK(gl.vertexPointer(2, kFloat, 0, kCorners));
        GLES_CHK(gl.texCoordPointer(2, kFloat, 0, kTexCoords));
        GLES_CHK(gl.drawArrays(kTriangleStrip, 0, 4));
        GLES_CHK(gl.disableClientState(kTextureCoordArray));
        GLES_CHK(gl.disableClientState(kVertexArray));
        GLES_CHK(gl.disable(kTexture2D));
        GLES_CHK(gl.popMatrix());
        GLES_CHK(gl.matrixMode(kProjection));
        GLES_CHK(gl.popMatrix());
        GLES_CHK(gl.matrixMode(kModelView));
        GLES_CHK(gl.bindTexture(kTexture2D, uint32_t(previousTexture)));
        GLES_CHK(GetGlesApi().BindBuffer(kArrayBuffer, uint32_t(previousArrayBuffer)));
        GLES_CHK(GetGlesApi().Viewport(0, 0, width, height));
    }

    SDL_GLContext m_GLContext;
    BlitFunction m_Blit = nullptr;
    FixedFunction m_FixedFunction;
    std::vector<unsigned char> m_Pixels;
    uint32_t m_Texture = 0;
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

// Window pixels per view point: the view's content scale factor (1 until a
// surface is made at the screen's scale, and without a view).
float WindowPixelsPerPoint()
{
    const GlesView* view = GetMainView();
    return view != nullptr && view->GetContentScaleFactor() > 0.0F ? view->GetContentScaleFactor() : 1.0F;
}

// The window's size in pixels for the view's bounds; 320 x 480 without a view.
void WindowSizeForView(int& width, int& height)
{
    width = 320;
    height = 480;
    if (const GlesView* view = GetMainView())
    {
        const float scale = WindowPixelsPerPoint();
        width = int(std::lround(view->GetBounds().width * scale));
        height = int(std::lround(view->GetBounds().height * scale));
    }
}

// A window position (SDL's window coordinates) as the view's points: the
// surface's placement in the window's size gives the surface's pixel under
// it, which the content scale turns into points (and the touch layer back
// into the surface's pixels). onSurface: whether the position is on the
// surface rather than on the border around it; a position on the border is
// taken to the nearest one on the surface, where a touch that began on the
// surface and was dragged off it stays.
Vector2f WindowToViewPoints(const Vector2f& position, bool& onSurface)
{
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    WindowSizeForView(surfaceWidth, surfaceHeight);
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(gWindowContext->GetWindow(), &windowWidth, &windowHeight);
    const SurfacePlacement placement = SurfacePlacement::Fit(surfaceWidth, surfaceHeight, windowWidth, windowHeight);
    onSurface = placement.Contains(position);
    const Vector2f pixel = placement.ToSurfacePixel(placement.NearestOnSurface(position));
    const float pixelsPerPoint = WindowPixelsPerPoint();
    return Vector2f(pixel.x / pixelsPerPoint, pixel.y / pixelsPerPoint);
}

void HandleEvent(const SDL_Event& event)
{
    const double now = SDL_GetTicks() / 1000.0;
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
        // Motion and a release belong to a touch only while one is down: a
        // press on the border began none.
        if (event.type != SDL_MOUSEBUTTONDOWN && !gMouseDown)
            break;
        if (event.type != SDL_MOUSEMOTION && event.button.button != SDL_BUTTON_LEFT)
            break;
        if (event.type != SDL_MOUSEMOTION && event.button.which == SDL_TOUCH_MOUSEID)
            break;
        const Vector2f position = event.type == SDL_MOUSEMOTION
                                      ? Vector2f(float(event.motion.x), float(event.motion.y))
                                      : Vector2f(float(event.button.x), float(event.button.y));
        bool onSurface = false;
        const Vector2f location = WindowToViewPoints(position, onSurface);
        int phase = kTouchMoved;
        if (event.type == SDL_MOUSEBUTTONDOWN)
        {
            // A press on the border around the surface touches nothing; a
            // touch that began on it goes on wherever it moves, held at the
            // surface's edge while on the border.
            if (!onSurface)
                break;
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
        SDL_GetWindowSize(gWindowContext->GetWindow(), &windowWidth, &windowHeight);
        // SDL's 0 to 1 span the first pixel to the last: 1 is the last
        // column or row, not the one past it.
        bool onSurface = false;
        const Vector2f location = WindowToViewPoints(Vector2f(event.tfinger.x * float(std::max(windowWidth - 1, 0)),
                                                              event.tfinger.y * float(std::max(windowHeight - 1, 0))),
                                                     onSurface);
        const int phase = event.type == SDL_FINGERDOWN ? kTouchBegan
                          : event.type == SDL_FINGERUP ? kTouchEnded
                                                       : kTouchMoved;
        // As the mouse: only a finger put down on the surface is a touch.
        if (phase == kTouchBegan ? !onSurface : gFingers.count(event.tfinger.fingerId) == 0)
            break;
        PlatformTouch& touch = gFingers[event.tfinger.fingerId];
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

// The GL driver loads libraries of its own with the context and unloads them
// when the video subsystem quits, before the leak checker runs at exit: their
// globals go with them, so what only those pointed at would be reported, by
// a stack whose driver frames the report can no longer name. Under the leak
// checker every library loaded once the first context exists stays loaded to
// the end of the process.
void KeepTheDriverLoaded()
{
#if ORVEX_LEAK_CHECK
    static bool kept = false;
    if (kept)
        return;
    kept = true;
    std::vector<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* argument)
        {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(argument)->push_back(info->dlpi_name);
            return 0;
        },
        &paths);
    // The handles are never closed: a library opened with RTLD_NODELETE stays
    // whatever its other users close.
    for (const std::string& path : paths)
        dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
#endif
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
    {
        gWindowFailure = SDL_GetError();
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, api == 2 ? 2 : 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, api == 2 ? 0 : 1);
    int width = 0;
    int height = 0;
    WindowSizeForView(width, height);
    // Resizable, so that a window manager's fullscreen or maximised state
    // gives it the screen; the surface is then shown fitted into it.
    SDL_Window* window = SDL_CreateWindow("Orvex", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (window == nullptr)
    {
        gWindowFailure = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr)
    {
        gWindowFailure = SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    KeepTheDriverLoaded();
    gViewWidth = width;
    gViewHeight = height;
    return new SdlWindowContext(api, window, context);
}

const std::string& GetSdlWindowFailure()
{
    return gWindowFailure;
}

bool GetSdlDesktopSize(int& width, int& height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_DisplayMode mode{};
    const bool known = SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!known)
        return false;
    width = mode.w;
    height = mode.h;
    return true;
}

void PumpSdlEvents()
{
    if (gWindowContext == nullptr)
        return;
    // The window takes the view's bounds in pixels when they change: a
    // landscape turn swaps them, and the surface made at the screen's scale
    // doubles them. Another size the window manager gives the window
    // (fullscreen, maximised, a drag of its edge) stays: the surface is then
    // shown fitted into it.
    int width = 0;
    int height = 0;
    WindowSizeForView(width, height);
    if (GetMainView() != nullptr && (width != gViewWidth || height != gViewHeight))
    {
        gViewWidth = width;
        gViewHeight = height;
        int current = 0;
        int currentHeight = 0;
        SDL_GetWindowSize(gWindowContext->GetWindow(), &current, &currentHeight);
        if (current != width || currentHeight != height)
        {
            // The centre stays where it was (the top-left corner no further
            // up or left than the desktop's), so a window that grows at the
            // first surface or at a turn stays on the desktop it was placed on.
            SDL_Window* window = gWindowContext->GetWindow();
            int x = 0;
            int y = 0;
            SDL_GetWindowPosition(window, &x, &y);
            SDL_SetWindowSize(window, width, height);
            SDL_SetWindowPosition(window, std::max(0, x + (current - width) / 2),
                                  std::max(0, y + (currentHeight - height) / 2));
        }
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
