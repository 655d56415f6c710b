/*
 * Holds what every kind of context shares: binding without an EGL surface, sizing the colour
 * storage from the layer, and the switches that force a failure. A storage or present request
 * looks at its switch first and only then reaches GL or the derived class's Present. The free
 * functions at the end save and restore the binding a caller had before it switched contexts.
 */
#include "PlatformDependent/iPhonePlayer/Surface/GlesContext.h"

#include "PlatformDependent/iPhonePlayer/Surface/GlesCheck.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesLayer.h"

#include <EGL/egl.h>

#include <cmath>

GlesContext::GlesContext(int api, void* display, void* context) : m_API(api), m_Display(display), m_Context(context)
{
}

GlesContext::~GlesContext()
{
    if (m_Context == nullptr)
        return;
    // A derived destructor runs before this one and may already have unbound the context, so it is
    // unbound here only while still current.
    if (eglGetCurrentContext() == m_Context)
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool GlesContext::MakeCurrent()
{
    return eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_Context) == EGL_TRUE;
}

bool GlesContext::IsCurrent() const
{
    return m_Context != nullptr && eglGetCurrentContext() == m_Context;
}

bool GlesContext::RenderbufferStorageFromDrawable(const GlesLayer& layer)
{
    if (m_StorageFails)
        return false;
    const GlesApi& api = GetGlesApi();
    // A layer 320 points wide at scale 2 gives 640 pixels; 100.3 points at scale 1.5 give 150.45,
    // rounded to 150.
    const int width = int(std::lround(layer.boundsWidth * layer.contentsScale));
    const int height = int(std::lround(layer.boundsHeight * layer.contentsScale));
    const uint32_t format = layer.colorFormat32 ? GlesEnum::kRGBA8 : GlesEnum::kRGB565;
    // Errors before the storage are not the storage's: report them first.
    CheckGlesError(__FILE__, __LINE__);
    api.RenderbufferStorage(GlesEnum::kRenderbuffer, format, width, height);
    return api.GetError() == GlesEnum::kNoError;
}

bool GlesContext::PresentRenderbuffer(uint32_t framebuffer, int width, int height)
{
    if (m_PresentFails)
        return false;
    return Present(framebuffer, width, height);
}

GlesCurrentContext GetCurrentGlesContext()
{
    GlesCurrentContext current;
    current.display = eglGetCurrentDisplay();
    current.drawSurface = eglGetCurrentSurface(EGL_DRAW);
    current.readSurface = eglGetCurrentSurface(EGL_READ);
    current.context = eglGetCurrentContext();
    return current;
}

void RestoreGlesContext(const GlesCurrentContext& previous)
{
    if (previous.context == EGL_NO_CONTEXT || previous.display == EGL_NO_DISPLAY)
    {
        // Nothing was current before, so restoring means unbinding, and that call needs a valid
        // display: the one current now.
        EGLDisplay display = eglGetCurrentDisplay();
        if (display != EGL_NO_DISPLAY)
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        return;
    }
    eglMakeCurrent(previous.display, previous.drawSurface, previous.readSurface, previous.context);
}
