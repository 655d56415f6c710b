#pragma once

// Render-texture cases both OpenGL ES devices run on Mesa, each from its own
// fixture with the back buffer cleared red over its 64 × 64 corner: every
// colour format cleared and read back quantised to its bits, a grab of the
// back buffer, and a read-back rectangle that lands at the image's pitch.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace RenderTextureCases
{
const ColorRGBAf kBackColor(1.0F, 0.0F, 0.0F, 1.0F);
const ColorRGBAf kTextureColor(0.25F, 0.5F, 0.75F, 1.0F);

// A value as a channel of bits bits stores it, back in bytes.
inline int Quantise(float value, int bits)
{
    const float top = float((1 << bits) - 1);
    return int(std::lround(std::lround(value * top) * 255.0F / top));
}

inline ObjectHandle<RenderTexture> Make(int width, int height, int colorFormat, int depthFormat = 2, bool cube = false)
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

struct FormatCase
{
    int colorFormat;
    // Bits of red, green, blue, alpha.
    int bits[4];
};

const FormatCase kFormatCases[] = {{0, {8, 8, 8, 8}}, {4, {5, 6, 5, 0}}, {5, {4, 4, 4, 4}}, {6, {5, 5, 5, 1}}};

// A 16 × 16 texture of the format cleared to kTextureColor reads back
// quantised into RGBA, RGB and alpha images; making the back buffer active
// again binds gDefaultFBO and leaves its pixels (readBackBuffer) as they were.
inline void ExpectClearedTextureReadsBackQuantised(GfxDevice& device, const FormatCase& format, int defaultFramebuffer,
                                                   const std::function<std::vector<uint8_t>()>& readBackBuffer)
{
    const std::vector<uint8_t> backBuffer = readBackBuffer();
    ObjectHandle<RenderTexture> texture = Make(16, 16, format.colorFormat);
    ASSERT_TRUE(RenderTexture::SetActive(texture.get()));
    device.Clear(kGfxClearColor | kGfxClearDepth, kTextureColor, 1.0F, 0);

    const float channels[4] = {kTextureColor.r, kTextureColor.g, kTextureColor.b, kTextureColor.a};
    int expected[4];
    for (int c = 0; c < 4; ++c)
        expected[c] = format.bits[c] == 0 ? 255 : Quantise(channels[c], format.bits[c]);

    Image rgba(16, 16, kTexFormatRGBA32);
    Image rgb(16, 16, kTexFormatRGB24);
    Image alpha(16, 16, kTexFormatAlpha8);
    ASSERT_TRUE(device.ReadbackImage(rgba, 0, 0, 16, 16, 0, 0));
    ASSERT_TRUE(device.ReadbackImage(rgb, 0, 0, 16, 16, 0, 0));
    ASSERT_TRUE(device.ReadbackImage(alpha, 0, 0, 16, 16, 0, 0));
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
    GetGlesApi().GetIntegerv(0x8CA6 /* GL_FRAMEBUFFER_BINDING */, &framebuffer);
    EXPECT_EQ(framebuffer, defaultFramebuffer);
    EXPECT_EQ(readBackBuffer(), backBuffer);
}

// A green square at (8, 8) to (24, 24) on the red back buffer, grabbed from
// (4, 4) into a 32 × 32 texture: green at (4, 4) to (20, 20) in the texture.
inline void ExpectGrabCopiesARectangleOfTheBackBuffer(GfxDevice& device)
{
    device.SetScissorRect(8, 8, 16, 16);
    device.Clear(kGfxClearColor, ColorRGBAf(0.0F, 1.0F, 0.0F, 1.0F), 1.0F, 0);
    device.DisableScissor();
    ObjectHandle<RenderTexture> texture = Make(32, 32, 0);
    texture->GrabPixels(4, 4, 32, 32);
    RenderTexture::SetActive(texture.get());
    Image image(32, 32, kTexFormatRGBA32);
    ASSERT_TRUE(device.ReadbackImage(image, 0, 0, 32, 32, 0, 0));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const bool green = x >= 4 && x < 20 && y >= 4 && y < 20;
            const uint8_t* pixel = image.GetRowPtr(y) + x * 4;
            ASSERT_EQ(pixel[0], green ? 0 : 255) << x << ", " << y;
            ASSERT_EQ(pixel[1], green ? 255 : 0) << x << ", " << y;
        }
}

// A blue 16 × 16 corner read into a 64 × 64 RGBA image at (8, 8) and at
// (56, 56), where the image's edge clips it to 8 × 8.
inline void ExpectRectangleLandsAtTheImagePitchAndIsClipped(GfxDevice& device)
{
    device.SetScissorRect(0, 0, 16, 16);
    device.Clear(kGfxClearColor, ColorRGBAf(0.0F, 0.0F, 1.0F, 1.0F), 1.0F, 0);
    device.DisableScissor();
    struct Case
    {
        int at;
        int covered;
    };
    for (Case c : {Case{8, 16}, Case{56, 8}})
    {
        Image image(64, 64, kTexFormatRGBA32);
        std::fill(image.GetImageData(), image.GetImageData() + 64 * 64 * 4, uint8_t(7));
        ASSERT_TRUE(device.ReadbackImage(image, 0, 0, 16, 16, c.at, c.at));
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
} // namespace RenderTextureCases
