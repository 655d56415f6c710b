#pragma once

// The texture tests' world: the object model, and a null device that keeps
// what every texture call was given (upload bytes copied exactly, so that
// AddressSanitizer sees a read past the pixels handed over).

#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

struct TextureUploadRecord
{
    TextureID texture = 0;
    int dimension = 0;
    std::vector<UInt8> bytes;
    int width = 0;
    int height = 0;
    int format = 0;
    int mipCount = 0;
    UInt32 flags = 0;
    int skipMipLevels = 0;
    int usage = 0;
    int colorSpace = 0;
    // Cube uploads: bytes of one face. Volume uploads: the depth, and the
    // bytes of every slice.
    int faceDataSize = 0;
};

struct TextureParamsRecord
{
    TextureID texture = 0;
    int dimension = 0;
    int filter = 0;
    int wrap = 0;
    int aniso = 0;
    bool hasMipMap = false;
    bool sRGB = false;
};

class TextureRecordingDevice : public GfxDeviceNull
{
public:
    void SetTextureParams(TextureID texture, TextureDimension dimension, int filter, int wrap, int anisoLevel,
                          bool hasMipMap, bool sRGB) override;
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const UInt8* data, int dataSize, int width,
                         int height, int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int usage,
                         int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const UInt8* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, int format) override;
    void UploadTextureCube(TextureID texture, const UInt8* data, int dataSize, int faceDataSize, int size, int format,
                           int mipCount) override;
    void UploadTexture3D(TextureID texture, const UInt8* data, int dataSize, int width, int height, int depth,
                         int format, int mipCount, UInt32 uploadFlags) override;
    void DeleteTexture(TextureID texture) override;

    void Clear();

    std::vector<TextureUploadRecord> uploads;
    // Sub-rectangle uploads: width and height of the rectangle, x and y in
    // skipMipLevels and usage, the mip level in mipCount.
    std::vector<TextureUploadRecord> subUploads;
    std::vector<TextureUploadRecord> cubeUploads;
    std::vector<TextureUploadRecord> volumeUploads;
    std::vector<TextureParamsRecord> params;
    std::vector<TextureID> deleted;
    // Runs inside every 2D upload, after it was recorded.
    std::function<void()> onUpload;
};

// Installs the recording device over the object model; restores the
// process-wide texture knobs afterwards.
class TextureTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    ObjectHandle<Texture2D> MakeTexture();
    // A texture whose level l of image i is filled with the byte 16 * l + i + 1.
    ObjectHandle<Texture2D> MakeFilledTexture(int width, int height, TextureFormat format, bool mipMap,
                                              int imageCount = 1);

    TextureRecordingDevice m_Device;
    GfxDevice* m_Previous = nullptr;
};

// Fills level l of image i of a texture with the byte 16 * l + i + 1.
void FillLevels(Texture2D& texture);
// Bytes of level `level` of a chain of (width, height, format) inside bytes.
std::vector<UInt8> LevelBytes(const std::vector<UInt8>& bytes, int width, int height, TextureFormat format, int level);
