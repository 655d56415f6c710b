/*
 * Uploads engine pixel data as GL textures and sets their sampling. An upload asks
 * ChooseUploadFormat what GL can take, binds the texture to unit 0, then passes each mip level
 * through a LevelPreparer, which decodes or converts it if needed. Whole 2D and cube levels go on
 * to UploadLevel, while a partial update calls GL itself. The uploads leave the texture bound and
 * the unpack alignment at 1. The format table and the graphics capabilities together decide
 * whether a format goes up as it is or through its fallback.
 */
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/PVRTCDecompressor.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#ifndef GL_TEXTURE_MAX_LEVEL_APPLE
#define GL_TEXTURE_MAX_LEVEL_APPLE 0x813D
#endif

const uint8_t kUndecodableTextureColor[4] = {128, 128, 128, 255};

namespace
{
struct UploadFormat
{
    // Above zero when GL has a format for it; 0 and -1 both mean none, and the checks below
    // compare against zero only.
    int internalFormat;
    uint32_t format;
    uint32_t type;
    // 0: format 4.
    TextureFormat fallback;
};

constexpr int kFormatCount = 41;

// Indexed by TextureFormat; rows not listed have no GL format and fall back
// to 4.
constexpr UploadFormat MakeRow(TextureFormat format)
{
    switch (format)
    {
    case 1:
        return {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 4};
    case 2:
        return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 4};
    case 3:
        return {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 4};
    case 4:
        return {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4};
    case 5:
        return {-1, 0, 0, 4};
    case 7:
        return {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 4};
    // Formats 8 and 9 fall back to 3 and 1 rather than 4, so format 9 still goes up at one byte a
    // pixel.
    case 8:
        return {-1, 0, 0, 3};
    case 9:
        return {-1, 0, 0, 1};
    case 10:
        // Compressed rows leave format and type at 0, because the compressed upload call takes
        // neither.
        return {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, 4};
    case 11:
        return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 4};
    case 12:
        return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 4};
    case 30:
        return {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, 4};
    case 31:
        return {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, 4};
    case 32:
        return {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, 4};
    case 33:
        return {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, 4};
    case 34:
        return {GL_ETC1_RGB8_OES, 0, 0, 4};
    case 35:
    case 36:
        return {-1, 0, 0, 4};
    // The one uncompressed row whose two formats differ: the pixels are read in BGRA order and
    // stored as RGBA.
    case 37:
        return {GL_RGBA, GL_BGRA_EXT, GL_UNSIGNED_BYTE, 4};
    default:
        return {0, 0, 0, 4};
    }
}

const UploadFormat& GetRow(TextureFormat format)
{
    static const std::vector<UploadFormat> table = []
    {
        std::vector<UploadFormat> rows;
        for (int format = 0; format < kFormatCount; ++format)
            rows.push_back(MakeRow(format));
        return rows;
    }();
    static const UploadFormat none = {0, 0, 0, 4};
    // A format outside 0 to 40 gets the empty row, so callers can look up any value and still find
    // the fallback 4.
    return format >= 0 && format < kFormatCount ? table[size_t(format)] : none;
}

int CeilDiv4(int value)
{
    // Counts the 4-pixel blocks that cover a length: 5 pixels need 2 blocks and 1 pixel still
    // needs a whole one.
    return (value + 3) / 4;
}

// Fills width x height pixels of format with the undecodable colour.
void FillUndecodable(uint8_t* buffer, int width, int height, TextureFormat format)
{
    uint8_t pixel[4];
    std::copy(kUndecodableTextureColor, kUndecodableTextureColor + 4, pixel);
    // A single pixel is stretched over the destination, which leaves the conversion of the colour
    // to the blitter.
    ImageReference source(1, 1, 4, kTexFormatRGBA32, pixel);
    ImageReference destination(width, height, GetRowBytesFromWidthAndFormat(width, format), format, buffer);
    destination.BlitImage(source, BlitNearestScale);
}

bool CanConvert(TextureFormat format)
{
    const BlitterPixelFormat pixels = GetBlitterPixelFormat(format);
    return pixels.bitsPerPixel != 0 && !pixels.isFloat;
}

// One level made ready for GL: decoded or converted into the work buffer, or
// the source itself. The work buffer is made once, at the first (largest)
// level that needs it.
class LevelPreparer
{
public:
    LevelPreparer(TextureFormat format, TextureFormat uploadFormat, bool decompress, bool swapDXTChannels)
        : m_Format(format), m_UploadFormat(uploadFormat), m_Decompress(decompress), m_SwapDXTChannels(swapDXTChannels)
    {
    }

