/*
 * Supplies tests with a device that reports eight texture units, eight lights and render to
 * texture. The vertex-lit flag and its hook live outside the device, so teardown resets both;
 * otherwise one test's setting would change how the next one reuses combiners.
 */
#pragma once

// The OpenGL ES 1.1 device over the recording GL layer without a context:
// calls are logged, nothing reaches a driver.

#include "Runtime/Camera/VertexLitRenderLoop.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/GfxDevice/opengles11/GfxDeviceGLES.h"
#include "Tests/Support/RecordingGlesDeviceTest.h"

class RecordedGLESDeviceTest : public RecordingGlesDeviceTest<GfxDeviceGLES>
{
protected:
    void SetUpCaps(GraphicsCaps& caps) override
    {
        caps.maxTexUnits = 8;
        caps.maxLights = 8;
        caps.hasRenderToTexture = true;
    }

    void TearDown() override
    {
        RecordingGlesDeviceTest::TearDown();
        SetVertexLitLoopActive(false);
        GetGfxDeviceSeams().isVertexLitLoopActive = nullptr;
    }

    // Alpha testing stays off unless a function is passed.
    const DeviceBlendState* Blend(int src, int dst, int srcAlpha, int dstAlpha, int alphaTest = kFuncDisabled)
    {
        GfxBlendState state;
        state.srcBlend = src;
        state.dstBlend = dst;
        state.srcBlendAlpha = srcAlpha;
        state.dstBlendAlpha = dstAlpha;
        state.alphaTest = alphaTest;
        return m_Device->CreateBlendState(state);
    }
};
