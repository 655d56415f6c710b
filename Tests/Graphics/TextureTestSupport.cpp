/*
 * Records the texture calls that reach the null device and builds textures with known bytes for
 * the tests to compare. Each override forwards to GfxDeviceNull first and then appends one record
 * to the list for its kind of call, so a list keeps call order. The fixture installs the device in
 * SetUp and puts the previous one back in TearDown. FillLevels gives levels and images different
 * byte values, and LevelBytes cuts one level out of recorded bytes with the same offset
 * arithmetic, so a test can tell which level arrived.
 */
#include "Tests/Graphics/TextureTestSupport.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureSettings.h"

#include <cstring>

void TextureRecordingDevice::SetTextureParams(TextureID texture, TextureDimension dimension, int filter, int wrap,
                                              int anisoLevel, bool hasMipMap, bool sRGB)
{
    GfxDeviceNull::SetTextureParams(texture, dimension, filter, wrap, anisoLevel, hasMipMap, sRGB);
    params.push_back({texture, int(dimension), filter, wrap, anisoLevel, hasMipMap, sRGB});
}

void TextureRecordingDevice::UploadTexture2D(TextureID texture, TextureDimension dimension, const UInt8* data,
                                             int dataSize, int width, int height, int format, int mipCount,
                                             UInt32 uploadFlags, int skipMipLevels, int usage, int colorSpace)
{
    GfxDeviceNull::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags,
                                   skipMipLevels, usage, colorSpace);
    TextureUploadRecord record;
    record.texture = texture;
    record.dimension = int(dimension);
    // The pixels are copied because the record outlives the call. A null or empty upload is still
    // recorded, with bytes left empty.
    if (data != nullptr && dataSize > 0)
        record.bytes.assign(data, data + dataSize);
    record.width = width;
    record.height = height;
    record.format = format;
    record.mipCount = mipCount;
    record.flags = uploadFlags;
    record.skipMipLevels = skipMipLevels;
    record.usage = usage;
    record.colorSpace = colorSpace;
    uploads.push_back(std::move(record));
    // Calling an empty std::function throws, so the hook is tested first. It runs after the push,
    // so it can find its own upload at uploads.back().
    if (onUpload)
        onUpload();
}

void TextureRecordingDevice::UploadTextureSubData2D(TextureID texture, const UInt8* data, int dataSize, int mipLevel,
                                                    int x, int y, int width, int height, int format)
{
    GfxDeviceNull::UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format);
    TextureUploadRecord record;
    record.texture = texture;
    // This call has no dimension argument, so the record is fixed to 2D. Flags and colorSpace keep
    // their zero defaults for the same reason.
    record.dimension = kTexDim2D;
    if (data != nullptr && dataSize > 0)
        record.bytes.assign(data, data + dataSize);
    record.width = width;
    record.height = height;
    record.format = format;
    record.mipCount = mipLevel;
    record.skipMipLevels = x;
    record.usage = y;
    subUploads.push_back(std::move(record));
}

void TextureRecordingDevice::UploadTextureCube(TextureID texture, const UInt8* data, int dataSize, int faceDataSize,
                                               int size, int format, int mipCount)
{
    GfxDeviceNull::UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount);
    TextureUploadRecord record;
    record.texture = texture;
    record.dimension = kTexDimCUBE;
    if (data != nullptr && dataSize > 0)
        record.bytes.assign(data, data + dataSize);
    record.width = record.height = size;
    record.format = format;
    record.mipCount = mipCount;
    record.faceDataSize = faceDataSize;
    cubeUploads.push_back(std::move(record));
}

void TextureRecordingDevice::UploadTexture3D(TextureID texture, const UInt8* data, int dataSize, int width, int height,
                                             int depth, int format, int mipCount, UInt32 uploadFlags)
{
    GfxDeviceNull::UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags);
    // With dataSize 64 and depth 4 the record ends up with 256 bytes. Both factors are widened to
    // size_t before the multiplication, so a large volume does not overflow int.
    TextureUploadRecord record;
    record.texture = texture;
    record.dimension = kTexDim3D;
    // The size handed over is one slice's; the data holds depth slices.
    if (data != nullptr && dataSize > 0 && depth > 0)
        record.bytes.assign(data, data + size_t(dataSize) * size_t(depth));
    record.width = width;
    record.height = height;
    record.faceDataSize = depth;
    record.format = format;
    record.mipCount = mipCount;
    record.flags = uploadFlags;
    volumeUploads.push_back(std::move(record));
}

