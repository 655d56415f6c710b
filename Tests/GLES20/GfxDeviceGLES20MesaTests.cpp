#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The device on Mesa's surfaceless context, drawing into the surface's
// framebuffer (framebuffer 0 is undefined there).
class MesaDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMainScreen(MainScreen());
        GetSurfaceHost() = SurfaceHost();
        int width = 0;
        int height = 0;
        int api = 0;
        ASSERT_TRUE(CreateWindowAndContext(nullptr, &width, &height, &api));
        ASSERT_EQ(api, 2);
        ResetGLExtensionListForTests();
        GetGraphicsCaps() = GraphicsCaps();
        ::testing::internal::CaptureStdout();
        m_Device.reset(CreateGfxDeviceGLES20());
        m_Printed = ::testing::internal::GetCapturedStdout();
        SetGfxDevice(m_Device.get());
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
            EXPECT_EQ(GetGlesApi().GetError(), static_cast<uint32_t>(GL_NO_ERROR));
        SetGfxDevice(nullptr);
        m_Device.reset();
        DestroyWindowAndContext();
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

    std::unique_ptr<GfxDeviceGLES20> m_Device;
    std::string m_Printed;
};

TEST_F(MesaDeviceTest, ProbePrintsItsLinesAndFillsTheTableAsMesaAnswers)
{
    EXPECT_EQ(m_Printed.find("Renderer: "), 0u);
    EXPECT_NE(m_Printed.find("\nVendor:   "), std::string::npos);
    EXPECT_NE(m_Printed.find("\nVersion:  OpenGL ES 3.2"), std::string::npos);
    EXPECT_NE(m_Printed.find("GL_KHR_no_error"), std::string::npos);
    EXPECT_NE(m_Printed.find("\nCreating OpenGLES2.0 graphics device\n"), std::string::npos);

    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(m_Device->GetRenderer(), kGfxRendererOpenGLES20Mobile);
    EXPECT_EQ(caps.shaderCaps, 30);
    EXPECT_EQ(caps.maxLights, 4);
    EXPECT_EQ(caps.maxAnisoLevel, 16);
    EXPECT_EQ(caps.maxTexUnits, 8);
    EXPECT_EQ(caps.maxTexCoords, 8);
    EXPECT_EQ(caps.maxTexImageUnits, 8);
    EXPECT_EQ(caps.gles2.maxAttributes, 16);
    EXPECT_EQ(caps.maxTextureSize, 16384);
    EXPECT_EQ(caps.npotSupport, 2);
    for (int format : {10, 11, 12, 34})
        EXPECT_TRUE(caps.supportsTextureFormat[format]) << format;
    for (int format : {5, 8, 9, 30, 31, 32, 33, 35, 36, 37})
        EXPECT_FALSE(caps.supportsTextureFormat[format]) << format;
    for (int format : {0, 1, 4, 5, 6, 7, 9})
        EXPECT_TRUE(caps.supportsRenderTextureFormat[format]) << format;
    for (int format : {2, 3, 8, 10})
        EXPECT_FALSE(caps.supportsRenderTextureFormat[format]) << format;
    EXPECT_TRUE(caps.hasPackedDepthStencil);
    EXPECT_TRUE(caps.hasTwoSidedStencil);
    EXPECT_TRUE(caps.hasDepthTextures);
    EXPECT_TRUE(caps.gles2.has24BitDepth);
    EXPECT_TRUE(caps.gles2.hasVertexArrayObject);
    EXPECT_TRUE(caps.gles2.hasMapBuffer);
    EXPECT_TRUE(caps.hasBlendMinMax);
    EXPECT_TRUE(caps.hasMipMaxLevel);
    EXPECT_FALSE(caps.hasMipLevelBias);
    EXPECT_FALSE(caps.hasMultiSample);
    EXPECT_TRUE(caps.gles2.dynamicInClientMemory);
}

TEST_F(MesaDeviceTest, ProbeKeepsTheBoundFramebufferAndRenderbuffer)
{
    int framebuffer = -1;
    int renderbuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    EXPECT_EQ(framebuffer, gDefaultFBO);
    EXPECT_NE(framebuffer, 0);
    GraphicsCaps caps;
    ::testing::internal::CaptureStdout();
    InitGLES20Caps(caps);
    ::testing::internal::GetCapturedStdout();
    int framebufferAfter = -1;
    int renderbufferAfter = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebufferAfter);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbufferAfter);
    EXPECT_EQ(framebufferAfter, framebuffer);
    EXPECT_EQ(renderbufferAfter, renderbuffer);
}

TEST_F(MesaDeviceTest, ClearsMatchTheirGoldenImages)
{
    const uint8_t red[4] = {255, 0, 0, 255};
    const uint8_t blue[4] = {0, 0, 255, 255};
    const uint8_t magenta[4] = {255, 0, 255, 255};
    m_Device->SetViewport(0, 0, 64, 64);

    m_Device->Clear(kGfxClearAll, ColorRGBAf(1.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    EXPECT_EQ(Read(), Golden(red, red, 0, 0, 64, 64));

    m_Device->SetScissorRect(8, 16, 24, 32);
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0F, 0.0F, 1.0F, 1.0F), 1.0F, 0);
    m_Device->DisableScissor();
    EXPECT_EQ(Read(), Golden(blue, red, 8, 16, 32, 48));

    // A blend state that writes only blue and alpha, then a clear through it:
    // the clear writes every channel again (it resets the mask).
    GfxBlendState blueOnly;
    blueOnly.renderTargetWriteMask = 2 | 1;
    m_Device->SetBlendState(m_Device->CreateBlendState(blueOnly), 0.0F);
    m_Device->Clear(kGfxClearAll, ColorRGBAf(1.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    EXPECT_EQ(Read(), Golden(red, red, 0, 0, 64, 64));
    // Through the mask directly: only blue changes.
    glColorMask(GL_FALSE, GL_FALSE, GL_TRUE, GL_FALSE);
    glClearColor(0.0F, 1.0F, 1.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    m_Device->InvalidateState();
    EXPECT_EQ(Read(), Golden(magenta, magenta, 0, 0, 64, 64));
}
} // namespace
