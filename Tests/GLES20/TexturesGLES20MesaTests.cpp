/*
 * Uploads textures through the GLES 2.0 device, draws them on a Mesa context with the fixture's
 * Draw or DrawCubeFace, and compares the pixels read back with colours worked out on the CPU. The
 * picture size passed to Draw decides which mip level is seen, so a level is checked by drawing at
 * exactly its dimensions. Most textures are created by the test and deleted at its end, while the
 * non-power-of-two test goes through a Texture2D object. The last test draws nothing and reads
 * only the log.
 */
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/GLES20/MesaTextureFixture.h"
#include "Tests/Support/TextureFormatCases.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace TextureCases;

TEST_F(MesaTextureTest, EveryFormatOfTheTableSamplesItsGoldenLevels)
{
    // Mesa's ES 2 context takes DXT as it is; a texture lookup returns the
    // shared golden levels.
    ExpectEveryFormatSamplesItsGoldenLevels(
        *m_Device, false, [this](TextureID texture, int side) { return Draw(texture, side, side, true); },
        [](TextureFormat, const std::vector<uint8_t>& level) { return level; });
}

TEST_F(MesaTextureTest, SkippedAndOversizedLevelsShiftToLevelZero)
{
    // A 64 x 32 chain has 7 levels (64, 32, 16, 8, 4, 2 and 1 wide), each in one colour of its
    // own, so the colour drawn names the data level it came from.
    const std::vector<uint8_t> chain = ColorChain(64, 32);
    const TextureID skipped = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(skipped, kTexDim2D, chain.data(), int(chain.size()), 64, 32, kTexFormatRGBA32, 7, 1, 2, 0,
                              0);
    // GL levels 0 to 4 are data levels 2 to 6: 16 x 8 down to 1 x 1.
    EXPECT_EQ(Draw(skipped, 16, 8, true), Solid(kLevelColors[2], 16, 8));
    EXPECT_EQ(Draw(skipped, 2, 1, true), Solid(kLevelColors[5], 2, 1));
    EXPECT_EQ(Draw(skipped, 1, 1, true), Solid(kLevelColors[6], 1, 1));

    // With the limit at 32, the 64 x 64 level no longer fits and the upload has to start at data
    // level 1, although no skipped levels are asked for. The limit must be lowered before the
    // upload.
    GetGraphicsCaps().maxTextureSize = 32;
    const std::vector<uint8_t> square = ColorChain(64, 64);
    const TextureID oversized = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(oversized, kTexDim2D, square.data(), int(square.size()), 64, 64, kTexFormatRGBA32, 7, 1,
                              0, 0, 0);
    EXPECT_EQ(Draw(oversized, 32, 32, true), Solid(kLevelColors[1], 32, 32));
    m_Device->DeleteTexture(skipped);
    m_Device->DeleteTexture(oversized);
}

TEST_F(MesaTextureTest, NonPowerOfTwoTextureReadsBackScaledAndPadded)
{
    // 100 x 60 becomes 128 x 64, the next powers of two. The red and green bytes give every pixel
    // a colour of its own: x * 2 ends at 198 and y * 4 at 236, so neither wraps and a shift by one
    // pixel shows as a mismatch.
    ObjectHandle<Texture2D> texture = ProduceForTest<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, 0, 1));
    ImageReference pixels;
    ASSERT_TRUE(texture->GetImageReference(pixels, 0, 0));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
        {
            uint8_t* p = pixels.GetRowPtr(y) + x * 4;
            p[0] = uint8_t(x * 2);
            p[1] = uint8_t(y * 4);
            p[2] = uint8_t(x ^ y);
            p[3] = 255;
        }
    texture->GetSettings().m_FilterMode = 0;
    texture->UploadTexture(false);

    // The CPU's scaling to 128 x 64 is the reference: the main texture, drawn one to one, must
    // equal it byte for byte.
    Image scaled(128, 64, kTexFormatRGBA32);
    ASSERT_TRUE(texture->ExtractImage(scaled));
    const std::vector<uint8_t> main = Draw(texture->GetTextureID(), 128, 64, false);
    EXPECT_EQ(0, std::memcmp(main.data(), scaled.GetImageData(), main.size()));

    // The unscaled texture keeps the pixels at their own size and repeats the last column and row
    // into the padding. Pixel (110, 62), for example, must equal source pixel (99, 59).
    const std::vector<uint8_t> padded = Draw(texture->GetUnscaledTextureID(), 128, 64, false);
    int mismatches = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
            mismatches += std::memcmp(padded.data() + (y * 128 + x) * 4,
                                      pixels.GetRowPtr(std::min(y, 59)) + std::min(x, 99) * 4, 4) != 0;
    EXPECT_EQ(mismatches, 0);
}

