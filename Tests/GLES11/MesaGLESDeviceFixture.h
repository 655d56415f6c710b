#pragma once

// The OpenGL ES 1.1 device on Mesa's surfaceless ES 1.1 context (the ES 2.0
// context refused), drawing into the surface's framebuffer.

#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/EglSurfacelessContext.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles11/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MesaGLESDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMainScreen(MainScreen());
        GetSurfaceHost() = SurfaceHost();
        SetGles2RefusedForTests(true);
        int width = 0;
        int height = 0;
        int api = 0;
        ASSERT_TRUE(CreateWindowAndContext(nullptr, &width, &height, &api));
        ASSERT_EQ(api, 1);
        ResetGLExtensionListForTests();
        GetGraphicsCaps() = GraphicsCaps();
        ::testing::internal::CaptureStdout();
        m_Device.reset(CreateGfxDeviceGLES());
        m_Printed = ::testing::internal::GetCapturedStdout();
        SetGfxDevice(m_Device.get());
        m_Device->SetViewport(0, 0, 64, 64);
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            EXPECT_EQ(GetGlesApi().GetError(), 0u);
        }
        SetGfxDevice(nullptr);
        m_Device.reset();
        DestroyWindowAndContext();
        SetGles2RefusedForTests(false);
        GetSurfaceHost() = SurfaceHost();
        ResetGLExtensionListForTests();
        GetGraphicsCaps() = GraphicsCaps();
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

    // The 64 × 64 corner of the surface, RGBA.
    std::vector<uint8_t> Read()
    {
        std::vector<uint8_t> pixels(64 * 64 * 4);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, 64, 64, pixels.data()));
        return pixels;
    }

    static std::vector<uint8_t> Pixel(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return std::vector<uint8_t>(pixels.begin() + (y * 64 + x) * 4, pixels.begin() + (y * 64 + x) * 4 + 4);
    }

    // A golden image: the colour a inside the rectangle, b outside.
    static std::vector<uint8_t> Golden(const uint8_t a[4], const uint8_t b[4], int x0, int y0, int x1, int y1)
    {
        std::vector<uint8_t> pixels(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                std::copy(inside ? a : b, (inside ? a : b) + 4, pixels.begin() + (y * 64 + x) * 4);
            }
        return pixels;
    }

    std::unique_ptr<GfxDeviceGLES> m_Device;
    std::string m_Printed;
};
