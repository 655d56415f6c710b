#include "PlatformDependent/iPhonePlayer/Surface/EglSurfacelessContext.h"

#include "PlatformDependent/iPhonePlayer/Surface/GlesCheck.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <memory>

namespace
{
bool gGles2Refused = false;

// The surfaceless display, initialised once for the process: contexts come
// and go, the display stays.
EGLDisplay GetSurfacelessDisplay()
{
    static EGLDisplay display = []
    {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay == nullptr)
            return EGL_NO_DISPLAY;
        EGLDisplay made = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (made == EGL_NO_DISPLAY || eglInitialize(made, nullptr, nullptr) != EGL_TRUE)
            return EGL_NO_DISPLAY;
        return made;
    }();
    return display;
}

// The display's fence entry points (EGL_KHR_fence_sync), looked up once.
struct FenceApi
{
    PFNEGLCREATESYNCKHRPROC create = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC wait = nullptr;
    PFNEGLDESTROYSYNCKHRPROC destroy = nullptr;

    bool IsComplete() const { return create != nullptr && wait != nullptr && destroy != nullptr; }
};

const FenceApi& GetFenceApi(EGLDisplay display)
{
    static const FenceApi api = [display]
    {
        FenceApi found;
        const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
        if (extensions == nullptr || std::strstr(extensions, "EGL_KHR_fence_sync") == nullptr)
            return found;
        found.create = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
        found.wait = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
        found.destroy = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
        return found;
    }();
    return api;
}

// The display's fences for a context's frames. Without the fence extension
// none can be made, and the ring finishes each frame instead.
class EglFrameFences : public FrameFenceRing::Fences
{
public:
    explicit EglFrameFences(EGLDisplay display) : m_Display(display), m_Api(GetFenceApi(display)) {}

    void* Create() override
    {
        if (!m_Api.IsComplete())
            return nullptr;
        EGLSyncKHR fence = m_Api.create(m_Display, EGL_SYNC_FENCE_KHR, nullptr);
        return fence != EGL_NO_SYNC_KHR ? fence : nullptr;
    }
    void Wait(void* fence) override { m_Api.wait(m_Display, fence, 0, EGL_FOREVER_KHR); }
    void Destroy(void* fence) override { m_Api.destroy(m_Display, fence); }
    void Finish() override { GLES_CHK(GetGlesApi().Finish()); }

private:
    EGLDisplay m_Display;
    const FenceApi& m_Api;
};
} // namespace

void SetGles2RefusedForTests(bool refused)
{
    gGles2Refused = refused;
}

bool IsGles2RefusedForTests()
{
    return gGles2Refused;
}

EglSurfacelessContext* EglSurfacelessContext::Create(int api)
{
    if (api != 1 && api != 2)
        return nullptr;
    if (api == 2 && gGles2Refused)
        return nullptr;
    EGLDisplay display = GetSurfacelessDisplay();
    if (display == EGL_NO_DISPLAY || eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE)
        return nullptr;
    const EGLint renderable = api == 2 ? EGL_OPENGL_ES2_BIT : EGL_OPENGL_ES_BIT;
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, renderable, EGL_NONE};
    // The surfaceless platform may offer no config: the context then needs
    // none (it never draws to an EGL surface).
    EGLConfig config = EGL_NO_CONFIG_KHR;
    EGLint count = 0;
    if (eglChooseConfig(display, configAttributes, &config, 1, &count) != EGL_TRUE || count < 1)
        config = EGL_NO_CONFIG_KHR;
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, api == 2 ? 2 : 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    return new EglSurfacelessContext(api, display, context);
}

EglSurfacelessContext::EglSurfacelessContext(int api, void* display, void* context)
    : GlesContext(api, display, context), m_FrameFences(std::make_unique<EglFrameFences>(display))
{
}

EglSurfacelessContext::~EglSurfacelessContext()
{
    // The fences of this context's frames go before the context does.
    m_FrameFences.Release();
    if (eglGetCurrentContext() == GetContext())
        eglMakeCurrent(GetDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(GetDisplay(), GetContext());
}

bool EglSurfacelessContext::Present(uint32_t, int, int)
{
    // Nothing else ever waits for a headless frame: without a wait, frames
    // queue in the driver as fast as the engine makes them, and Mesa's
    // software rasterizer (llvmpipe) gives each frame it cannot start at once
    // a scene of its own, whose binned data it keeps for the rest of the
    // context's life (up to 64 scenes). The ring waits for the fence of the
    // frame before the previous one, so up to two frames are drawn while the
    // next is made, and a rasterizer that falls behind by a frame does not
    // stall the present.
    GLES_CHK(GetGlesApi().Flush());
    m_FrameFences.EndFrame();
    return true;
}
