/*
 * Checks PNG decoding and encoding against pixels worked out by hand or by formula. For decoding,
 * a PNGDescription is written to a file in memory, decoded into an Image through an
 * ImageBufferDestination and compared row by row, with the file's top row expected in the image's
 * last row. Damaged copies of a small file must then fail. The encoder is checked by decoding its
 * output again, by reading the colour type from the header and by comparing the file it writes
 * with the buffer it fills.
 */
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageBufferDestination.h"
#include "Tests/Graphics/ImageCodecTestSupport.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <png.h>

namespace
{
using Bytes = std::vector<uint8_t>;

// Expected pixels as bytes A, R, G, B, rows top first.
struct PNGCase
{
    const char* what;
    PNGDescription file;
    std::vector<Bytes> expectedRows;
};

PNGDescription Describe(int width, int height, int bitDepth, int colourType, std::vector<Bytes> rows)
{
    // Rows are given as the file packs them, so a row of 8 pixels at 1 bit is a single byte.
    // Palette, transparency, gamma and interlacing keep their defaults until the caller sets them
    // on the result.
    PNGDescription description;
    description.width = width;
    description.height = height;
    description.bitDepth = bitDepth;
    description.colourType = colourType;
    description.rows = std::move(rows);
    return description;
}

std::vector<PNGCase> DecodeCases()
{
    std::vector<PNGCase> cases;
    // The leftmost pixel is the highest bit: 0b10110001 reads 1 0 1 1 0 0 0 1. A set bit becomes
    // 255 and not 1, and alpha is opaque.
    cases.push_back({"1-bit grey",
                     Describe(8, 2, 1, PNG_COLOR_TYPE_GRAY, {{0b10110001}, {0b01001110}}),
                     {{255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255,
                       255, 0,   0,   0,   255, 0, 0, 0, 255, 0,   0,   0,   255, 255, 255, 255},
                      {255, 0,   0,   0,   255, 255, 255, 255, 255, 0,   0,   0,   255, 0, 0, 0,
                       255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0}}});
    cases.push_back(
        {"8-bit grey",
         Describe(3, 2, 8, PNG_COLOR_TYPE_GRAY, {{0, 100, 255}, {7, 8, 9}}),
         {{255, 0, 0, 0, 255, 100, 100, 100, 255, 255, 255, 255}, {255, 7, 7, 7, 255, 8, 8, 8, 255, 9, 9, 9}}});
    // The second pixel is fully transparent but keeps its grey of 60: alpha is neither multiplied
    // into the colour nor used to clear it.
    cases.push_back({"grey with alpha",
                     Describe(2, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {{50, 200, 60, 0}}),
                     {{200, 50, 50, 50, 0, 60, 60, 60}}});
    {
        PNGDescription palette = Describe(3, 1, 8, PNG_COLOR_TYPE_PALETTE, {{0, 1, 2}});
        palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
        cases.push_back({"palette", palette, {{255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255}}});
        // The list is shorter than the palette. Entries 0 and 1 get alpha 0 and 128, and entry 2,
        // which it does not reach, stays opaque.
        palette.transparency = {0, 128};
        cases.push_back({"palette with transparency", palette, {{0, 255, 0, 0, 128, 0, 255, 0, 255, 0, 0, 255}}});
        // Four 2-bit indices share one byte, highest bits first: 00 01 10 11 select entries 0, 1,
        // 2 and 3.
        PNGDescription packed = Describe(4, 1, 2, PNG_COLOR_TYPE_PALETTE, {{0b00011011}});
        packed.palette = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
        cases.push_back(
            {"2-bit palette", packed, {{255, 10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120}}});
    }
    cases.push_back({"RGB",
                     Describe(2, 2, 8, PNG_COLOR_TYPE_RGB, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}),
                     {{255, 1, 2, 3, 255, 4, 5, 6}, {255, 7, 8, 9, 255, 10, 11, 12}}});
    cases.push_back(
        {"RGBA", Describe(2, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA, {{1, 2, 3, 4, 5, 6, 7, 8}}), {{4, 1, 2, 3, 8, 5, 6, 7}}});
    // Each sample is cut to its high byte. Red 0xAB12 must give 0xAB, whereas scaling it to the
    // nearest 8-bit value would give 0xAA.
    cases.push_back({"16-bit RGBA",
                     Describe(1, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA, {{0xAB, 0x12, 0xCD, 0x34, 0xEF, 0x56, 0x80, 0x01}}),
                     {{0x80, 0xAB, 0xCD, 0xEF}}});
    {
        // Adam7: every pixel distinct, so a pass written to the wrong place shows.
        std::vector<Bytes> rows;
        // With 10 x 9 pixels the picture reaches past one 8 x 8 Adam7 tile in both directions, so
        // partly filled tiles are covered too.
        std::vector<Bytes> expected;
        for (int y = 0; y < 9; ++y)
        {
            Bytes row, argb;
            for (int x = 0; x < 10; ++x)
            {
                // No value wraps at this size: red ends at 180, green at 200, and alpha stays at
                // 238 or more. Pixel (3, 2) is 60, 50, 5, 250 in the file and 250, 60, 50, 5 when
                // decoded.
                const uint8_t r = uint8_t(x * 20), g = uint8_t(y * 25), b = uint8_t(x + y), a = uint8_t(255 - x - y);
                row.insert(row.end(), {r, g, b, a});
                argb.insert(argb.end(), {a, r, g, b});
            }
            rows.push_back(row);
            expected.push_back(argb);
        }
        PNGDescription interlaced = Describe(10, 9, 8, PNG_COLOR_TYPE_RGB_ALPHA, rows);
        interlaced.interlaced = true;
        cases.push_back({"Adam7 interlaced", interlaced, expected});
    }
    {
        // File gamma 1.0 shown on a screen of gamma 2.0: value' = 255 (value / 255)^(1 / 2).
        PNGDescription gamma = Describe(3, 1, 8, PNG_COLOR_TYPE_RGB, {{0, 64, 255, 16, 128, 200, 1, 2, 3}});
        gamma.gamma = 1.0;
        Bytes expected;
        for (size_t i = 0; i < 9; ++i)
        {
            // An opaque alpha goes in front of each red sample, so 9 samples become 12 bytes.
            // Alpha takes no part in the gamma correction.
            if (i % 3 == 0)
                expected.push_back(255);
            // A sample of 64 gives 255 * sqrt(64 / 255) = 127.75, which rounds to 128.
            expected.push_back(uint8_t(std::floor(255.0 * std::pow(gamma.rows[0][i] / 255.0, 0.5) + 0.5)));
        }
        cases.push_back({"gamma chunk", gamma, {expected}});
    }
    return cases;
}

