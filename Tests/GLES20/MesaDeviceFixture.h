#pragma once

// The OpenGL ES 2.0 device on Mesa's surfaceless context, for the tests that
// need real GL.

#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramCacheGLES20.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Tests/Support/MesaSurfaceDeviceTest.h"

#include <GLES2/gl2.h>

struct MesaDeviceTraitsGLES20
{
    using Device = GfxDeviceGLES20;
    static constexpr int kApi = 2;
    static GfxDeviceGLES20* Create()
    {
        GfxDeviceGLES20* device = CreateGfxDeviceGLES20();
        // The process-wide program caches may hold names of an earlier
        // test's context.
        ClearFixedFunctionPrograms(true);
        return device;
    }
};

// The OpenGL ES 2.0 device on Mesa's surfaceless context.
class MesaDeviceTest : public MesaSurfaceDeviceTest<MesaDeviceTraitsGLES20>
{
};