    // The result is the work buffer, overwritten by the next call, or the source itself. It is
    // null only when the source is null and no decoding or conversion was needed.
    const uint8_t* Prepare(const uint8_t* source, int width, int height)
    {
        if (m_Decompress)
        {
            // Block formats decode in whole 4x4 blocks, so a 2x1 level still gets room for 16
            // pixels, 64 bytes.
            const int paddedWidth = std::max(width, 4);
            const int paddedHeight = std::max(height, 4);
            uint8_t* buffer = GetBuffer(size_t(paddedWidth) * size_t(paddedHeight) * 4);
            if (source == nullptr ||
                !DecompressNativeTextureFormat(m_Format, width, height, source, paddedWidth, paddedHeight, buffer))
            {
                FillUndecodable(buffer, width, height, m_UploadFormat);
                return buffer;
            }
            if (m_SwapDXTChannels)
            {
                PrintConsole("swapping DXT channels\n");
                // Reverses the four bytes of each pixel, so bytes 0 1 2 3 become 3 2 1 0. Filled
                // levels have returned above and keep their colour.
                for (size_t pixel = 0; pixel < size_t(width) * size_t(height); ++pixel)
                {
                    std::swap(buffer[pixel * 4], buffer[pixel * 4 + 3]);
                    std::swap(buffer[pixel * 4 + 1], buffer[pixel * 4 + 2]);
                }
            }
            return buffer;
        }
        if (m_UploadFormat != m_Format)
        {
            uint8_t* buffer = GetBuffer(size_t(CalculateImageSize(width, height, m_UploadFormat)));
            // Without source data the level is still filled, so the texture gets storage and a
            // defined colour.
            if (source == nullptr || !CanConvert(m_Format))
            {
                FillUndecodable(buffer, width, height, m_UploadFormat);
                return buffer;
            }
            ImageReference from(width, height, GetRowBytesFromWidthAndFormat(width, m_Format), m_Format,
                                const_cast<uint8_t*>(source));
            ImageReference to(width, height, GetRowBytesFromWidthAndFormat(width, m_UploadFormat), m_UploadFormat,
                              buffer);
            to.BlitImage(from, BlitCopy);
            return buffer;
        }
        return source;
    }

private:
    uint8_t* GetBuffer(size_t size)
    {
        // The size is fixed by the first call and later requests are not checked against it, so
        // levels must be prepared largest first. The minimum of one byte makes the buffer
        // non-empty, which marks it as made.
        if (m_Buffer.empty())
            m_Buffer.resize(std::max<size_t>(size, 1));
        return m_Buffer.data();
    }

    TextureFormat m_Format;
    TextureFormat m_UploadFormat;
    bool m_Decompress;
    bool m_SwapDXTChannels;
    std::vector<uint8_t> m_Buffer;
};

// Uploads one prepared level; false (after the error) when the upload format
// has no GL format.
bool UploadLevel(uint32_t target, int level, TextureFormat uploadFormat, bool compressed, int width, int height,
                 const uint8_t* pixels, bool checkFormat)
{
    const GlesApi& gl = GetGlesApi();
    if (compressed)
    {
        int imageSize = 0;
        const int internalFormat = GetGLCompressedFormat(uploadFormat, width, height, imageSize);
        // With checkFormat off, the value from the table goes to GL without a test or a message.
        if (internalFormat <= 0 && checkFormat)
        {
            ErrorString(Format("Format not supported: %u!", unsigned(uploadFormat)));
            return false;
        }
        gl.CompressedTexImage2D(target, level, uint32_t(internalFormat), width, height, 0, imageSize, pixels);
        return true;
    }
    uint32_t glFormat = 0;
    uint32_t glType = 0;
    const int internalFormat = GetGLTextureFormat(uploadFormat, glFormat, glType);
    if (internalFormat <= 0 && checkFormat)
    {
        ErrorString(Format("Format not supported: %u!", unsigned(uploadFormat)));
        return false;
    }
    gl.TexImage2D(target, level, internalFormat, width, height, 0, glFormat, glType, pixels);
    return true;
}
} // namespace