TEST(ImagePNG, DecodesEveryColourTypeToARGBBottomRowFirst)
{
    for (const PNGCase& c : DecodeCases())
    {
        SCOPED_TRACE(c.what);
        const Bytes file = WriteTestPNG(c.file);
        ASSERT_FALSE(file.empty());
        Image image;
        ImageBufferDestination destination(image);
        ASSERT_TRUE(DecodePNGImage(file.data(), file.size(), destination));
        ASSERT_EQ(image.GetFormat(), kTexFormatARGB32);
        ASSERT_EQ(image.GetWidth(), c.file.width);
        ASSERT_EQ(image.GetHeight(), c.file.height);
        for (int row = 0; row < c.file.height; ++row)
        {
            // Expected rows run from the top and stored rows from the bottom, so PNG row 0 is
            // found in row height - 1.
            const uint8_t* stored = image.GetRowPtr(c.file.height - 1 - row);
            const Bytes actual(stored, stored + c.file.width * 4);
            const Bytes& expected = c.expectedRows[size_t(row)];
            // The library's gamma correction may round differently from the formula in
            // DecodeCases, so one step of difference is allowed. All other cases must match
            // exactly.
            if (std::string(c.what) == "gamma chunk")
            {
                for (size_t i = 0; i < actual.size(); ++i)
                    EXPECT_NEAR(actual[i], expected[i], 1) << "byte " << i;
            }
            else
                EXPECT_EQ(actual, expected) << "PNG row " << row;
        }
    }
}

// Offset of the first chunk of the type, or 0.
size_t FindChunk(const Bytes& file, const char* type)
{
    // Chunks begin behind the 8-byte signature. Each has a 4-byte big-endian length, a 4-byte
    // type, the data and a 4-byte CRC, and the length counts the data alone, hence the step of 12
    // + length. A header chunk of 13 data bytes at offset 8 puts the next chunk at 33. The offset
    // returned is that of the length field, and 0 is free to mean not found because the signature
    // lies there.
    for (size_t at = 8; at + 8 <= file.size();)
    {
        const size_t length =
            size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3];
        if (std::memcmp(&file[at + 4], type, 4) == 0)
            return at;
        at += 12 + length;
    }
    return 0;
}

