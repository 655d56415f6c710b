#pragma once

// Shared by the font and text layout tests: the object model with a
// recording null device, a log recorder that keeps the source of each entry,
// and small fonts built in memory.

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One partial texture upload as the device received it.
struct SubUpload
{
    TextureID texture;
    int x;
    int y;
    int width;
    int height;
    int format;
    std::vector<UInt8> pixels;
};

// One whole-image upload as the device received it (mip level 0 first).
struct FullUpload
{
    TextureID texture;
    int width;
    int height;
    int format;
    std::vector<UInt8> pixels;
};

// The null device, also keeping the arguments of texture uploads.
class UploadRecordingDevice : public GfxDeviceNull
{
public:
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const UInt8* data, int dataSize, int width,
                         int height, int format, int mipCount, UInt32 uploadFlags, int skipMipLevels, int usage,
                         int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const UInt8* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, int format) override;

    std::vector<SubUpload> subUploads;
    std::vector<FullUpload> fullUploads;
};

// One log entry with its source.
struct FontLogEntry
{
    std::string message;
    std::string file;
    int line;
    int mode;
    int instanceID;
};

// Records every entry while it lives (one at a time).
class FontLog
{
public:
    FontLog();
    ~FontLog();
    FontLog(const FontLog&) = delete;
    FontLog& operator=(const FontLog&) = delete;

    const std::vector<FontLogEntry>& Entries() const;
    int Count(const std::string& message) const;
    void Clear();
};

// The object model and a recording device for each test.
class FontTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A reset font, destroyed with the test.
    Font& MakeFont();
    // A table font (not grid) with the given records, after-loaded.
    Font& MakeTableFont(const std::vector<CharacterInfo>& records, int fontSize = 0);
    Object* Keep(Object* object);

    UploadRecordingDevice m_Device;
    std::vector<std::string> m_Calls;

private:
    GfxDevice* m_Previous = nullptr;
    std::vector<InstanceID> m_Kept;
};

// A glyph record with index, vertex rectangle, uv rectangle and advance.
CharacterInfo MakeGlyph(UInt32 index, Rectf vert, Rectf uv, float width, int size = 0, int style = 0);
