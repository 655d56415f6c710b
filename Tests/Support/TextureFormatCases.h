#pragma once

// Texture levels of every format of the upload table, filled with one colour
// each, and the colour GL then samples: the cases both OpenGL ES devices'
// texture tests draw, each against its own golden levels.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/PVRTCDecompressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace TextureCases
{
typedef std::array<uint8_t, 4> RGBA;

// The colour of data level l in the level tests.
const RGBA kLevelColors[] = {{255, 0, 0, 255}, {0, 255, 0, 136},   {0, 0, 255, 255},  {255, 255, 255, 68},
                             {0, 0, 0, 255},   {255, 0, 255, 255}, {0, 255, 255, 255}};
inline std::vector<uint8_t> Solid(const RGBA& color, int width, int height)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), color.begin(), color.end());
    return pixels;
}

inline uint16_t RGB565(const RGBA& c)
{
    return uint16_t((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | (c[2] >> 3));
}

inline void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t(value >> 8));
}

// One level of format filled with colour, and the colour GL then samples.
inline std::vector<uint8_t> EncodeLevel(TextureFormat format, const RGBA& c, int width, int height, RGBA& sampled,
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

// The formats of the upload table; the warning the device prints where it
// decompresses ("PVRTC", "ATC") is each device's own.
constexpr TextureFormat kTableFormats[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 37, 10, 11, 12, 34, 30, 31, 32, 33, 35, 36};

inline bool IsPVRTC(TextureFormat format)
{
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}

// A square chain of size × size in format, one colour a level, and the
// levels a device samples from it when it uploads every level as given
// (PVRTC levels as the engine's decoder decodes them).
struct FormatChain
{
    std::vector<uint8_t> data;
    std::vector<std::vector<uint8_t>> golden;
    int levels = 0;
};

inline FormatChain MakeFormatChain(TextureFormat format, int size, std::mt19937& random)
{
    FormatChain chain;
    chain.levels = CalculateMipMapCount(size, size, 1);
    for (int level = 0; level < chain.levels; ++level)
    {
        const int side = std::max(size >> level, 1);
        RGBA sampled;
        const std::vector<uint8_t> bytes = EncodeLevel(format, kLevelColors[level], side, side, sampled, random);
        if (IsPVRTC(format))
        {
            std::vector<uint8_t> decoded(size_t(std::max(side, 4)) * size_t(std::max(side, 4)) * 4);
            EXPECT_TRUE(DecompressNativeTextureFormat(format, side, side, bytes.data(), side, side, decoded.data()));
            decoded.resize(size_t(side) * size_t(side) * 4);
            chain.golden.push_back(decoded);
        }
        else
            chain.golden.push_back(Solid(sampled, side, side));
        chain.data.insert(chain.data.end(), bytes.begin(), bytes.end());
    }
    return chain;
}

// A chain of RGBA levels each filled with its level's colour.
inline std::vector<uint8_t> ColorChain(int width, int height)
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
// Uploads every level of the chain into texture (its levels used as given)
// and answers what the upload printed.
inline std::string UploadChain(GfxDevice& device, TextureID texture, TextureFormat format, int size,
                               const FormatChain& chain)
{
    ::testing::internal::CaptureStdout();
    device.UploadTexture2D(texture, kTexDim2D, chain.data.data(), int(chain.data.size()), size, size, format,
                           chain.levels, 1, 0, 0, 0);
    return ::testing::internal::GetCapturedStdout();
}

// The warning of a format the device decompresses: PVRTC and ATC always, DXT
// where the context cannot take it.
inline std::string DecompressionWarning(TextureFormat format, bool dxtDecompressed)
{
    const bool dxt = format >= kTexFormatDXT1 && format <= kTexFormatDXT5;
    const char* kind = IsPVRTC(format)                ? "PVRTC"
                       : dxt && dxtDecompressed       ? "DXT"
                       : format == 35 || format == 36 ? "ATC"
                                                      : nullptr;
    return kind == nullptr
               ? std::string()
               : std::string("WARNING: ") + kind + " texture format is not supported, decompressing texture\n";
}
// Every format of the table as a 16 × 16 chain: uploaded with the warning
// the device prints, then each level drawn by draw (texture, side) and
// compared with the shared golden level as golden (format, level) makes it
// this device's own.
inline void ExpectEveryFormatSamplesItsGoldenLevels(
    GfxDevice& device, bool dxtDecompressed,
    const std::function<std::vector<uint8_t>(TextureID texture, int side)>& draw,
    const std::function<std::vector<uint8_t>(TextureFormat format, const std::vector<uint8_t>& level)>& golden)
{
    std::mt19937 random(7);
    for (TextureFormat format : kTableFormats)
    {
        SCOPED_TRACE(format);
        const int size = 16;
        const FormatChain chain = MakeFormatChain(format, size, random);
        const TextureID texture = device.CreateTextureID();
        EXPECT_EQ(UploadChain(device, texture, format, size, chain), DecompressionWarning(format, dxtDecompressed));
        for (int level = 0; level < chain.levels; ++level)
        {
            const std::vector<uint8_t> pixels = draw(texture, std::max(size >> level, 1));
            EXPECT_EQ(pixels, golden(format, chain.golden[size_t(level)]))
                << "level " << level << ": " << int(pixels[0]) << " " << int(pixels[1]) << " " << int(pixels[2]) << " "
                << int(pixels[3]);
        }
        device.DeleteTexture(texture);
        EXPECT_EQ(GetGlesApi().GetError(), 0u);
    }
}
} // namespace TextureCases
