/*
 * Converts small images with Image::BlitImage and compares the resulting bytes with values worked
 * out by hand. Single pixels go through ConvertPixel for the format tables and round trips, while
 * AlphaImage and Pixels turn one-byte-per-pixel images into plain number lists for the scaling and
 * copying tests. The tests share no state: each builds its own images, fills them through
 * GetImageData and blits before reading. Destinations are often prefilled with a marker, so that
 * bytes a blit left alone can be told from bytes it wrote.
 */
#include "Runtime/Graphics/Image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// One pixel of a format converted into another.
Bytes ConvertPixel(TextureFormat from, const Bytes& pixel, TextureFormat to)
{
    // The pixel must hold exactly one pixel of the source format, since its own size decides how
    // much is copied into the 1 x 1 image.
    Image source(1, 1, from);
    std::memcpy(source.GetImageData(), pixel.data(), pixel.size());
    Image destination(1, 1, to);
    // A byte the blit fails to write stays 0xCD and shows up in the comparison. The whole row is
    // returned, so an expected value must be as long as the destination's row.
    std::memset(destination.GetImageData(), 0xCD, size_t(destination.GetRowBytes()));
    destination.BlitImage(source);
    return Bytes(destination.GetImageData(), destination.GetImageData() + destination.GetRowBytes());
}

struct ConversionCase
{
    const char* what;
    TextureFormat from;
    Bytes pixel;
    TextureFormat to;
    Bytes expected;
};

TEST(PixelBlitter, ConvertsChannelByChannel)
{
    // Four different bytes, so that a swapped or repeated channel cannot go unnoticed.
    const Bytes rgba = {0x12, 0x34, 0x56, 0x78};
    // The 16-bit formats are stored low byte first. {0x3F, 0x8C} is 0x8C3F, read as alpha 8, red
    // C, green 3, blue F. {0x47, 0xB3} is 0xB347, which splits into red 22, green 26 and blue 7;
    // green has six bits and widens to 26 * 4 + 1 = 0x69.
    const ConversionCase cases[] = {
        // Byte layouts of the 8-bit formats.
        {"RGBA to ARGB", 4, rgba, 5, {0x78, 0x12, 0x34, 0x56}},
        {"RGBA to BGRA", 4, rgba, 37, {0x56, 0x34, 0x12, 0x78}},
        {"RGBA to RGB", 4, rgba, 3, {0x12, 0x34, 0x56}},
        {"RGBA to RGB (8)", 4, rgba, 8, {0x12, 0x34, 0x56}},
        {"RGBA to alpha", 4, rgba, 1, {0x78}},
        {"ARGB to RGBA", 5, {0x78, 0x12, 0x34, 0x56}, 4, rgba},
        {"BGRA to RGBA", 37, {0x56, 0x34, 0x12, 0x78}, 4, rgba},
        // Missing channels: colour 0, alpha full.
        {"alpha to RGBA", 1, {0x9C}, 4, {0, 0, 0, 0x9C}},
        {"alpha to RGB", 1, {0x9C}, 3, {0, 0, 0}},
        {"RGB to ARGB", 3, {0x12, 0x34, 0x56}, 5, {0xFF, 0x12, 0x34, 0x56}},
        {"RGB to alpha", 8, {0x12, 0x34, 0x56}, 1, {0xFF}},
        // Widening repeats the high bits: 0xC becomes 0xCC, 5-bit 22 becomes 0xB5.
        {"4444 to RGBA", 2, {0x3F, 0x8C}, 4, {0xCC, 0x33, 0xFF, 0x88}},
        {"4444 white to RGBA", 2, {0xFF, 0xFF}, 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"565 to RGBA", 7, {0x47, 0xB3}, 4, {0xB5, 0x69, 0x39, 0xFF}},
        {"565 white to BGRA", 7, {0xFF, 0xFF}, 37, {0xFF, 0xFF, 0xFF, 0xFF}},
        // Narrowing keeps the high bits.
        {"RGBA to 4444", 4, rgba, 2, {0x35, 0x71}},
        {"RGBA to 565", 4, rgba, 7, {0xAA, 0x11}},
        {"4444 to 565", 2, {0x3F, 0x8C}, 7, {0x9F, 0xC9}},
        {"565 to 4444", 7, {0x47, 0xB3}, 2, {0x63, 0xFB}},
        {"alpha to 565", 1, {0x9C}, 7, {0x00, 0x00}},
    };
    for (const ConversionCase& c : cases)
        EXPECT_EQ(ConvertPixel(c.from, c.pixel, c.to), c.expected) << c.what;
}

TEST(PixelBlitter, EightBitFormatsConvertWithoutLoss)
{
    // Opaque, so that formats without alpha lose nothing either.
    const Bytes opaque = {0x12, 0x34, 0x56, 0xFF};
    const TextureFormat formats[] = {3, 4, 5, 8, 37};
    for (TextureFormat a : formats)
    {
        // The reference is the colour as format a stores it, so the trip a to b to a is compared
        // in a's own layout and not in RGBA.
        const Bytes inA = ConvertPixel(4, opaque, a);
        for (TextureFormat b : formats)
            EXPECT_EQ(ConvertPixel(b, ConvertPixel(a, inA, b), a), inA) << a << " -> " << b << " -> " << a;
    }
    // With translucent alpha among the formats that have it.
    const Bytes translucent = {0x12, 0x34, 0x56, 0x78};
    // Formats 3 and 8 are left out because they drop alpha, which would come back as 0xFF instead
    // of 0x78.
    for (TextureFormat a : {4, 5, 37})
    {
        const Bytes inA = ConvertPixel(4, translucent, a);
        for (TextureFormat b : {4, 5, 37})
            EXPECT_EQ(ConvertPixel(b, ConvertPixel(a, inA, b), a), inA) << a << " -> " << b << " -> " << a;
    }
}