// Three outcomes: a supported format is returned unchanged; an unsupported compressed one sets
// decompress and clears compressedUpload, since its decoded pixels go up uncompressed; any other
// returns its fallback with both flags false. Unsupported DXT5 thus gives format 4 with decompress
// set, and format 9 gives format 1.
TextureFormat ChooseUploadFormat(TextureFormat format, bool& compressedUpload, bool& decompress)
{
    compressedUpload = IsCompressedTextureFormat(format);
    decompress = false;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const UploadFormat& row = GetRow(format);
    // The range is tested first because format indexes the capability array directly.
    const bool supported =
        format >= 0 && format < kGraphicsCapsTextureFormatCount && caps.supportsTextureFormat[format];
    if (row.internalFormat > 0 && supported)
        return format;
    if (compressedUpload)
    {
        compressedUpload = false;
        decompress = true;
        if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
            PrintConsole("WARNING: PVRTC texture format is not supported, decompressing texture\n");
        else if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
            PrintConsole("WARNING: DXT texture format is not supported, decompressing texture\n");
        else if (format == kTexFormatETC_RGB4)
            PrintConsole("WARNING: ETC texture format is not supported, decompressing texture\n");
        else if (format == kTexFormatATC_RGB4 || format == kTexFormatATC_RGBA8)
            PrintConsole("WARNING: ATC texture format is not supported, decompressing texture\n");
    }
    return row.fallback == 0 ? TextureFormat(kTexFormatRGBA32) : row.fallback;
}

int GetGLTextureFormat(TextureFormat format, uint32_t& glFormat, uint32_t& glType)
{
    const UploadFormat& row = GetRow(format);
    glFormat = row.format;
    glType = row.type;
    return row.internalFormat;
}

int GetGLCompressedFormat(TextureFormat format, int width, int height, int& imageSize)
{
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatETC_RGB4:
        // 8 bytes for each 4x4 block: a 5x3 level has 2 * 1 blocks and takes 16 bytes. The DXT3
        // and DXT5 blocks below take 16 bytes each.
        imageSize = CeilDiv4(width) * CeilDiv4(height) * 8;
        break;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
        imageSize = CeilDiv4(width) * CeilDiv4(height) * 16;
        break;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        // PVRTC data has a minimum size, so small levels are counted as 16x8 here and as 8x8 at
        // four bits: a 4x4 level takes 32 bytes in both cases. GL rejects a compressed upload
        // whose size does not match.
        imageSize = (std::max(width, 16) * std::max(height, 8) * 2 + 7) / 8;
        break;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        imageSize = (std::max(width, 8) * std::max(height, 8) * 4 + 7) / 8;
        break;
    default:
        imageSize = 0;
        break;
    }
    return GetRow(format).internalFormat;
}

void UploadTexture2DGLES20(GfxDevice& device, TextureID texture, TextureDimension dimension, const uint8_t* data,
                           int width, int height, TextureFormat format, int mipCount, int skipMipLevels)
{
    if (dimension != kTexDim2D)
    {
        ErrorString(Format("Incorrect texture dimension! (dimension = %d)", int(dimension)));
        return;
    }
    bool compressed = false;
    bool decompress = false;
    const TextureFormat uploadFormat = ChooseUploadFormat(format, compressed, decompress);
    const GlesApi& gl = GetGlesApi();
    const GraphicsCaps& caps = GetGraphicsCaps();
    device.SetTexture(0, texture, kTexDim2D);
    // Rows are passed without padding. At GL's default alignment of 4, a 5-pixel RGB row of 15
    // bytes would be read as 16 and the image would shear.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The last level is never skipped: with 3 levels and a skip of 5, first is 2.
    const int first = std::min(mipCount - 1, skipMipLevels);
    if (caps.hasMipMaxLevel)
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE, mipCount - 1);

    LevelPreparer preparer(format, uploadFormat, decompress,
                           decompress && (format == kTexFormatDXT3 || format == kTexFormatDXT5));
    const uint8_t* source = data;
    // Skipped levels and levels above the maximum size both shift the GL
    // level numbers, so the first level uploaded is GL level 0.
    int glLevel = 0;
    for (int level = 0; level < mipCount; ++level)
    {
        // A side stops at 1 while the other goes on shrinking: level 3 of a 256x4 texture is 32x1.
        const int levelWidth = std::max(width >> level, 1);
        const int levelHeight = std::max(height >> level, 1);
        const uint8_t* levelSource = source;
        // The source moves on before the skip test below, because skipped levels still take up
        // space in the data.
        if (source != nullptr)
            source += CalculateImageSize(levelWidth, levelHeight, format);
        // With a maximum of 2048 and nothing to skip, a 4096-wide texture loses level 0, and its
        // 2048-wide level 1 becomes GL level 0.
        if (level < first || levelWidth > caps.maxTextureSize || levelHeight > caps.maxTextureSize)
            continue;
        const int uploadLevel = glLevel++;
        const uint8_t* pixels = preparer.Prepare(levelSource, levelWidth, levelHeight);
        // Null data in a format GL takes directly uploads nothing.
        if (pixels == nullptr)
            continue;
        if (!UploadLevel(GL_TEXTURE_2D, uploadLevel, uploadFormat, compressed, levelWidth, levelHeight, pixels, true))
            return;
    }
}