void TextureRecordingDevice::DeleteTexture(TextureID texture)
{
    GfxDeviceNull::DeleteTexture(texture);
    // Ids are appended without a duplicate check, so a texture deleted twice is listed twice.
    deleted.push_back(texture);
}

// Empties the record lists only. An installed onUpload hook stays, as does whatever state
// GfxDeviceNull holds.
void TextureRecordingDevice::Clear()
{
    uploads.clear();
    subUploads.clear();
    cubeUploads.clear();
    volumeUploads.clear();
    params.clear();
    deleted.clear();
}

void TextureTest::SetUp()
{
    InitializeObjectModelForTests();
    m_Previous = SetGfxDevice(&m_Device);
    // The capabilities are shared state, so they go back to their defaults before the one flag is
    // set. In the other order the reset would wipe the flag.
    GetGraphicsCaps() = GraphicsCaps();
    GetGraphicsCaps().hasCubeMaps = true;
}

void TextureTest::TearDown()
{
    Texture::SetMasterTextureLimit(0, false);
    // A changed mode re-applies the live textures, so this runs while m_Device is still installed.
    Texture::SetAnisotropicFilteringMode(1);
    TextureSettings::SetAnisoLimits(1, 16);
    GetGraphicsCaps() = GraphicsCaps();
    // m_Device is a member of the fixture and dies with it, so the global device must stop
    // pointing at it here.
    SetGfxDevice(m_Previous);
}

ObjectHandle<Texture2D> TextureTest::MakeTexture()
{
    return ProduceForTest<Texture2D>();
}

ObjectHandle<Texture2D> TextureTest::MakeFilledTexture(int width, int height, TextureFormat format, bool mipMap,
                                                       int imageCount)
{
    ObjectHandle<Texture2D> texture = MakeTexture();
    // An EXPECT, because gtest's fatal ASSERT macros need a function that returns void.
    EXPECT_TRUE(texture->InitTexture(width, height, format, mipMap ? 1 : 0, imageCount));
    FillLevels(*texture);
    return texture;
}

void FillLevels(Texture2D& texture)
{
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    const TextureFormat format = texture.GetTextureFormat();
    // Without mip maps only the base level exists, and the loop must not write beyond it.
    const int levels = texture.HasMipMap() ? CalculateMipMapCount(width, height, 1) : 1;
    for (int image = 0; image < texture.GetImageCount(); ++image)
        for (int level = 0; level < levels; ++level)
        {
            // Each side halves on its own and stops at 1: level 3 of a 16 x 4 texture is 2 x 1,
            // not 2 x 0.
            const int w = std::max(width >> level, 1);
            const int h = std::max(height >> level, 1);
            // The address is image start plus level offset. Level 2 of image 1 gets 16 * 2 + 1 + 1
            // = 34. The + 1 makes the first level of the first image 1 instead of 0, so zeroed
            // memory does not pass for filled. With more than 16 images the values of neighbouring
            // levels would overlap.
            std::memset(texture.GetRawImageData() + size_t(image) * size_t(texture.GetCompleteImageSize()) +
                            size_t(CalculateMipMapOffset(width, height, format, level)),
                        16 * level + image + 1, size_t(CalculateImageSize(w, h, format)));
        }
}

std::vector<UInt8> LevelBytes(const std::vector<UInt8>& bytes, int width, int height, TextureFormat format, int level)
{
    const size_t offset = size_t(CalculateMipMapOffset(width, height, format, level));
    const size_t size = size_t(CalculateImageSize(std::max(width >> level, 1), std::max(height >> level, 1), format));
    // A level that is not wholly inside the data gives an empty vector instead of a read past the
    // end. Level 1 of a 16 x 4 RGBA chain starts at 256 and takes 64 bytes, so it needs at least
    // 320.
    if (offset + size > bytes.size())
        return {};
    return std::vector<UInt8>(bytes.begin() + std::ptrdiff_t(offset), bytes.begin() + std::ptrdiff_t(offset + size));
}