TEST(PixelBlitter, FloatFormatLeavesTheDestinationUnchanged)
{
    Image floats(2, 2, kTexFormatARGBFloat);
    // Four pixels of four floats take 64 bytes, and the four RGBA pixels below take 16. Source and
    // destination hold different bytes in both directions, so a conversion that did run would be
    // seen.
    std::memset(floats.GetImageData(), 0, 64);
    Image bytes(2, 2, kTexFormatRGBA32);
    std::memset(bytes.GetImageData(), 0x42, 16);
    bytes.BlitImage(floats, BlitBilinearScale);
    EXPECT_EQ(Bytes(bytes.GetImageData(), bytes.GetImageData() + 16), Bytes(16, 0x42));
    floats.BlitImage(bytes);
    EXPECT_EQ(Bytes(floats.GetImageData(), floats.GetImageData() + 64), Bytes(64, 0));
}

// Alpha8 images let a scaled row be read as plain numbers.
Image AlphaImage(int width, int height, const Bytes& values)
{
    // One byte per pixel, so values must hold no more than width * height entries.
    Image image(width, height, kTexFormatAlpha8);
    std::memcpy(image.GetImageData(), values.data(), values.size());
    return image;
}

Bytes Pixels(const Image& image)
{
    // Reads the pixels as one block, which relies on Alpha8 rows following each other without
    // padding.
    return Bytes(image.GetImageData(), image.GetImageData() + image.GetWidth() * image.GetHeight());
}

TEST(PixelBlitter, ScalingSamplesAtPixelCentres)
{
    struct Case
    {
        const char* what;
        ImageBlitMode mode;
        int sourceWidth, sourceHeight;
        Bytes source;
        int width, height;
        Bytes expected;
    };
    // A destination pixel x samples the source at (x + 0.5) * source / destination. Nearest 4 to 2
    // gives 1.0 and 3.0, hence the values 2 and 4; 3 to 2 gives 0.75 and 2.25, hence 1 and 3.
    // Bilinear takes off another 0.5: 2 to 4 gives -0.25, 0.25, 0.75 and 1.25, where the outer two
    // clamp to the edge pixels. Bilinear down averages 101 / 4 to 25.
    const Case cases[] = {
        {"nearest up",
         BlitNearestScale,
         2,
         2,
         {10, 20, 30, 40},
         4,
         4,
         {10, 10, 20, 20, 10, 10, 20, 20, 30, 30, 40, 40, 30, 30, 40, 40}},
        {"nearest down", BlitNearestScale, 4, 1, {1, 2, 3, 4}, 2, 1, {2, 4}},
        {"nearest 3 to 2", BlitNearestScale, 3, 1, {1, 2, 3}, 2, 1, {1, 3}},
        {"bilinear up", BlitBilinearScale, 2, 1, {0, 100}, 4, 1, {0, 25, 75, 100}},
        {"bilinear down", BlitBilinearScale, 2, 2, {10, 20, 30, 41}, 1, 1, {25}},
        {"bilinear vertical", BlitBilinearScale, 1, 2, {0, 200}, 1, 4, {0, 50, 150, 200}},
        {"equal sizes copy", BlitBilinearScale, 2, 1, {7, 9}, 2, 1, {7, 9}},
    };
    for (const Case& c : cases)
    {
        const Image source = AlphaImage(c.sourceWidth, c.sourceHeight, c.source);
        Image destination(c.width, c.height, kTexFormatAlpha8);
        destination.BlitImage(source, c.mode);
        EXPECT_EQ(Pixels(destination), c.expected) << c.what;
    }
}

TEST(PixelBlitter, CopyConvertsOnlyTheOverlap)
{
    // The overlap is 2 x 3: the third source column is dropped, and the fourth destination row
    // keeps its marker.
    const Image source = AlphaImage(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Image destination = AlphaImage(2, 4, Bytes(8, 0xEE));
    destination.BlitImage(source, BlitCopy);
    EXPECT_EQ(Pixels(destination), (Bytes{1, 2, 4, 5, 7, 8, 0xEE, 0xEE}));

    // A wider destination keeps the columns past the source's width.
    Image wide = AlphaImage(4, 1, Bytes(4, 0xEE));
    wide.BlitImage(AlphaImage(2, 2, {1, 2, 3, 4}), BlitCopy);
    EXPECT_EQ(Pixels(wide), (Bytes{1, 2, 0xEE, 0xEE}));
}

TEST(PixelBlitter, HonoursRowPitchOfBothSides)
{
    // A 2 x 2 view inside a 4 x 3 RGB image converted to a packed RGBA image.
    Image big(4, 3, kTexFormatRGB24);
    // Each byte holds its own offset, so the expected values tell directly where a pixel was read.
    for (int i = 0; i < 36; ++i)
        big.GetImageData()[i] = uint8_t(i);
    // The view starts at 1 * 12 + 1 * 3 = 15 and its second row at 27. Stepping by the view's own
    // 6 bytes instead of the big image's 12 would read 21 there.
    const ImageReference view = big.ClipImage(1, 1, 2, 2);
    Image packed(2, 2, kTexFormatRGBA32);
    packed.BlitImage(view);
    const Bytes expected = {15, 16, 17, 255, 18, 19, 20, 255, 27, 28, 29, 255, 30, 31, 32, 255};
    EXPECT_EQ(Bytes(packed.GetImageData(), packed.GetImageData() + 16), expected);
}
} // namespace
