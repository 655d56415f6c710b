#pragma once

// Texture format numbering and the per-format facts every texture, image buffer
// and upload path shares: validity, compression, bytes per pixel and the block
// geometry of the blocked formats.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <cstdint>

// Pixel format of texture and image data. 1 to 20 and 30 to 40 are valid.
typedef int32_t TextureFormat;

enum
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatAlphaLum16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatBlockedFirst = 13,
    kTexFormatBlockedLast = 20,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatBGRA32 = 37,
    kTexFormatReservedFirst = 38,
    kTexFormatReservedLast = 40,
};

bool IsValidTextureFormat(TextureFormat format);
// 10 to 20, 30 to 36 and 38 to 40.
bool IsCompressedTextureFormat(TextureFormat format);
// The formats an image buffer may hold: 1 to 8 and 37.
bool IsImageFormatSupported(TextureFormat format);
// Render-texture colour formats 1 and 3 are the depth formats.
bool IsDepthRTFormat(int renderTextureFormat);

// Bytes per pixel of 1 to 9 and 37; 0 for every other format.
int GetBytesFromTextureFormat(TextureFormat format);
int GetRowBytesFromWidthAndFormat(int width, TextureFormat format);

// Block width and height of the blocked formats 13 to 20 (both 0 for others).
void GetTextureFormatBlockSize(TextureFormat format, int& blockWidth, int& blockHeight);
// Bits per pixel of the blocked formats 13 to 20 (0 for others).
int GetTextureFormatBitsPerPixel(TextureFormat format);

// How a texture is sampled: filter, anisotropy, mip bias and wrap, serialized
// as "GLTextureSettings". Also holds the process-wide anisotropy range that
// Apply clamps a texture's wish into. Main thread only.
struct TextureSettings
{
    DECLARE_SERIALIZE(GLTextureSettings)

    // 0 point, 1 bilinear, 2 trilinear.
    int m_FilterMode = 1;
    // 0 or 1: off; higher: the wanted level.
    int m_Aniso = 1;
    // Sent by the texture environments when they bind the texture, not here.
    float m_MipBias = 0.0F;
    // 0 repeat, 1 clamp.
    int m_WrapMode = 0;

    // Filter 1, aniso 1, bias 0, wrap 0.
    void Reset();
    // Filter into [0, 2] and wrap into [0, 1]; aniso and bias untouched.
    void CheckConsistency();
    // The anisotropy Apply sends: 1 without anisotropy or with point
    // filtering, else the wish raised to the minimum or cut to the maximum.
    int GetAppliedAnisotropy() const;
    // Sends the settings to the device's SetTextureParams for the texture.
    void Apply(TextureID texture, TextureDimension dimension, bool hasMipMap, bool sRGB) const;

    // Stores both; a minimum below 1 and a maximum above 16 are logged as
    // errors and kept all the same.
    static void SetAnisoLimits(int minimum, int maximum);
    static void GetAnisoLimits(int& minimum, int& maximum);
};

template <class TransferFunction> void TextureSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_FilterMode);
    TRANSFER(m_Aniso);
    TRANSFER(m_MipBias);
    TRANSFER(m_WrapMode);
}
