#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/PVRTCDecompressor.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/GLES20/MesaTextureFixture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// The colour of data level l in the level tests.
const RGBA kLevelColors[] = {{255, 0, 0, 255}, {0, 255, 0, 136},   {0, 0, 255, 255},  {255, 255, 255, 68},
                             {0, 0, 0, 255},   {255, 0, 255, 255}, {0, 255, 255, 255}};

uint16_t RGB565(const RGBA& c)
{
    return uint16_t((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | (c[2] >> 3));
}

void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8));
}

// One level of format filled with colour, and the colour GL then samples.
std::vector<uint8_t> EncodeLevel(TextureFormat format, const RGBA& c, int width, int height, RGBA& sampled,
                                 std::mt19937& random)
{
    std::vector<uint8_t> out;
    const int pixels = width * height;
    const int blocks = ((width + 3) / 4) * ((height + 3) / 4);
    sampled = {c[0], c[1], c[2], 255};
    switch (format)
    {
    case kTexFormatAlpha8:
        out.assign(size_t(pixels), c[3]);
        sampled = {0, 0, 0, c[3]};
        break;
    case kTexFormatARGB4444:
        for (int i = 0; i < pixels; ++i)
            Put16(out, uint16_t((c[0] >> 4) << 12 | (c[1] >> 4) << 8 | (c[2] >> 4) << 4 | (c[3] >> 4)));
        sampled = {c[0], c[1], c[2], uint8_t((c[3] >> 4) * 17)};
        break;
    case kTexFormatRGB24:
        for (int i = 0; i < pixels; ++i)
            out.insert(out.end(), {c[0], c[1], c[2]});
        break;
    case kTexFormatRGBA32:
        for (int i = 0; i < pixels; ++i)
            out.insert(out.end(), c.begin(), c.end());
        sampled = c;
        break;
    case kTexFormatARGB32:
        for (int i = 0; i < pixels; ++i)
            out.insert(out.end(), {c[3], c[0], c[1], c[2]});
        sampled = c;
        break;
    case kTexFormatRGB565:
        for (int i = 0; i < pixels; ++i)
            Put16(out, RGB565(c));
        break;
    case kTexFormatBGR24:
        // Bytes R, G, B, like format 3 (the engine's layout of format 8).
        for (int i = 0; i < pixels; ++i)
            out.insert(out.end(), {c[0], c[1], c[2]});
        break;
    case kTexFormatBGRA32:
        for (int i = 0; i < pixels; ++i)
            out.insert(out.end(), {c[2], c[1], c[0], c[3]});
        sampled = c;
        break;
    case kTexFormatAlphaLum16:
        out.assign(size_t(pixels) * 2, 0x42);
        sampled = {0, 0, 0, kUndecodableTextureColor[3]};
        break;
    case kTexFormatARGBFloat:
        out.assign(size_t(pixels) * 16, 0);
        sampled = {kUndecodableTextureColor[0], kUndecodableTextureColor[1], kUndecodableTextureColor[2],
                   kUndecodableTextureColor[3]};
        break;
    case kTexFormatDXT1:
    case kTexFormatDXT3:
    case kTexFormatDXT5:
        for (int b = 0; b < blocks; ++b)
        {
            if (format == kTexFormatDXT3)
                out.insert(out.end(), 8, uint8_t((c[3] >> 4) | (c[3] & 0xF0)));
            if (format == kTexFormatDXT5)
                out.insert(out.end(), {c[3], c[3], 0, 0, 0, 0, 0, 0});
            Put16(out, RGB565(c));
            Put16(out, RGB565(c));
            out.insert(out.end(), 4, 0);
        }
        if (format == kTexFormatDXT3)
            sampled[3] = uint8_t((c[3] >> 4) * 17);
        if (format == kTexFormatDXT5)
            sampled[3] = c[3];
        break;
    case kTexFormatETC_RGB4:
        // Differential mode, no delta, table 0, every pixel index 0 (+2).
        for (int b = 0; b < blocks; ++b)
            out.insert(out.end(), {uint8_t(c[0] & 0xF8), uint8_t(c[1] & 0xF8), uint8_t(c[2] & 0xF8), 0x02, 0, 0, 0, 0});
        for (int i = 0; i < 3; ++i)
            sampled[i] = uint8_t(std::min(((c[i] >> 3) << 3 | (c[i] >> 5)) + 2, 255));
        break;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        for (int i = 0; i < CalculateImageSize(width, height, format); ++i)
            out.push_back(uint8_t(random()));
        break;
    default:
        // ATC: no decoder.
        out.assign(size_t(CalculateImageSize(width, height, format)), 0x33);
        sampled = {kUndecodableTextureColor[0], kUndecodableTextureColor[1], kUndecodableTextureColor[2],
                   kUndecodableTextureColor[3]};
        break;
    }
    EXPECT_EQ(int(out.size()), CalculateImageSize(width, height, format)) << format;
    return out;
}

