#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureSettings.h"

#include <gtest/gtest.h>

namespace
{
struct FormatFacts
{
    TextureFormat format;
    bool valid;
    bool compressed;
    bool imageFormat;
    int bytesPerPixel;
};

TEST(TextureFormat, PredicatesAndBytesPerPixel)
{
    const FormatFacts cases[] = {
        {0, false, false, false, 0},  {1, true, false, true, 1},    {2, true, false, true, 2},
        {3, true, false, true, 3},    {4, true, false, true, 4},    {5, true, false, true, 4},
        {6, true, false, true, 16},   {7, true, false, true, 2},    {8, true, false, true, 3},
        {9, true, false, false, 2},   {10, true, true, false, 0},   {12, true, true, false, 0},
        {13, true, true, false, 0},   {20, true, true, false, 0},   {21, false, false, false, 0},
        {29, false, false, false, 0}, {30, true, true, false, 0},   {33, true, true, false, 0},
        {36, true, true, false, 0},   {37, true, false, true, 4},   {38, true, true, false, 0},
        {40, true, true, false, 0},   {41, false, false, false, 0}, {-1, false, false, false, 0},
    };
    for (const FormatFacts& facts : cases)
    {
        SCOPED_TRACE(facts.format);
        EXPECT_EQ(IsValidTextureFormat(facts.format), facts.valid);
        EXPECT_EQ(IsCompressedTextureFormat(facts.format), facts.compressed);
        EXPECT_EQ(IsImageFormatSupported(facts.format), facts.imageFormat);
        EXPECT_EQ(GetBytesFromTextureFormat(facts.format), facts.bytesPerPixel);
        EXPECT_EQ(GetRowBytesFromWidthAndFormat(7, facts.format), 7 * facts.bytesPerPixel);
    }
    EXPECT_TRUE(IsDepthRTFormat(1));
    EXPECT_TRUE(IsDepthRTFormat(3));
    EXPECT_FALSE(IsDepthRTFormat(0));
    EXPECT_FALSE(IsDepthRTFormat(2));
}

struct SizeCase
{
    int width;
    int height;
    TextureFormat format;
    int bytes;
};

TEST(TextureFormat, CalculateImageSizeRules)
{
    const SizeCase cases[] = {
        {5, 5, 10, 32},    // partial DXT blocks count whole
        {1, 1, 12, 16},    // one 16-byte block
        {4, 4, 32, 32},    // PVRTC 4 bpp floor of 8 x 8
        {8, 4, 30, 32},    // PVRTC 2 bpp floor of 16 x 8
        {32, 16, 31, 128}, // above the floor: 32 x 16 x 2 / 8
        {2, 2, 34, 8},     // ETC floor of 4 x 4
        {5, 5, 35, 32},    // ATC like DXT colour
        {5, 5, 36, 64},    // ATC with alpha like DXT with alpha
        {16, 16, 38, 0},   // reserved formats occupy nothing
        {16, 16, 40, 0},
        {3, 5, 19, 128}, // blocked: 4 x 8 x 32 / 8
        {3, 2, 3, 18},   // uncompressed: row bytes x height
        {3, 2, 37, 24},
        {3, 2, 6, 96},
        // Blocked formats at an odd size: 9 x 5 rounds up per block size.
        {9, 5, 13, 64},  // 16 x 8, 4 bpp
        {9, 5, 14, 128}, // 16 x 8, 8 bpp
        {9, 5, 15, 128},
        {9, 5, 16, 192}, // 12 x 8, 16 bpp
        {9, 5, 17, 192},
        {9, 5, 18, 192},
        {9, 5, 19, 384}, // 12 x 8, 32 bpp
        {9, 5, 20, 64},  // 16 x 8, 4 bpp
        // 32-bit arithmetic: a product past 32 bits wraps, without undefined behaviour.
        {65536, 65536, 4, 0},
    };
    for (const SizeCase& size : cases)
    {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << " format " << size.format);
        EXPECT_EQ(CalculateImageSize(size.width, size.height, size.format), size.bytes);
    }
}

TEST(TextureFormat, MipChainOffsetsHalveEachSideOnItsOwn)
{
    // 16 x 4 RGBA: levels 16 x 4, 8 x 2, 4 x 1, 2 x 1, 1 x 1.
    const int offsets[] = {0, 256, 320, 336, 344, 348};
    for (int level = 0; level < 6; ++level)
        EXPECT_EQ(CalculateMipMapOffset(16, 4, kTexFormatRGBA32, level), offsets[level]) << level;
    EXPECT_EQ(CalculateMipMapCount(16, 4, 1), 5);
    EXPECT_EQ(CalculateImageMipMapSize(16, 4, kTexFormatRGBA32), 348);

    EXPECT_EQ(CalculateImageMipMapSize(4, 4, kTexFormatRGBA32), 64 + 16 + 4);
    EXPECT_EQ(CalculateImageMipMapSize(256, 1, kTexFormatRGBA32), 4 * 511); // 9 levels, 256 down to 1 wide
    // Compressed chains keep their per-level floors: 8 x 8 PVRTC 4 bpp is 32 bytes at every level.
    EXPECT_EQ(CalculateImageMipMapSize(8, 8, kTexFormatPVRTC_RGB4), 4 * 32);
    EXPECT_EQ(CalculateMipMapOffset(0, 8, kTexFormatRGBA32, 3), 0);
    EXPECT_EQ(CalculateMipMapOffset(8, 0, kTexFormatRGBA32, 3), 0);
    // Past 31 levels the shift stays at 31: every further level is 1 x 1.
    EXPECT_EQ(CalculateMipMapOffset(2, 1, kTexFormatRGBA32, 40), 8 + 39 * 4);
}

TEST(TextureFormat, MipMapCount)
{
    const int cases[][4] = {{1, 1, 1, 1}, {1024, 1, 1, 11}, {3, 3, 1, 2}, {256, 64, 1, 9}, {4, 4, 32, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(CalculateMipMapCount(c[0], c[1], c[2]), c[3]) << c[0] << " " << c[1] << " " << c[2];
}
} // namespace