TEST_F(MesaTextureTest, CubeFacesLandInFaceOrder)
{
    // The six faces lie one behind the other, each 4 x 4 pixels of 4 bytes, which is the 64 passed
    // to the upload. One colour per face makes swapped faces visible.
    std::vector<uint8_t> faces;
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 4 * 4; ++i)
            faces.insert(faces.end(), kLevelColors[face].begin(), kLevelColors[face].end());
    const TextureID cube = m_Device->CreateTextureID();
    m_Device->UploadTextureCube(cube, faces.data(), int(faces.size()), 64, 4, kTexFormatRGBA32, 1);
    m_Device->SetTextureParams(cube, kTexDimCUBE, 0, 1, 1, false, false);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(DrawCubeFace(cube, face), Solid(kLevelColors[face], 1, 1)) << face;
    m_Device->DeleteTexture(cube);
}

TEST_F(MesaTextureTest, SubRectangleIsConvertedInPlace)
{
    // Everything starts at zero, so a pixel written outside the rectangle, or one inside left out,
    // differs from the expected value.
    std::vector<uint8_t> black(8 * 8 * 4, 0);
    const TextureID texture = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(texture, kTexDim2D, black.data(), int(black.size()), 8, 8, kTexFormatRGBA32, 1, 1, 0, 0,
                              0);
    // 2 x 3 pixels of ARGB (10, 20, 30, 40).
    std::vector<uint8_t> argb;
    for (int i = 0; i < 6; ++i)
        argb.insert(argb.end(), {40, 10, 20, 30});
    // The rectangle starts at (2, 3) and is 2 wide and 3 high, covering columns 2 and 3 and rows 3
    // to 5. Its bytes arrive as A, R, G, B and must read back as R, G, B, A.
    m_Device->UploadTextureSubData2D(texture, argb.data(), int(argb.size()), 0, 2, 3, 2, 3, kTexFormatARGB32);
    const std::vector<uint8_t> pixels = Draw(texture, 8, 8, false);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const bool inside = x >= 2 && x < 4 && y >= 3 && y < 6;
            const RGBA expected = inside ? RGBA{10, 20, 30, 40} : RGBA{0, 0, 0, 0};
            EXPECT_EQ(0, std::memcmp(pixels.data() + (y * 8 + x) * 4, expected.data(), 4)) << x << " " << y;
        }
    m_Device->DeleteTexture(texture);
}

TEST_F(MesaTextureTest, RefusedDimensionsAndVolumes)
{
    // The capture has to exist before the first upload. The total of two entries at the end shows
    // that each refusal logs its one message and nothing else.
    LogCapture log;
    uint8_t pixels[16] = {};
    m_Device->UploadTexture2D(m_Device->CreateTextureID(), kTexDimCUBE, pixels, 16, 2, 2, kTexFormatRGBA32, 1, 1, 0, 0,
                              0);
    EXPECT_EQ(log.Count("Incorrect texture dimension! (dimension = 4)"), 1);
    m_Device->UploadTexture3D(m_Device->CreateTextureID(), pixels, 16, 2, 2, 1, kTexFormatRGBA32, 1, 1);
    EXPECT_EQ(log.Count("3D textures are not supported by OpenGLES!"), 1);
    EXPECT_EQ(log.Entries().size(), 2u);
}
} // namespace
