/*
 * Checks the pixel operations of Image and the free functions that work on raw level memory:
 * resizing, clipping, border padding, mip chains and the copying of compressed blocks. Buffers are
 * small and filled with values derived from their position, or with a marker byte, so that each
 * expected byte can be worked out and a stray write shows. Row 0 is the first row in memory
 * throughout. Sizes of zero or less and formats without pixel data get as much attention as the
 * ordinary cases, because the operations must leave memory alone for them.
 */
#include "Runtime/Graphics/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Fills an Alpha8 image with 10 x row + column.
void FillGrid(ImageReference& image)
{
    // Row and column can be read back from a value as long as the width is at most 10: 21 is row
    // 2, column 1.
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            image.GetRowPtr(y)[x] = uint8_t(10 * y + x);
}

TEST(Image, ValidityOfDescriptions)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        bool hasData;
    };
    // The first three entries fail on their size and the next three on their format, although 4 x
    // 4 is a usable size.
    const Case cases[] = {
        {0, 4, 4, false}, {4, 0, 4, false}, {-1, 4, 4, false}, {4, 4, 9, false}, {4, 4, 10, false},
        {4, 4, 0, false}, {4, 4, 4, true},  {3, 5, 37, true},  {1, 1, 6, true},  {1, 1, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " format " << c.format);
        Image image(c.width, c.height, c.format);
        EXPECT_EQ(image.IsValid(), c.hasData);
        uint8_t storage[256];
        // A reference to memory owned by the caller must follow the same validity rules as an
        // image that owns its pixels.
        const ImageReference reference(c.width, c.height, 64, c.format, storage);
        EXPECT_EQ(reference.IsValid(), c.hasData);
        if (c.hasData)
        {
            EXPECT_EQ(image.GetRowBytes(), c.width * GetBytesFromTextureFormat(c.format));
            // Rows are packed without padding, so only the start of the block is sure to lie on a
            // 16-byte boundary. A 3-byte format at width 1 puts row 1 at offset 3.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(image.GetImageData()) % 16, 0u);
            // The block has 16 spare bytes behind the last row.
            std::memset(image.GetImageData(), 0, size_t(image.GetRowBytes() * c.height + 16));
        }
    }
}

TEST(Image, OperationsOnAnEmptyImageDoNothing)
{
    Image empty(0, 4, kTexFormatRGBA32);
    Image target(2, 2, kTexFormatRGBA32);
    std::memset(target.GetImageData(), 0x5A, 16);
    // The empty image serves first as the source and then as the destination. The 16 marker bytes
    // of the 2 x 2 target must survive both calls.
    target.BlitImage(empty, BlitBilinearScale);
    empty.BlitImage(target);
    PadImageBorder(empty, 1, 1);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(target.GetImageData()[i], 0x5A);
    // The clip reports 0 x 0, although the image was made as 0 x 4, and still carries the format.
    const ImageReference clipped = empty.ClipImage(0, 0, 2, 2);
    EXPECT_FALSE(clipped.IsValid());
    EXPECT_EQ(clipped.GetWidth(), 0);
    EXPECT_EQ(clipped.GetHeight(), 0);
    EXPECT_EQ(clipped.GetFormat(), kTexFormatRGBA32);
}

TEST(Image, ReformatToTheSameDescriptionKeepsTheStorage)
{
    Image image(4, 4, kTexFormatRGBA32);
    // With nothing to change, the pixels stay where they are and pointers taken earlier remain
    // usable, even though a scaling mode is passed.
    uint8_t* before = image.GetImageData();
    image.ReformatImage(4, 4, kTexFormatRGBA32, BlitBilinearScale);
    EXPECT_EQ(image.GetImageData(), before);
}