TEST(ImagePNG, DamagedOrShortDataFails)
{
    const Bytes file = WriteTestPNG(Describe(2, 2, 8, PNG_COLOR_TYPE_RGB, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}));
    const size_t data = FindChunk(file, "IDAT");
    const size_t end = FindChunk(file, "IEND");
    ASSERT_NE(data, 0u);
    ASSERT_NE(end, 0u);

    Bytes badCRC = file;
    // The header chunk starts at 8; 4 bytes of length, 4 of type and 13 of data bring its CRC to
    // 29. The header fields stay intact, so only the CRC check can reject this file.
    badCRC[29] ^= 0x01; // a byte of the header chunk's CRC
    Bytes notPNG = Prefix(file, 8);
    notPNG[1] = 'X';
    // The cut at 20 leaves the header's width and nothing after it. The cut at data + 10 keeps the
    // chunk's 8 leading bytes and 2 bytes of compressed data. The last one loses no pixel data,
    // yet a file without its end chunk must still fail.
    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"bad CRC", badCRC},
        {"7 bytes", Prefix(file, 7)},
        {"no signature", notPNG},
        {"cut after the signature", Prefix(file, 8)},
        {"cut inside the header", Prefix(file, 20)},
        {"cut inside the image data", Prefix(file, data + 10)},
        {"cut before the end chunk", Prefix(file, end)},
    };
    for (const auto& c : cases)
    {
        Image image;
        ImageBufferDestination destination(image);
        // Exactly sized copies: AddressSanitizer reports any read past the end.
        const Bytes exact = Prefix(c.bytes, c.bytes.size());
        EXPECT_FALSE(DecodePNGImage(exact.data(), exact.size(), destination)) << c.what;
    }
    Image image;
    ImageBufferDestination destination(image);
    // The undamaged file decodes, so the failures above are due to the damage. A null pointer must
    // be refused even when the size beside it claims 100 bytes.
    EXPECT_TRUE(DecodePNGImage(file.data(), file.size(), destination));
    EXPECT_FALSE(DecodePNGImage(nullptr, 100, destination));
}

TEST(ImagePNG, EncodedImagesDecodeToTheSamePixels)
{
    // The 24 bytes run from 1 to 231 without a repeat, so a swapped channel, pixel or row cannot
    // go unnoticed.
    Image rgba(3, 2, kTexFormatRGBA32);
    for (int i = 0; i < 24; ++i)
        rgba.GetImageData()[i] = uint8_t(i * 10 + 1);
    Bytes encoded;
    ASSERT_TRUE(ConvertImageToPNGBuffer(rgba, encoded));
    Image decoded;
    ImageBufferDestination destination(decoded);
    ASSERT_TRUE(DecodePNGImage(encoded.data(), encoded.size(), destination));
    ASSERT_EQ(decoded.GetWidth(), 3);
    ASSERT_EQ(decoded.GetHeight(), 2);
    // Same rows in the same order; format 5 holds A, R, G, B.
    for (int pixel = 0; pixel < 6; ++pixel)
    {
        // Both images pack their rows without gaps, which lets one pixel index run across both
        // rows. Pixel 0 goes in as 1, 11, 21, 31 and comes out as 31, 1, 11, 21.
        const uint8_t* in = rgba.GetImageData() + pixel * 4;
        const uint8_t* out = decoded.GetImageData() + pixel * 4;
        EXPECT_EQ(Bytes(out, out + 4), (Bytes{in[3], in[0], in[1], in[2]})) << pixel;
    }

    // Colour type of the header: formats without alpha in the engine's sense write RGB.
    const struct
    {
        TextureFormat format;
        uint8_t colourType;
    } types[] = {{kTexFormatAlpha8, 6}, {kTexFormatRGB565, 2},   {kTexFormatRGB24, 2},
                 {kTexFormatBGR24, 6},  {kTexFormatARGB4444, 6}, {kTexFormatBGRA32, 6}};
    for (const auto& type : types)
    {
        Image image(2, 2, type.format);
        std::memset(image.GetImageData(), 0x77, size_t(image.GetRowBytes() * 2));
        Bytes png;
        ASSERT_TRUE(ConvertImageToPNGBuffer(image, png)) << type.format;
        ASSERT_GT(png.size(), 26u);
        // The header data starts at 16 with 4 bytes of width, 4 of height and 1 of bit depth,
        // which puts the colour type at 25. There 2 means RGB and 6 means RGB with alpha.
        EXPECT_EQ(png[25], type.colourType) << type.format; // colour type byte of the header
    }

    // Nothing to encode.
    Bytes nothing;
    EXPECT_FALSE(ConvertImageToPNGBuffer(Image(0, 2, kTexFormatRGBA32), nothing));
    EXPECT_FALSE(ConvertImageToPNGBuffer(Image(2, 2, kTexFormatARGBFloat), nothing));
    // A refused image must leave the output buffer as it was, with no signature or header in it.
    EXPECT_TRUE(nothing.empty());
}

TEST(ImagePNG, FileHoldsTheSameBytesAsTheBuffer)
{
    Image image(5, 3, kTexFormatRGB24);
    for (int i = 0; i < 45; ++i)
        image.GetImageData()[i] = uint8_t(i * 5);
    Bytes buffer;
    ASSERT_TRUE(ConvertImageToPNGBuffer(image, buffer));
    const std::string path = MakeTemporaryFolder("image") + "/written.png";
    ASSERT_TRUE(ConvertImageToPNGFile(image, path));
    std::string written;
    ASSERT_TRUE(ReadStringFromFile(written, path));
    // The contents are already in memory, so the file can go before the comparison and does not
    // stay behind if that fails.
    std::remove(path.c_str());
    EXPECT_EQ(Bytes(written.begin(), written.end()), buffer);
    EXPECT_FALSE(ConvertImageToPNGFile(Image(0, 0, kTexFormatRGB24), path));
}
} // namespace
