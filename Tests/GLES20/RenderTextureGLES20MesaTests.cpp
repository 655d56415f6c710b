/*
 * Exercises render textures on a live GLES2 device and judges them by framebuffer status, surface
 * texture IDs and pixels read back. The base fixture creates the device; SetUp then brings up the
 * object model and paints the back buffer red, so a later read can tell whether rendering into a
 * texture disturbed it. Several tests hand the device to shared cases from RenderTextureCases,
 * while depth and cube textures are checked here directly.
 */
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/RenderTextureGLES20.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/GLES20/MesaDeviceFixture.h"
#include "Tests/Support/RenderTextureCases.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace RenderTextureCases;

class MesaRenderTextureTest : public MesaDeviceTest
{
protected:
    void SetUp() override
    {
        MesaDeviceTest::SetUp();
        InitializeObjectModelForTests();
        // The back buffer in a known state: red everywhere.
        m_Device->SetViewport(0, 0, 64, 64);
        m_Device->Clear(kGfxClearColor, kBackColor, 1.0F, 0);
    }

    void TearDown() override
    {
        // The render texture is deactivated while the device still exists, because the base
        // TearDown follows.
        RenderTexture::SetActive(nullptr);
        MesaDeviceTest::TearDown();
    }
};

class MesaRenderTextureFormatTest : public MesaRenderTextureTest, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(MesaRenderTextureFormatTest, ClearedTextureReadsBackQuantisedAndTheBackBufferStays)
{
    ExpectClearedTextureReadsBackQuantised(*m_Device, GetParam(), gDefaultFBO, [this] { return Read(); });
}

INSTANTIATE_TEST_SUITE_P(Formats, MesaRenderTextureFormatTest, ::testing::ValuesIn(kFormatCases));

TEST_F(MesaRenderTextureTest, DepthGoesIntoTheTexturesOwnOrItsSecondaryTexture)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    ASSERT_TRUE(caps.hasDepthTextures);
    ASSERT_TRUE(caps.hasPackedDepthStencil);

    ObjectHandle<RenderTexture> depth = Make(32, 32, 1);
    ASSERT_TRUE(depth->Create());
    auto* surface = static_cast<RenderSurfaceGLES20*>(depth->GetDepthSurfaceHandle().object);
    ASSERT_NE(surface, nullptr);
    // With a depth texture, the depth surface carries the texture's own ID and the colour surface
    // has ID 0. The colour texture below is the reverse: its depth goes into a secondary texture
    // with an ID of its own.
    EXPECT_EQ(surface->textureID, depth->GetTextureID());
    EXPECT_EQ(depth->GetColorSurfaceHandle().object->textureID, 0);
    ASSERT_TRUE(RenderTexture::SetActive(depth.get()));
    EXPECT_EQ(GetGlesApi().CheckFramebufferStatus(GL_FRAMEBUFFER), uint32_t(GL_FRAMEBUFFER_COMPLETE));

    ObjectHandle<RenderTexture> color = Make(32, 32, 0, 2);
    ASSERT_TRUE(color->Create());
    EXPECT_TRUE(color->GetUsesSecondaryDepth());
    EXPECT_EQ(color->GetDepthSurfaceHandle().object->textureID, color->GetSecondaryTextureID());
    ASSERT_TRUE(RenderTexture::SetActive(color.get()));
    EXPECT_EQ(GetGlesApi().CheckFramebufferStatus(GL_FRAMEBUFFER), uint32_t(GL_FRAMEBUFFER_COMPLETE));
}

TEST_F(MesaRenderTextureTest, EveryCubeFaceKeepsItsOwnColour)
{
    ObjectHandle<RenderTexture> cube = Make(128, 128, 0, 2, true);
    ASSERT_TRUE(cube->Create());
    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(cube.get(), face);
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(face / 5.0F, 1.0F - face / 5.0F, 0.0F, 1.0F), 1.0F,
                        0);
    }
    // Reading starts only after all six faces are cleared, so a clear that landed on the wrong
    // face would show. Face 2, for instance, is cleared to red 0.4 and green 0.6, about 102 and
    // 153 in eight bits.
    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(cube.get(), face);
        Image image(128, 128, kTexFormatRGBA32);
        ASSERT_TRUE(m_Device->ReadbackImage(image, 0, 0, 128, 128, 0, 0));
        // Points at the last pixel, byte offset 16383 * 4 = 65532. Comparing it with the first
        // pixel shows that the clear reached both ends of the image.
        const uint8_t* last = image.GetImageData() + (128 * 128 - 1) * 4;
        EXPECT_NEAR(last[0], Quantise(face / 5.0F, 8), 1) << "face " << face;
        EXPECT_NEAR(last[1], Quantise(1.0F - face / 5.0F, 8), 1) << "face " << face;
        EXPECT_EQ(image.GetImageData()[0], last[0]);
    }
}

TEST_F(MesaRenderTextureTest, GrabPixelsCopiesARectangleOfTheBackBuffer)
{
    ExpectGrabCopiesARectangleOfTheBackBuffer(*m_Device);
}

TEST_F(MesaRenderTextureTest, ReadbackRefusesAFormatTwoImage)
{
    Image image(16, 16, kTexFormatARGB4444);
    EXPECT_FALSE(ReadbackImageGLES20(image, 0, 0, 16, 16, 0, 0));
}

TEST_F(MesaRenderTextureTest, ARectangleLandsAtTheImagePitchAndIsClippedAtItsEdge)
{
    ExpectRectangleLandsAtTheImagePitchAndIsClipped(*m_Device);
}
} // namespace