struct FormatCase
{
    TextureFormat format;
    const char* warning;
};

TEST_F(MesaTextureTest, EveryFormatOfTheTableSamplesItsGoldenLevels)
{
    const FormatCase cases[] = {
        {1, nullptr},  {2, nullptr},  {3, nullptr},  {4, nullptr},  {5, nullptr},  {6, nullptr},  {7, nullptr},
        {8, nullptr},  {9, nullptr},  {37, nullptr}, {10, nullptr}, {11, nullptr}, {12, nullptr}, {34, nullptr},
        {30, "PVRTC"}, {31, "PVRTC"}, {32, "PVRTC"}, {33, "PVRTC"}, {35, "ATC"},   {36, "ATC"},
    };
    std::mt19937 random(7);
    for (const FormatCase& c : cases)
    {
        SCOPED_TRACE(c.format);
        const int size = 16;
        const int levels = CalculateMipMapCount(size, size, 1);
        std::vector<uint8_t> data;
        std::vector<std::vector<uint8_t>> golden;
        for (int level = 0; level < levels; ++level)
        {
            const int side = std::max(size >> level, 1);
            RGBA sampled;
            const std::vector<uint8_t> bytes = EncodeLevel(c.format, kLevelColors[level], side, side, sampled, random);
            if (c.warning != nullptr && std::string(c.warning) == "PVRTC")
            {
                std::vector<uint8_t> decoded(size_t(std::max(side, 4)) * size_t(std::max(side, 4)) * 4);
                ASSERT_TRUE(
                    DecompressNativeTextureFormat(c.format, side, side, bytes.data(), side, side, decoded.data()));
                decoded.resize(size_t(side) * size_t(side) * 4);
                golden.push_back(decoded);
            }
            else
                golden.push_back(Solid(sampled, side, side));
            data.insert(data.end(), bytes.begin(), bytes.end());
        }
        const TextureID texture = m_Device->CreateTextureID();
        ::testing::internal::CaptureStdout();
        m_Device->UploadTexture2D(texture, kTexDim2D, data.data(), int(data.size()), size, size, c.format, levels, 1, 0,
                                  0, 0);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        if (c.warning != nullptr)
        {
            const std::string warning =
                std::string("WARNING: ") + c.warning + " texture format is not supported, decompressing texture\n";
            EXPECT_EQ(printed, warning);
        }
        else
            EXPECT_EQ(printed, "");
        for (int level = 0; level < levels; ++level)
        {
            const int side = std::max(size >> level, 1);
            EXPECT_EQ(Draw(texture, side, side, true), golden[size_t(level)]) << "level " << level;
        }
        m_Device->DeleteTexture(texture);
        EXPECT_EQ(glGetError(), uint32_t(GL_NO_ERROR));
    }
}

// A chain of RGBA levels each filled with its level's colour.
std::vector<uint8_t> ColorChain(int width, int height)
{
    std::vector<uint8_t> data;
    const int levels = CalculateMipMapCount(width, height, 1);
    for (int level = 0; level < levels; ++level)
    {
        const int w = std::max(width >> level, 1);
        const int h = std::max(height >> level, 1);
        for (int i = 0; i < w * h; ++i)
            data.insert(data.end(), kLevelColors[level].begin(), kLevelColors[level].end());
    }
    return data;
}

TEST_F(MesaTextureTest, SkippedAndOversizedLevelsShiftToLevelZero)
{
    const std::vector<uint8_t> chain = ColorChain(64, 32);
    const TextureID skipped = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(skipped, kTexDim2D, chain.data(), int(chain.size()), 64, 32, kTexFormatRGBA32, 7, 1, 2, 0,
                              0);
    // GL levels 0 to 4 are data levels 2 to 6: 16 x 8 down to 1 x 1.
    EXPECT_EQ(Draw(skipped, 16, 8, true), Solid(kLevelColors[2], 16, 8));
    EXPECT_EQ(Draw(skipped, 2, 1, true), Solid(kLevelColors[5], 2, 1));
    EXPECT_EQ(Draw(skipped, 1, 1, true), Solid(kLevelColors[6], 1, 1));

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

    Image scaled(128, 64, kTexFormatRGBA32);
    ASSERT_TRUE(texture->ExtractImage(scaled));
    const std::vector<uint8_t> main = Draw(texture->GetTextureID(), 128, 64, false);
    EXPECT_EQ(0, std::memcmp(main.data(), scaled.GetImageData(), main.size()));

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
    std::vector<uint8_t> black(8 * 8 * 4, 0);
    const TextureID texture = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(texture, kTexDim2D, black.data(), int(black.size()), 8, 8, kTexFormatRGBA32, 1, 1, 0, 0,
                              0);
    // 2 x 3 pixels of ARGB (10, 20, 30, 40).
    std::vector<uint8_t> argb;
    for (int i = 0; i < 6; ++i)
        argb.insert(argb.end(), {40, 10, 20, 30});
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
