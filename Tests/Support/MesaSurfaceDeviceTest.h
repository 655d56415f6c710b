#pragma once

// An OpenGL ES device on Mesa's surfaceless context, drawing into the
// surface's framebuffer (framebuffer 0 is undefined there), for the tests
// that need real GL. Traits name the device: its type, the context's API (1
// is made by refusing OpenGL ES 2.0) and how it is created.

#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/EglSurfacelessContext.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

template <class Traits> class MesaSurfaceDeviceTest : public ::testing::Test
{
protected:
    using Device = typename Traits::Device;

    // The screen the surface is made for; the default phone screen unless a
    // fixture asks for another.
    virtual MainScreen TestScreen() const { return MainScreen(); }

    void SetUp() override
    {
        SetMainScreen(TestScreen());
        GetSurfaceHost() = SurfaceHost();
        SetGles2RefusedForTests(Traits::kApi == 1);
        int width = 0;
        int height = 0;
        int api = 0;
        ASSERT_TRUE(CreateWindowAndContext(nullptr, &width, &height, &api));
        ASSERT_EQ(api, Traits::kApi);
        ResetGLExtensionListForTests();
        GetGraphicsCaps() = GraphicsCaps();
        ::testing::internal::CaptureStdout();
        m_Device.reset(Traits::Create());
        m_Printed = ::testing::internal::GetCapturedStdout();
        SetGfxDevice(m_Device.get());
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

    std::unique_ptr<Device> m_Device;
    std::string m_Printed;
};
