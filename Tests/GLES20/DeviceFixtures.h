#pragma once

// The OpenGL ES 2.0 device under test over the recording GL layer without a
// context; MesaDeviceFixture.h has it on Mesa's surfaceless context.

#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES.h"
#include "Tests/GLES20/MesaDeviceFixture.h"
#include "Tests/Support/RecordingGlesDeviceTest.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The device over the recording layer without a context: calls are logged,
// nothing reaches a driver.
class RecordedDeviceTest : public RecordingGlesDeviceTest<GfxDeviceGLES20>
{
protected:
    void SetUpCaps(GraphicsCaps& caps) override
    {
        caps.maxTexUnits = 8;
        caps.maxLights = 4;
        caps.gles2.maxAttributes = 16;
        caps.hasTwoSidedStencil = true;
        caps.hasBlendMinMax = true;
        caps.hasAnisoFilter = true;
        caps.maxAnisoLevel = 16;
    }

    void TearDown() override
    {
        for (RenderSurfaceHandle* surface : {&m_TargetColor, &m_TargetDepth})
            m_Device->DestroyRenderSurface(*surface);
        RecordingGlesDeviceTest::TearDown();
    }

    // Binds a colour surface of a depth colour format (with a depth surface
    // without GL objects), which takes no colour writes; the calls are
    // cleared.
    void BindDepthOnlyTarget()
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.supportsRenderTextureFormat[1] = true;
        m_TargetColor = m_Device->CreateRenderColorSurface(1, 16, 16, 1, 0);
        m_TargetDepth = m_Device->CreateRenderDepthSurface(0, 16, 16, 0, 0);
        m_Device->SetRenderTargets(1, &m_TargetColor, m_TargetDepth, 0, 0);
        Calls().clear();
    }

    const DeviceBlendState* Blend(int src, int dst, int mask = 15, int alphaTest = kFuncDisabled)
    {
        GfxBlendState state;
        state.srcBlend = state.srcBlendAlpha = src;
        state.dstBlend = state.dstBlendAlpha = dst;
        state.renderTargetWriteMask = mask;
        state.alphaTest = alphaTest;
        return m_Device->CreateBlendState(state);
    }
    const DeviceDepthState* Depth(int func, bool write)
    {
        GfxDepthState state;
        state.depthFunc = func;
        state.depthWrite = write ? 1 : 0;
        return m_Device->CreateDepthState(state);
    }
    const DeviceRasterState* Raster(int cull, int bias, float slope)
    {
        GfxRasterState state;
        state.cullMode = cull;
        state.depthBias = bias;
        state.slopeScaledDepthBias = slope;
        return m_Device->CreateRasterState(state);
    }

    RenderSurfaceHandle m_TargetColor;
    RenderSurfaceHandle m_TargetDepth;
};
