/*
 * Checks the device on a real Mesa driver: what the capability probe prints and records, that it
 * leaves the framebuffer bindings alone, and that clears reach the pixels. The first test only
 * reads, since the fixture has the probe's text in m_Printed and the results are in the global
 * GraphicsCaps. The clear test runs its steps in order on one 64 × 64 target, and some of them
 * build on the pixels left by the step before.
 */
#include "MesaDeviceFixture.h"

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
TEST_F(MesaDeviceTest, ProbePrintsItsLinesAndFillsTheTableAsMesaAnswers)
{
    // Position 0 means that nothing is printed ahead of the renderer line.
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
    // The formats are given by their enum numbers, and the streamed number tells which entry of
    // the table is wrong.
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
    // A binding other than 0 gives the comparison below its meaning: a probe that simply bound 0
    // at its end would otherwise pass.
    EXPECT_NE(framebuffer, 0);
    // The second probe fills a local table, so the global one keeps its values.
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
    // SetScissorRect takes a width and a height, Golden the far corner: 8 + 24 = 32 and 16 + 32 =
    // 48.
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
    // The clear colour has green, blue and alpha set, but only blue may be written. Over opaque
    // red this gives (255, 0, 255, 255), which is magenta.
    glClearColor(0.0F, 1.0F, 1.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    // The mask was changed behind the device's back, so its cached state has to be dropped before
    // the device is used further.
    m_Device->InvalidateState();
    EXPECT_EQ(Read(), Golden(magenta, magenta, 0, 0, 64, 64));
}
} // namespace
