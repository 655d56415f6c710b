#pragma once

#include "PlatformDependent/iPhonePlayer/Surface/FrameFenceRing.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesContext.h"

// A context on Mesa's surfaceless platform: no window and no default
// framebuffer (framebuffer 0 is incomplete there, so nothing may draw before
// the surface's framebuffer is bound). Presenting ends the frame and, as a
// swap chain of three does, waits until the frame before the previous one is
// drawn (FrameFenceRing): the frames on their way through the driver stay few.
class EglSurfacelessContext : public GlesContext
{
public:
    // A context for api (2 OpenGL ES 2.0, 1 OpenGL ES 1.1); null when the
    // platform or the version is not available.
    static EglSurfacelessContext* Create(int api);
    ~EglSurfacelessContext() override;

    bool HasWindow() const override { return false; }

protected:
    bool Present(uint32_t framebuffer, int width, int height) override;

private:
    EglSurfacelessContext(int api, void* display, void* context);

    // The fences (EGLSyncKHR) of the last presented frames.
    FrameFenceRing m_FrameFences;
};

// Tests: refuse OpenGL ES 2.0 contexts (both kinds), so that the 1.1 path runs.
void SetGles2RefusedForTests(bool refused);
bool IsGles2RefusedForTests();