void UploadTextureSubData2DGLES20(GfxDevice& device, TextureID texture, const uint8_t* data, int mipLevel, int x, int y,
                                  int width, int height, TextureFormat format)
{
    bool compressed = false;
    bool decompress = false;
    const TextureFormat uploadFormat = ChooseUploadFormat(format, compressed, decompress);
    const GlesApi& gl = GetGlesApi();
    device.SetTexture(0, texture, kTexDim2D);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Partial updates work on uncompressed pixels only. The texture has already been bound and the
    // alignment set by this point.
    if (IsCompressedTextureFormat(format) || data == nullptr)
        return;
    uint32_t glFormat = 0;
    uint32_t glType = 0;
    if (GetGLTextureFormat(uploadFormat, glFormat, glType) <= 0)
        return;
    // Compressed formats have returned above, so only conversion between plain formats is left to
    // the preparer.
    LevelPreparer preparer(format, uploadFormat, false, false);
    const uint8_t* pixels = preparer.Prepare(data, width, height);
    // mipLevel goes to GL unchanged, so it counts the texture's GL levels, not the levels of the
    // source data.
    gl.TexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, glFormat, glType, pixels);
}

void UploadTextureCubeGLES20(GfxDeviceGLES20& device, TextureID texture, const uint8_t* data, int faceDataSize,
                             int size, TextureFormat format, int mipCount)
{
    bool compressed = false;
    bool decompress = false;
    const TextureFormat uploadFormat = ChooseUploadFormat(format, compressed, decompress);
    device.SetTexture(0, texture, kTexDimCUBE);
    GetGlesApi().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // One preparer serves all six faces: its buffer is sized at the first face's largest level,
    // and every face starts again at that same size.
    LevelPreparer preparer(format, uploadFormat, decompress, false);
    for (int face = 0; face < 6; ++face)
    {
        // Faces lie faceDataSize bytes apart. The product is formed in size_t so that large faces
        // do not overflow an int.
        const uint8_t* source = data != nullptr ? data + size_t(face) * size_t(faceDataSize) : nullptr;
        for (int level = 0; level < mipCount; ++level)
        {
            const int levelSize = std::max(size >> level, 1);
            const uint8_t* pixels = preparer.Prepare(source, levelSize, levelSize);
            if (source != nullptr)
                source += CalculateImageSize(levelSize, levelSize, format);
            // Levels keep their own numbers here, as none are skipped, and a failed level does not
            // stop the rest.
            if (pixels != nullptr)
                UploadLevel(GL_TEXTURE_CUBE_MAP_POSITIVE_X + uint32_t(face), level, uploadFormat, compressed, levelSize,
                            levelSize, pixels, false);
        }
    }
}

void GfxDeviceGLES20::UploadTextureCube(TextureID texture, const UInt8* data, int, int faceDataSize, int size,
                                        int format, int mipCount)
{
    UploadTextureCubeGLES20(*this, texture, data, faceDataSize, size, format, mipCount);
}

// Acts on whatever texture is bound to target, so the caller has to bind it first.
void ApplyTextureSamplingGLES(uint32_t target, int filter, int wrap, int anisoLevel, bool hasMipMap)
{
    static const uint32_t kWrapModes[] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
    static const uint32_t kMipFilters[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                           GL_LINEAR_MIPMAP_LINEAR};
    // Unknown engine values take a table's first entry.
    auto translate = [](const auto& table, int value)
    { return value >= 0 && static_cast<size_t>(value) < std::size(table) ? table[value] : table[0]; };
    const GlesApi& gl = GetGlesApi();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasAnisoFilter)
        gl.TexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                         static_cast<float>(std::min(anisoLevel, caps.maxAnisoLevel)));
    // Both axes get the same mode; an unknown wrap value such as 5 gives GL_REPEAT.
    const int wrapMode = static_cast<int>(translate(kWrapModes, wrap));
    gl.TexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    gl.TexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    if (!hasMipMap && filter == 2)
    {
        gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        return;
    }
    gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, filter == 0 ? GL_NEAREST : GL_LINEAR);
    // A mip-map filter is chosen only when mip maps exist: with one, a texture that lacks its
    // levels is incomplete and samples as black. Magnification has no mip variants, so it is set
    // apart.
    const uint32_t minFilter = hasMipMap ? translate(kMipFilters, filter) : (filter == 0 ? GL_NEAREST : GL_LINEAR);
    gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<int>(minFilter));
}
