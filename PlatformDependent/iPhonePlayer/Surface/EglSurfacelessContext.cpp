#include "PlatformDependent/iPhonePlayer/Surface/EglSurfacelessContext.h"

#include "PlatformDependent/iPhonePlayer/Surface/GlesCheck.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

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

EglSurfacelessContext::EglSurfacelessContext(int api, void* display, void* context) : GlesContext(api, display, context)
{
}

EglSurfacelessContext::~EglSurfacelessContext()
{
    if (eglGetCurrentContext() == GetContext())
        eglMakeCurrent(GetDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(GetDisplay(), GetContext());
}

bool EglSurfacelessContext::Present(uint32_t, int, int)
{
    const GlesApi& api = GetGlesApi();
    GLES_CHK(api.Flush());
    return true;
}