TEST(Image, ReformatFromItselfReadsTheOldPixels)
{
    Image image(2, 2, kTexFormatAlpha8);
    FillGrid(image); // 0 1 / 10 11
    // The image is both source and destination, so its old pixels must be read before they are
    // given up. Doubling with nearest sampling takes pixel (x / 2, y / 2): column 3 of row 2 comes
    // from column 1 of row 1, which is 11.
    image.ReformatImage(4, 4, kTexFormatAlpha8, BlitNearestScale);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetWidth(), 4);
    EXPECT_EQ(image.GetRowBytes(), 4);
    const uint8_t expected[4][4] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {10, 10, 11, 11}, {10, 10, 11, 11}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image.GetRowPtr(y)[x], expected[y][x]) << x << "," << y;

    // A new format at the same size converts in place.
    image.ReformatImage(4, 4, kTexFormatRGBA32);
    EXPECT_EQ(image.GetRowBytes(), 16);
    // The single byte of the old pixel, 10, becomes the fourth byte of the new one.
    EXPECT_EQ(image.GetRowPtr(2)[3], 10); // alpha of pixel (0, 2)
    EXPECT_EQ(image.GetRowPtr(2)[0], 0);  // no colour in an alpha-only source

    // An invalid description empties the image and records what was asked.
    image.ReformatImage(0, 3, kTexFormatRGB24);
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 3);
    EXPECT_EQ(image.GetFormat(), kTexFormatRGB24);
}

TEST(Image, ClipClampsToTheImage)
{
    Image image(4, 4, kTexFormatRGB24);
    struct Case
    {
        int x, y, width, height;
        int expectX, expectY, expectWidth, expectHeight;
    };
    // A start past the edge stops at the edge, so 6, 6 becomes 4, 4 with no area. A size is cut to
    // what remains, so x = 3 with width 5 leaves 1 column. A negative width counts as 0 and leaves
    // the height of 2 alone.
    const Case cases[] = {
        {-3, 2, 10, 10, 0, 2, 4, 2}, {1, 1, 2, 2, 1, 1, 2, 2},  {3, 0, 5, 1, 3, 0, 1, 1},
        {6, 6, 2, 2, 4, 4, 0, 0},    {1, 1, -5, 2, 1, 1, 0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << " x " << c.height);
        const ImageReference clipped = image.ClipImage(c.x, c.y, c.width, c.height);
        EXPECT_EQ(clipped.GetWidth(), c.expectWidth);
        EXPECT_EQ(clipped.GetHeight(), c.expectHeight);
        // The clip is a view into the same pixels. It must keep the full image's row size, or its
        // second row would be looked for in the wrong place.
        EXPECT_EQ(clipped.GetRowBytes(), image.GetRowBytes());
        EXPECT_EQ(clipped.GetFormat(), kTexFormatRGB24);
        // Rows are 4 * 3 = 12 bytes long, so a clip at (1, 1) begins at byte 3 + 12 = 15. Without
        // area there is no pixel to point at and the clip is invalid.
        if (c.expectWidth > 0 && c.expectHeight > 0)
            EXPECT_EQ(clipped.GetImageData(), image.GetImageData() + c.expectX * 3 + c.expectY * image.GetRowBytes());
        else
            EXPECT_FALSE(clipped.IsValid());
    }
}

