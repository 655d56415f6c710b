/*
 * Checks how a texture upload becomes GL calls, using the recorded call strings instead of a
 * picture. Chain supplies a buffer of the size that the mip levels need, and TexImages picks the
 * uncompressed uploads out of the recording in the order they were made. The calls are cleared
 * between uploads within a test, because TexImages looks at the whole recording.
 */
#include "RecordedGLESDeviceFixture.h"

#include "Runtime/Graphics/TextureSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// 4-byte pixels of every level of a width × height chain.
std::vector<uint8_t> Chain(int width, int height, int levels)
{
    // Each side stops at 1 while the other still halves. For 64 × 32 and 7 levels that is 2048 +
    // 512 + 128 + 32 + 8 + 2 + 1 = 2731 pixels, or 10924 bytes.
    size_t bytes = 0;
    for (int level = 0; level < levels; ++level)
        bytes += size_t(std::max(width >> level, 1)) * size_t(std::max(height >> level, 1)) * 4;
    return std::vector<uint8_t>(bytes, 0x40);
}

std::vector<std::string> TexImages()
{
    std::vector<std::string> uploads;
    // rfind from position 0 matches only at the start, so glCompressedTexImage2D calls are not
    // collected.
    for (const std::string& call : GetGlesRecording()->calls)
        if (call.rfind("glTexImage2D", 0) == 0)
            uploads.push_back(call);
    return uploads;
}

TEST_F(RecordedGLESDeviceTest, LevelsSkippedOrTooLargeShiftTheGLLevels)
{
    GetGraphicsCaps().hasMipMaxLevel = true;
    GetGraphicsCaps().maxTextureSize = 1024;
    const std::vector<uint8_t> chain = Chain(64, 32, 7);
    m_Device->UploadTexture2D(1, kTexDim2D, chain.data(), int(chain.size()), 64, 32, kTexFormatRGBA32, 7, 0, 0, 0, 0);
    std::vector<std::string> uploads = TexImages();
    // Fatal, because the lines below index into the vector.
    ASSERT_EQ(uploads.size(), 7u);
    EXPECT_EQ(uploads[0], "glTexImage2D(0x0DE1, 0, 6408, 64, 32, 0, 0x1908, 0x1401, ptr)");
    EXPECT_EQ(uploads[6], "glTexImage2D(0x0DE1, 6, 6408, 1, 1, 0, 0x1908, 0x1401, ptr)");
    Calls().clear();
    // Skipping two levels drops 64 × 32 and 32 × 16, so 16 × 8 becomes GL level 0 and five uploads
    // remain.
    m_Device->UploadTexture2D(1, kTexDim2D, chain.data(), int(chain.size()), 64, 32, kTexFormatRGBA32, 7, 0, 2, 0, 0);
    uploads = TexImages();
    ASSERT_EQ(uploads.size(), 5u);
    EXPECT_EQ(uploads[0], "glTexImage2D(0x0DE1, 0, 6408, 16, 8, 0, 0x1908, 0x1401, ptr)");
    EXPECT_EQ(uploads[4], "glTexImage2D(0x0DE1, 4, 6408, 1, 1, 0, 0x1908, 0x1401, ptr)");
    EXPECT_EQ(Count("glTexParameteri(0x0DE1, 0x813D, 6)"), 1);

    // The whole 8192 × 1 chain fits a maximum size of 8192: its 1 × 1
    // level is GL level 13.
    GetGraphicsCaps().maxTextureSize = 8192;
    // 8192 is 2 to the power 13, which makes 14 levels, 0 to 13; the height is 1 in all of them.
    const std::vector<uint8_t> wide = Chain(8192, 1, 14);
    Calls().clear();
    m_Device->UploadTexture2D(1, kTexDim2D, wide.data(), int(wide.size()), 8192, 1, kTexFormatRGBA32, 14, 0, 0, 0, 0);
    uploads = TexImages();
    ASSERT_EQ(uploads.size(), 14u);
    EXPECT_EQ(uploads[13], "glTexImage2D(0x0DE1, 13, 6408, 1, 1, 0, 0x1908, 0x1401, ptr)");
}

TEST_F(RecordedGLESDeviceTest, ATCIsAlwaysDecompressed)
{
    // The format is marked as supported, so the decompression seen below cannot come from a
    // missing capability.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatATC_RGB4] = true;
    GetGraphicsCaps().maxTextureSize = 1024;
    // One 4 × 4 block of this format takes 8 bytes, the whole image here.
    const std::vector<uint8_t> block(8, 0);
    ::testing::internal::CaptureStdout();
    m_Device->UploadTexture2D(1, kTexDim2D, block.data(), 8, 4, 4, kTexFormatATC_RGB4, 1, 0, 0, 0, 0);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("WARNING: ATC texture format is not supported, decompressing texture\n"), std::string::npos);
    EXPECT_EQ(CountPrefix("glCompressedTexImage2D"), 0);
    EXPECT_EQ(TexImages().size(), 1u);
}
} // namespace
