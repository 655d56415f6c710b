#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/RenderTextureGLES20.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/GLES20/MesaDeviceFixture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
const ColorRGBAf kBackColor(1.0F, 0.0F, 0.0F, 1.0F);
const ColorRGBAf kTextureColor(0.25F, 0.5F, 0.75F, 1.0F);

// A value as a channel of bits bits stores it, back in bytes.
int Quantise(float value, int bits)
{
    const float top = float((1 << bits) - 1);
    return int(std::lround(std::lround(value * top) * 255.0F / top));
}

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
        RenderTexture::SetActive(nullptr);
        MesaDeviceTest::TearDown();
    }

    static ObjectHandle<RenderTexture> Make(int width, int height, int colorFormat, int depthFormat = 2,
                                            bool cube = false)
    {
        ObjectHandle<RenderTexture> texture = ProduceForTest<RenderTexture>();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetColorFormat(colorFormat);
        texture->SetDepthFormat(depthFormat);
        texture->SetIsCubemap(cube);
        texture->AfterLoad(kAfterLoadInstantiateOrCode);
        return texture;
    }
};

struct FormatCase
{
    int colorFormat;
    // Bits of red, green, blue, alpha.
    int bits[4];
};

class MesaRenderTextureFormatTest : public MesaRenderTextureTest, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(MesaRenderTextureFormatTest, ClearedTextureReadsBackQuantisedAndTheBackBufferStays)
{
    const std::vector<uint8_t> backBuffer = Read();
    ObjectHandle<RenderTexture> texture = Make(16, 16, GetParam().colorFormat);
    ASSERT_TRUE(RenderTexture::SetActive(texture.get()));
    m_Device->Clear(kGfxClearColor | kGfxClearDepth, kTextureColor, 1.0F, 0);

    const float channels[4] = {kTextureColor.r, kTextureColor.g, kTextureColor.b, kTextureColor.a};
    int expected[4];
    for (int c = 0; c < 4; ++c)
        expected[c] = GetParam().bits[c] == 0 ? 255 : Quantise(channels[c], GetParam().bits[c]);

    Image rgba(16, 16, kTexFormatRGBA32);
    Image rgb(16, 16, kTexFormatRGB24);
    Image alpha(16, 16, kTexFormatAlpha8);
    ASSERT_TRUE(m_Device->ReadbackImage(rgba, 0, 0, 16, 16, 0, 0));
    ASSERT_TRUE(m_Device->ReadbackImage(rgb, 0, 0, 16, 16, 0, 0));
    ASSERT_TRUE(m_Device->ReadbackImage(alpha, 0, 0, 16, 16, 0, 0));
    for (int pixel = 0; pixel < 16 * 16; pixel += 37)
    {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(rgba.GetImageData()[pixel * 4 + c], expected[c], 1) << "pixel " << pixel << " channel " << c;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(rgb.GetImageData()[pixel * 3 + c], expected[c], 1);
        EXPECT_NEAR(alpha.GetImageData()[pixel], expected[3], 1);
    }

    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    int framebuffer = 0;
    GetGlesApi().GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(framebuffer, gDefaultFBO);
    EXPECT_EQ(Read(), backBuffer);
}

INSTANTIATE_TEST_SUITE_P(Formats, MesaRenderTextureFormatTest,
                         ::testing::Values(FormatCase{0, {8, 8, 8, 8}}, FormatCase{4, {5, 6, 5, 0}},
                                           FormatCase{5, {4, 4, 4, 4}}, FormatCase{6, {5, 5, 5, 1}}));

TEST_F(MesaRenderTextureTest, DepthGoesIntoTheTexturesOwnOrItsSecondaryTexture)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    ASSERT_TRUE(caps.hasDepthTextures);
    ASSERT_TRUE(caps.hasPackedDepthStencil);

    ObjectHandle<RenderTexture> depth = Make(32, 32, 1);
    ASSERT_TRUE(depth->Create());
    auto* surface = static_cast<RenderSurfaceGLES20*>(depth->GetDepthSurfaceHandle().object);
    ASSERT_NE(surface, nullptr);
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
    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(cube.get(), face);
        Image image(128, 128, kTexFormatRGBA32);
        ASSERT_TRUE(m_Device->ReadbackImage(image, 0, 0, 128, 128, 0, 0));
        const uint8_t* last = image.GetImageData() + (128 * 128 - 1) * 4;
        EXPECT_NEAR(last[0], Quantise(face / 5.0F, 8), 1) << "face " << face;
        EXPECT_NEAR(last[1], Quantise(1.0F - face / 5.0F, 8), 1) << "face " << face;
        EXPECT_EQ(image.GetImageData()[0], last[0]);
    }
}

TEST_F(MesaRenderTextureTest, GrabPixelsCopiesARectangleOfTheBackBuffer)
{
    // Green square at (8, 8) to (24, 24) on the red back buffer.
    m_Device->SetScissorRect(8, 8, 16, 16);
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0F, 1.0F, 0.0F, 1.0F), 1.0F, 0);
    m_Device->DisableScissor();
    ObjectHandle<RenderTexture> texture = Make(32, 32, 0);
    texture->GrabPixels(4, 4, 32, 32);
    RenderTexture::SetActive(texture.get());
    Image image(32, 32, kTexFormatRGBA32);
    ASSERT_TRUE(m_Device->ReadbackImage(image, 0, 0, 32, 32, 0, 0));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const bool green = x >= 4 && x < 20 && y >= 4 && y < 20;
            const uint8_t* pixel = image.GetRowPtr(y) + x * 4;
            ASSERT_EQ(pixel[0], green ? 0 : 255) << x << ", " << y;
            ASSERT_EQ(pixel[1], green ? 255 : 0) << x << ", " << y;
        }
}

TEST_F(MesaRenderTextureTest, ReadbackRefusesAFormatTwoImage)
{
    Image image(16, 16, kTexFormatARGB4444);
    EXPECT_FALSE(ReadbackImageGLES20(image, 0, 0, 16, 16, 0, 0));
}

TEST_F(MesaRenderTextureTest, ARectangleLandsAtTheImagePitchAndIsClippedAtItsEdge)
{
    m_Device->SetScissorRect(0, 0, 16, 16);
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0F, 0.0F, 1.0F, 1.0F), 1.0F, 0);
    m_Device->DisableScissor();
    struct Case
    {
        int at;
        int covered;
    };
    for (Case c : {Case{8, 16}, Case{56, 8}})
    {
        Image image(64, 64, kTexFormatRGBA32);
        std::fill(image.GetImageData(), image.GetImageData() + 64 * 64 * 4, uint8_t(7));
        ASSERT_TRUE(m_Device->ReadbackImage(image, 0, 0, 16, 16, c.at, c.at));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const bool inside = x >= c.at && x < c.at + c.covered && y >= c.at && y < c.at + c.covered;
                const uint8_t* pixel = image.GetRowPtr(y) + x * 4;
                ASSERT_EQ(pixel[2], inside ? 255 : 7) << "at " << c.at << ": " << x << ", " << y;
                ASSERT_EQ(pixel[0], inside ? 0 : 7) << "at " << c.at << ": " << x << ", " << y;
            }
    }
}
} // namespace
