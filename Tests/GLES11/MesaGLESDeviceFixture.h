#pragma once

// The OpenGL ES 1.1 device on Mesa's surfaceless ES 1.1 context (the ES 2.0
// context refused), drawing into the surface's framebuffer.

#include "Runtime/GfxDevice/opengles11/GfxDeviceGLES.h"
#include "Tests/Support/MesaSurfaceDeviceTest.h"

struct MesaDeviceTraitsGLES
{
    using Device = GfxDeviceGLES;
    static constexpr int kApi = 1;
    static GfxDeviceGLES* Create() { return CreateGfxDeviceGLES(); }
};

class MesaGLESDeviceTest : public MesaSurfaceDeviceTest<MesaDeviceTraitsGLES>
{
protected:
    void SetUp() override
    {
        MesaSurfaceDeviceTest::SetUp();
        if (m_Device != nullptr)
            m_Device->SetViewport(0, 0, 64, 64);
    }

    // Identity projection and view (vertices in clip space), the depth test
    // passing always, no culling and no blending.
    void UseUntransformedOpaqueDrawing()
    {
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        m_Device->SetProjectionMatrix(identity, true);
        m_Device->SetViewMatrix(identity);
        GfxDepthState depth;
        depth.depthFunc = kFuncAlways;
        m_Device->SetDepthState(m_Device->CreateDepthState(depth));
        m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState()));
        m_Device->SetBlendState(m_Device->CreateBlendState(GfxBlendState()), 0.0F);
    }
};