TEST(Image, PadBorderRepeatsLastColumnRowAndCorner)
{
    Image image(4, 4, kTexFormatAlpha8);
    FillGrid(image);
    std::vector<uint8_t> before(image.GetImageData(), image.GetImageData() + 16);
    // The used area is the whole image, so there is no border to fill and no byte may change.
    PadImageBorder(image, 4, 4);
    EXPECT_EQ(std::vector<uint8_t>(image.GetImageData(), image.GetImageData() + 16), before);

    // Only 2 columns and 3 rows count as used. Columns 2 and 3 repeat column 1, row 3 repeats row
    // 2, and the corner takes the last used pixel, 21.
    PadImageBorder(image, 2, 3);
    const uint8_t expected[4][4] = {{0, 1, 1, 1}, {10, 11, 11, 11}, {20, 21, 21, 21}, {20, 21, 21, 21}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(image.GetRowPtr(y)[x], expected[y][x]) << x << "," << y;

    // Multi-byte pixels are copied whole.
    Image wide(3, 2, kTexFormatRGB24);
    for (int i = 0; i < 18; ++i)
        wide.GetImageData()[i] = uint8_t(i);
    // With one used pixel everything becomes a copy of it, so the bytes repeat 0, 1, 2. Repeating
    // single bytes instead of pixels would break that pattern.
    PadImageBorder(wide, 1, 1);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(wide.GetImageData()[i], uint8_t(i % 3)) << i;
}

TEST(Image, CreateMipMapAveragesCells)
{
    // 4 x 4 RGBA made of four 2 x 2 cells; the chain follows without gaps.
    const uint8_t cells[4][4] = {{200, 0, 0, 255}, {0, 100, 0, 255}, {0, 0, 50, 255}, {40, 40, 40, 0}};
    // The chain takes 64 + 16 + 4 = 84 bytes for 4 x 4, 2 x 2 and 1 x 1. The filler makes a level
    // that was not written stand out.
    std::vector<uint8_t> chain(size_t(CalculateImageMipMapSize(4, 4, kTexFormatRGBA32)), 0xEE);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            std::memcpy(&chain[size_t((y * 4 + x) * 4)], cells[(y / 2) * 2 + x / 2], 4);
    CreateMipMap(chain.data(), 4, 4, 4, kTexFormatRGBA32);
    // The 2 x 2 level starts right behind the 64 bytes of the first. Each of its pixels averages
    // four equal ones and so must match its cell exactly.
    for (int cell = 0; cell < 4; ++cell)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(chain[size_t(64 + cell * 4 + c)], cells[cell][c]) << cell << " " << c;
    // The 1 x 1 level is the rounded mean of the four.
    const uint8_t mean[4] = {60, 35, 23, 191};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(chain[size_t(80 + c)], mean[c]) << c;
}

// Sizes are in pixels, while the byte counts follow from whole blocks. A 6 x 6 DXT1 level needs 2
// x 2 blocks of 8 bytes: rows of 16 bytes, 32 in all.
struct CompressedCopyCase
{
    TextureFormat format;
    int sourceWidth, sourceHeight;
    int destinationWidth, destinationHeight;
    size_t sourceBytes;
    size_t destinationBytes;
    size_t sourceRowBytes;
    size_t destinationRowBytes;
};

TEST(Image, BlitCopyCompressedCopiesBlockRows)
{
    const CompressedCopyCase cases[] = {
        {kTexFormatDXT1, 6, 6, 8, 8, 32, 32, 16, 16},  // same grid: nothing to clear
        {kTexFormatDXT1, 6, 6, 16, 8, 32, 64, 16, 32}, // rows of 16 bytes into rows of 32
        {kTexFormatDXT5, 4, 4, 8, 12, 16, 96, 16, 32}, // 16-byte blocks, rows below cleared
        {kTexFormatETC_RGB4, 5, 3, 8, 8, 16, 32, 16, 16},
        {13, 8, 8, 16, 8, 32, 64, 32, 64}, // blocked: 8 x 8 blocks of 32 bytes
    };
    for (const CompressedCopyCase& c : cases)
    {
        SCOPED_TRACE(c.format);
        std::vector<uint8_t> source(c.sourceBytes);
        // Source bytes run from 1 to at most 32, so they cannot be mistaken for cleared bytes (0)
        // or untouched ones (0xAA).
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = uint8_t(i + 1);
        for (bool clearRest : {true, false})
        {
            std::vector<uint8_t> destination(c.destinationBytes, 0xAA);
            BlitCopyCompressedImage(c.format, source.data(), c.sourceWidth, c.sourceHeight, destination.data(),
                                    c.destinationWidth, c.destinationHeight, clearRest);
            const size_t sourceRows = c.sourceBytes / c.sourceRowBytes;
            for (size_t i = 0; i < destination.size(); ++i)
            {
                // Maps a byte of the destination back to the source. For 6 x 6 into 16 x 8, byte
                // 40 is row 1, column 8, which is source byte 16 + 8 = 24 with the value 25. Byte
                // 20 lies right of the 16 copied bytes and is cleared or left alone.
                const size_t row = i / c.destinationRowBytes, column = i % c.destinationRowBytes;
                uint8_t expected = clearRest ? 0 : 0xAA;
                if (row < sourceRows && column < c.sourceRowBytes)
                    expected = source[row * c.sourceRowBytes + column];
                ASSERT_EQ(destination[i], expected) << "byte " << i << " clear " << clearRest;
            }
        }
    }
}

TEST(Image, BlitCopyCompressedCopiesNothingForPVRTC)
{
    // PVRTC blocks are stored in Morton order and not row by row, so copying block rows into a
    // larger level would scramble the picture.
    const std::vector<uint8_t> source(32, 0x11); // an 8 x 8 PVRTC 4 bpp level
    for (TextureFormat format : {TextureFormat(kTexFormatPVRTC_RGB4), TextureFormat(kTexFormatPVRTC_RGBA2), 38})
    {
        std::vector<uint8_t> destination(size_t(CalculateImageSize(16, 16, kTexFormatPVRTC_RGB4)), 0xAA);
        BlitCopyCompressedImage(format, source.data(), 8, 8, destination.data(), 16, 16, false);
        EXPECT_EQ(destination, std::vector<uint8_t>(destination.size(), 0xAA)) << format;
        if (format == 38)
            continue; // occupies no bytes: nothing to clear
        // With clearing requested the whole level turns to zero, since no part of it was copied.
        // The buffer is sized for 4 bits per pixel and the 2-bit format fills less of it, so only
        // that format's own size is compared.
        BlitCopyCompressedImage(format, source.data(), 8, 8, destination.data(), 16, 16, true);
        const size_t cleared = size_t(CalculateImageSize(16, 16, format));
        EXPECT_EQ(std::vector<uint8_t>(destination.begin(), destination.begin() + std::ptrdiff_t(cleared)),
                  std::vector<uint8_t>(cleared, 0))
            << format;
    }
}

TEST(Image, BlitCopyCompressedIgnoresADestinationWithoutArea)
{
    const std::vector<uint8_t> source(32, 0x11);
    std::vector<uint8_t> destination(64, 0xAA);
    for (TextureFormat format : {TextureFormat(kTexFormatDXT1), TextureFormat(kTexFormatRGBA32)})
    {
        // Clearing is requested in both calls, so a negative width or a zero height must be caught
        // before it becomes a byte count. This holds for block formats and plain ones alike.
        BlitCopyCompressedImage(format, source.data(), 4, 4, destination.data(), -4, 4, true);
        BlitCopyCompressedImage(format, source.data(), 4, 4, destination.data(), 4, 0, true);
    }
    EXPECT_EQ(destination, std::vector<uint8_t>(64, 0xAA));
}

TEST(Image, ErrorPictureIsAQuestionMarkBottomRowFirst)
{
    // The first string is the bottom of the picture: the dot comes first, then a gap, the stem and
    // the curved top.
    const char* rows[8] = {"WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW",
                           "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW"};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t* pixel = &kErrorImageRGB24[(y * 8 + x) * 3];
            const bool red = rows[y][x] == 'R';
            // White and red both have a full red channel, so only green and blue tell them apart.
            // Pixel (3, 0), the first red one, starts at byte 9.
            EXPECT_EQ(pixel[0], 255);
            EXPECT_EQ(pixel[1], red ? 0 : 255) << x << "," << y;
            EXPECT_EQ(pixel[2], red ? 0 : 255) << x << "," << y;
        }
}
} // namespace
