#pragma once

// The OpenGL ES 1.1 device over the recording GL layer without a context:
// calls are logged, nothing reaches a driver.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles11/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class RecordedGLESDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallGlesRecording(false);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps = GraphicsCaps();
        caps.maxTexUnits = 8;
        caps.maxLights = 8;
        caps.hasRenderToTexture = true;
        m_Device = std::make_unique<GfxDeviceGLES>();
        SetGfxDevice(m_Device.get());
        Calls().clear();
    }

    void TearDown() override
    {
        SetGfxDevice(nullptr);
        m_Device.reset();
        GfxDeviceGLES::SetCombinerReuseAllowed(false);
        RemoveGlesRecording();
        GetGraphicsCaps() = GraphicsCaps();
    }

    static std::vector<std::string>& Calls() { return GetGlesRecording()->calls; }
    static int Count(const std::string& call)
    {
        return static_cast<int>(std::count(Calls().begin(), Calls().end(), call));
    }
    static int CountPrefix(const std::string& prefix)
    {
        return static_cast<int>(std::count_if(Calls().begin(), Calls().end(),
                                              [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
    }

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

    std::unique_ptr<GfxDeviceGLES> m_Device;
};
