/*
 * Answers questions about texture formats from their numbers and turns a texture's sampling
 * settings into device parameters. The format functions share range tests and one small table, and
 * keep no state. The settings share two process-wide anisotropy limits, which are read each time
 * settings are applied, so a texture keeps its own wish unchanged.
 */
#include "Runtime/Graphics/TextureSettings.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
struct BlockedFormatInfo
{
    int blockWidth;
    int blockHeight;
    int bitsPerPixel;
};

// Formats 13 to 20 in order.
constexpr BlockedFormatInfo kBlockedFormats[] = {
    {8, 8, 4}, {8, 4, 8}, {8, 4, 8}, {4, 4, 16}, {4, 4, 16}, {4, 4, 16}, {4, 4, 32}, {8, 8, 4},
};

int gUserMinAniso = 1;
int gUserMaxAniso = 16;

bool IsBlockedFormat(TextureFormat format)
{
    return format >= kTexFormatBlockedFirst && format <= kTexFormatBlockedLast;
}
} // namespace

bool IsValidTextureFormat(TextureFormat format)
{
    return (format >= 1 && format <= 20) || (format >= 30 && format <= 40);
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    // Three ranges, because the uncompressed format 37 lies between compressed 36 and 38.
    return (format >= kTexFormatDXT1 && format <= kTexFormatBlockedLast) ||
           (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatATC_RGBA8) ||
           (format >= kTexFormatReservedFirst && format <= kTexFormatReservedLast);
}

bool IsImageFormatSupported(TextureFormat format)
{
    // Format 9 has a byte size but is left out here.
    return (format >= kTexFormatAlpha8 && format <= kTexFormatBGR24) || format == kTexFormatBGRA32;
}

bool IsDepthRTFormat(int renderTextureFormat)
{
    return renderTextureFormat == 1 || renderTextureFormat == 3;
}

int GetBytesFromTextureFormat(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        return 1;
    case kTexFormatARGB4444:
    case kTexFormatRGB565:
    case kTexFormatAlphaLum16:
        return 2;
    case kTexFormatRGB24:
    case kTexFormatBGR24:
        return 3;
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGRA32:
        return 4;
    case kTexFormatARGBFloat:
        return 16;
    // Compressed formats end here, so their row size also comes out as 0.
    default:
        return 0;
    }
}

int GetRowBytesFromWidthAndFormat(int width, TextureFormat format)
{
    // Unsigned product: wraps like the 32-bit arithmetic stored data is laid
    // out by, without signed overflow for absurd widths.
    return int(uint32_t(width) * uint32_t(GetBytesFromTextureFormat(format)));
}

void GetTextureFormatBlockSize(TextureFormat format, int& blockWidth, int& blockHeight)
{
    // Keeps the table index below within its eight entries.
    if (!IsBlockedFormat(format))
    {
        blockWidth = blockHeight = 0;
        return;
    }
    // Format 16 gives index 3, so its blocks are 4 by 4.
    blockWidth = kBlockedFormats[format - kTexFormatBlockedFirst].blockWidth;
    blockHeight = kBlockedFormats[format - kTexFormatBlockedFirst].blockHeight;
}

int GetTextureFormatBitsPerPixel(TextureFormat format)
{
    return IsBlockedFormat(format) ? kBlockedFormats[format - kTexFormatBlockedFirst].bitsPerPixel : 0;
}

// The defaults come from the field initialisers, so a newly added field is reset with the others.
void TextureSettings::Reset()
{
    *this = TextureSettings();
}

void TextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

int TextureSettings::GetAppliedAnisotropy() const
{
    // Tested before the limits, so a raised minimum doesn't switch anisotropy on for textures that
    // have it off.
    if (m_Aniso == 0 || m_Aniso == 1 || m_FilterMode == 0)
        return 1;
    // With limits 4 and 8, a wish of 2 becomes 4, 6 stays and 16 becomes 8.
    if (m_Aniso < gUserMinAniso)
        return gUserMinAniso;
    return std::min(m_Aniso, gUserMaxAniso);
}

void TextureSettings::Apply(TextureID texture, TextureDimension dimension, bool hasMipMap, bool sRGB) const
{
    GetGfxDevice().SetTextureParams(texture, dimension, m_FilterMode, m_WrapMode, GetAppliedAnisotropy(), hasMipMap,
                                    sRGB);
}

void TextureSettings::SetAnisoLimits(int minimum, int maximum)
{
    // Only stored here: a texture gets the new limits the next time its settings are applied.
    gUserMinAniso = minimum;
    gUserMaxAniso = maximum;
    if (minimum <= 0)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
}

void TextureSettings::GetAnisoLimits(int& minimum, int& maximum)
{
    minimum = gUserMinAniso;
    maximum = gUserMaxAniso;
}
