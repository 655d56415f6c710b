/*
 * Checks the PVRTC decompressor in two ways: against a slow reference decoder written here, and
 * against pixel values worked out by hand. PutBlock and Word1 build the 8-byte blocks, RandomLevel
 * fills whole levels with repeatable noise, and Decode runs the real decompressor. For each pixel
 * the reference finds the four blocks whose centres surround it, interpolates their A and B
 * colours, and blends the two by the modulation value stored for that pixel. Its wrap-around uses
 * bit masks, so it needs power-of-two sizes; other sizes appear only in the refusal test.
 */
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/PVRTCDecompressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Both words are stored low byte first, word 0 in bytes 0 to 3 and word 1 in bytes 4 to 7. The
// buffer must already be large enough.
void PutBlock(Bytes& data, size_t index, uint32_t word0, uint32_t word1)
{
    for (int b = 0; b < 4; ++b)
    {
        data[index * 8 + size_t(b)] = uint8_t(word0 >> (8 * b));
        data[index * 8 + 4 + size_t(b)] = uint8_t(word1 >> (8 * b));
    }
}

// word 1 of a block: colour B in the high half, colour A (15 bits) and the mode flag below.
uint32_t Word1(uint32_t colourA, uint32_t colourB, uint32_t modeFlag)
{
    // Bit 0 of colour A gives way to the mode flag, so A has one blue bit less than B.
    // Word1(0xFC00, 0x801F, 1) gives 0x801FFC01.
    return (colourB << 16) | (colourA & 0xFFFEu) | modeFlag;
}

Bytes Decode(TextureFormat format, int width, int height, const Bytes& data)
{
    // Output is 4 bytes per pixel. The 0xCD fill makes pixels the decoder skipped stand out.
    Bytes out(size_t(width) * size_t(height) * 4, 0xCD);
    EXPECT_TRUE(DecompressNativeTextureFormat(format, width, height, data.data(), width, height, out.data()));
    return out;
}

Bytes PixelAt(const Bytes& out, int width, int x, int y)
{
    const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return Bytes(out.begin() + std::ptrdiff_t(at), out.begin() + std::ptrdiff_t(at + 4));
}

// ---------------------------------------------------------------------------
// Reference: the decoding rules written out per pixel, without caching, with
// the block order described as square Morton tiles along the longer side.

uint32_t Word(const Bytes& data, size_t at)
{
    // Reads back what PutBlock wrote, whatever the byte order of the machine.
    return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
           uint32_t(data[at + 3]) << 24;
}

// The square tiles have the length of the shorter side, and both sides must be powers of two.
// Inside a tile y takes the even bits and x the odd ones. Block (5, 1) of an 8 x 2 grid: side 2,
// tile 5 / 2 = 2, x = 1, y = 1, Morton 3, so 2 * 4 + 3 = 11.
size_t TileBlockIndex(unsigned bx, unsigned by, unsigned blocksX, unsigned blocksY)
{
    const unsigned side = std::min(blocksX, blocksY);
    const unsigned tile = blocksY < blocksX ? bx / side : by / side;
    const unsigned x = bx % side, y = by % side;
    size_t morton = 0;
    for (unsigned bit = 0; (1u << bit) < side; ++bit)
        morton |= size_t((y >> bit) & 1u) << (2 * bit) | size_t((x >> bit) & 1u) << (2 * bit + 1);
    return size_t(tile) * side * side + morton;
}

// Red, green and blue on a 5-bit scale (0 to 31), then alpha on a 4-bit scale (0 to 15).
struct RefColours
{
    int a[4];
    int b[4];
};

RefColours UnpackReference(uint32_t word1)
{
    RefColours out{};
    // The mode flag is masked out of colour A, so it can't pass for a blue bit.
    const uint32_t values[2] = {word1 & 0xFFFEu, word1 >> 16};
    int* targets[2] = {out.a, out.b};
    for (int i = 0; i < 2; ++i)
    {
        const uint32_t v = values[i];
        int* c = targets[i];
        // The top bit marks an opaque colour: 5 bits per channel and alpha 15. A's blue lost its
        // lowest bit to the mode flag and gets it back from its own top bit, so 30 becomes 31 and
        // full blue stays reachable.
        if (v & 0x8000u)
        {
            c[0] = int(v >> 10 & 31), c[1] = int(v >> 5 & 31), c[2] = int(v & 31), c[3] = 15;
            if (i == 0)
                out.a[2] |= out.a[2] >> 4;
        }
        else
        {
            // Red and green have 4 stored bits here and repeat the top one as the lowest: 9
            // becomes 19. The 3 alpha bits are doubled, so alpha ends at 14 and doesn't reach the
            // opaque 15.
            c[0] = int((v >> 7 & 0x1E) | (v >> 11 & 1)), c[1] = int((v >> 3 & 0x1E) | (v >> 7 & 1));
            c[2] = int((v & 15) << 1), c[3] = int(v >> 11 & 0x0E);
            out.a[2] |= out.a[2] >> (i == 0 ? 3 : 4);
        }
    }
    return out;
}

Bytes ReferenceDecode(const Bytes& data, int width, int height, bool twoBpp)
{
    const int bw = twoBpp ? 8 : 4;
    // A level has at least 2 x 2 blocks, however small it is: 4 x 4 pixels still take four blocks,
    // 32 bytes.
    const unsigned blocksX = unsigned(std::max(2, width / bw)), blocksY = unsigned(std::max(2, height / 4));
    // Weights of colour B in eighths, looked up by the 2-bit modulation value.
    const int standard[4] = {0, 3, 5, 8}, punch[4] = {0, 4, 4, 8};
    Bytes out(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The upper left of the four blocks is the one whose centre is at or before the pixel,
            // hence the shift by half a block. The mask wraps around the level: at width 8 and 4
            // bpp, x = 0 gives (0 - 2) & 7 = 6, which is block 1, and its right neighbour is block
            // 0.
            const unsigned by = unsigned((y - 2) & (height - 1)) / 4,
                           bx = unsigned((x - bw / 2) & (width - 1)) / unsigned(bw);
            const unsigned rowsOf[2] = {by, (by + 1) & (blocksY - 1)}, columnsOf[2] = {bx, (bx + 1) & (blocksX - 1)};
            size_t block[2][2];
            RefColours colours[2][2];
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                {
                    block[i][j] = TileBlockIndex(columnsOf[j], rowsOf[i], blocksX, blocksY) * 8;
                    colours[i][j] = UnpackReference(Word(data, block[i][j] + 4));
                }
            // Modulation value and mode at a position of the 8 x 16 neighbourhood.
            auto modulationAt = [&](int ly, int lx, int& mode)
            {
                // Rows 0 to 3 belong to the upper blocks and 4 to 7 to the lower ones; columns
                // split at bw in the same way.
                const size_t at = block[ly / 4][lx / bw];
                const uint32_t word0 = Word(data, at), flag = Word(data, at + 4) & 1u;
                const int r = ly % 4, c = lx % bw;
                mode = int(flag);
                if (!twoBpp)
                    return int(word0 >> (2 * (r * 4 + c)) & 3u);
                // 2 bpp, mode 0: one bit per pixel, which picks either end of the weight table.
                if (flag == 0)
                    return (word0 >> (r * 8 + c) & 1u) ? 3 : 0;
                // 2 bpp, mode 1: one 2-bit value for two neighbouring pixels, valid only for the
                // one where lx ^ ly is even. Callers must work out the other pixel from its
                // neighbours.
                return int(word0 >> (2 * ((r * 8 + c) / 2)) & 3u);
            };
            // Distance from the centre of the upper left block. A pixel on that centre has u = v =
            // 0 and takes that block's colours unmixed.
            const int u = (x + bw / 2) % bw, v = (y + 2) % 4;
            int signal[2][4];
            for (int k = 0; k < 2; ++k)
                for (int ch = 0; ch < 4; ++ch)
                {
                    auto channel = [&](int i, int j) { return k == 0 ? colours[i][j].a[ch] : colours[i][j].b[ch]; };
                    // Bilinear mix kept in whole numbers: the weights add up to bw * 4, which is
                    // 16 or 32. The shifts below bring that to 8 bits, and adding the top bits
                    // once more makes the maximum exact: 31 * 16 >> 1 = 248, plus 7, is 255, and
                    // alpha 15 * 16 = 240, plus 15, is 255.
                    const int top = channel(0, 0) * bw + u * (channel(0, 1) - channel(0, 0));
                    const int bottom = channel(1, 0) * bw + u * (channel(1, 1) - channel(1, 0));
                    int t = top * 4 + v * (bottom - top);
                    if (ch == 3)
                        t = (t >> (twoBpp ? 1 : 0)), t += t >> 4;
                    else
                        t = (t >> (twoBpp ? 2 : 1)), t += t >> 5;
                    signal[k][ch] = t;
                }
            // Position of the pixel within the four blocks, counted from the corner of the upper
            // left one. Row 0 becomes 4 and row 2 stays 2, so ly is 2 to 5, and lx is 2 to 5 or 4
            // to 11. The neighbours read below therefore stay inside the four blocks.
            const int ly = (y & 3) | ((~y & 2) << 1);
            const int lx = twoBpp ? ((x & 7) | ((~x & 4) << 1)) : ((x & 3) | ((~x & 2) << 1));
            int mode;
            const int value = modulationAt(ly, lx, mode);
            int m = standard[value];
            bool transparent = false;
            // At 4 bpp, mode 1 changes the table, and value 2 means a half-and-half colour with
            // alpha 0.
            if (mode == 1 && !twoBpp)
                m = punch[value], transparent = value == 2;
            else if (mode == 1 && ((lx ^ ly) & 1) == 1)
            {
                // Only the weight of each neighbour matters here, not its mode. The four
                // neighbours of an odd position are even ones, which have stored values; one in a
                // mode 0 block counts as 0 or 8. The + 2 rounds the mean.
                int unused;
                m = (standard[modulationAt(ly - 1, lx, unused)] + standard[modulationAt(ly + 1, lx, unused)] +
                     standard[modulationAt(ly, lx - 1, unused)] + standard[modulationAt(ly, lx + 1, unused)] + 2) /
                    4;
            }
            uint8_t* pixel = &out[(size_t(y) * size_t(width) + size_t(x)) * 4];
            for (int ch = 0; ch < 4; ++ch)
                pixel[ch] = uint8_t((signal[0][ch] * 8 + m * (signal[1][ch] - signal[0][ch])) >> 3);
            // Only alpha is cleared; the blended colour stays.
            if (transparent)
                pixel[3] = 0;
        }
    return out;
}

// Deterministic block contents.
struct BlockSource
{
    uint32_t state;
    uint32_t Next()
    {
        // The multiplication wraps at 32 bits. The low bits of such a sequence repeat after few
        // steps, so higher bits are mixed in; bit 0 matters most, as it becomes the mode flag.
        state = state * 1664525u + 1013904223u;
        return state ^ (state >> 15);
    }
};

enum ModeMix
{
    kAllMode0,
    kAllMode1,
    kMixedModes
};

// The same arguments give the same level. Forcing a mode touches only bit 0 of word 1, the rest
// stays noise.
Bytes RandomLevel(TextureFormat format, int width, int height, ModeMix modes, uint32_t seed)
{
    Bytes data(size_t(CalculateImageSize(width, height, format)));
    BlockSource source{seed};
    for (size_t block = 0; block < data.size() / 8; ++block)
    {
        uint32_t word1 = source.Next();
        if (modes == kAllMode0)
            word1 &= ~1u;
        else if (modes == kAllMode1)
            word1 |= 1u;
        PutBlock(data, block, source.Next(), word1);
    }
    return data;
}

TEST(PVRTCDecompressor, MatchesTheRulesOnLevelsBuiltBlockByBlock)
{
    struct Case
    {
        TextureFormat format;
        int width, height;
    };
    // Square, wide and tall grids in both bit rates. 2 x 1, 4 x 4 and the 2 bpp 8 x 4 are smaller
    // than two blocks a side and test the 2 x 2 minimum.
    const Case cases[] = {
        {kTexFormatPVRTC_RGBA4, 4, 4},   {kTexFormatPVRTC_RGBA4, 8, 8},  {kTexFormatPVRTC_RGB4, 16, 16},
        {kTexFormatPVRTC_RGBA4, 32, 8},  {kTexFormatPVRTC_RGBA4, 8, 32}, {kTexFormatPVRTC_RGB4, 2, 1},
        {kTexFormatPVRTC_RGBA2, 16, 8},  {kTexFormatPVRTC_RGB2, 32, 32}, {kTexFormatPVRTC_RGBA2, 64, 8},
        {kTexFormatPVRTC_RGBA2, 16, 32}, {kTexFormatPVRTC_RGBA2, 8, 4},
    };
    for (const Case& c : cases)
        for (ModeMix modes : {kAllMode0, kAllMode1, kMixedModes})
        {
            SCOPED_TRACE(testing::Message()
                         << "format " << c.format << " " << c.width << " x " << c.height << " modes " << int(modes));
            const Bytes data =
                RandomLevel(c.format, c.width, c.height, modes, uint32_t(c.width * 31 + c.height + modes));
            // Relies on the order of the enum: among the formats listed above, the 2 bpp ones come
            // first.
            const bool twoBpp = c.format <= kTexFormatPVRTC_RGBA2;
            EXPECT_EQ(Decode(c.format, c.width, c.height, data), ReferenceDecode(data, c.width, c.height, twoBpp));
        }
}

TEST(PVRTCDecompressor, AllWhiteLevel)
{
    for (TextureFormat format : {kTexFormatPVRTC_RGB4, kTexFormatPVRTC_RGBA2})
    {
        Bytes data(size_t(CalculateImageSize(16, 8, format)));
        // Both colours are opaque white in mode 0. A's blue is stored as 30, so the result is 255
        // only if its missing bit is filled in.
        for (size_t block = 0; block < data.size() / 8; ++block)
            PutBlock(data, block, 0, 0xFFFFFFFEu);
        EXPECT_EQ(Decode(format, 16, 8, data), Bytes(16 * 8 * 4, 0xFF)) << format;
    }
}

TEST(PVRTCDecompressor, PunchThroughPixelsAreTransparentMidColours)
{
    // Colour A opaque red, colour B opaque blue, mode 1, every value 2.
    Bytes data(32);
    for (size_t block = 0; block < 4; ++block)
        PutBlock(data, block, 0xAAAAAAAAu, Word1(0xFC00, 0x801F, 1));
    // The blocks are alike, so interpolation changes nothing. Value 2 gives weight 4: red is (255
    // * 8 - 4 * 255) >> 3 = 127, and blue is 4 * 255 >> 3 = 127.
    const Bytes out = Decode(kTexFormatPVRTC_RGBA4, 8, 8, data);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(PixelAt(out, 8, i % 8, i / 8), (Bytes{127, 0, 127, 0})) << i;
}

TEST(PVRTCDecompressor, EightByEightWrapsAroundForItsNeighbourhood)
{
    // Four opaque blocks whose red is 0, 8, 16, 24 at (bx, by) = (0,0), (1,0), (0,1), (1,1);
    // colour A = colour B and modulation 0, so each pixel shows the interpolated colour A.
    // Memory order: y in bit 0, x in bit 1.
    const struct
    {
        size_t index;
        uint32_t red;
    } blocks[] = {{0, 0}, {2, 8}, {1, 16}, {3, 24}};
    Bytes data(32);
    for (const auto& block : blocks)
    {
        const uint32_t colour = 0x8000u | (block.red << 10);
        PutBlock(data, block.index, 0, Word1(colour, colour, 0));
    }
    const Bytes out = Decode(kTexFormatPVRTC_RGB4, 8, 8, data);
    // Pixel (0, 0) lies between the centres of (1, 1), (0, 1), (1, 0) and (0, 0) as P, Q, R, S.
    EXPECT_EQ(PixelAt(out, 8, 0, 0), (Bytes{99, 0, 0, 255}));
    // u = 3, v = 2 with reds 24, 16, 8, 0: top 24 * 4 - 3 * 8 = 72, bottom 8 * 4 - 3 * 8 = 8, then
    // 72 * 4 + 2 * (8 - 72) = 160. Halved that is 80, plus 80 >> 5 = 2, so 82.
    EXPECT_EQ(PixelAt(out, 8, 1, 0), (Bytes{82, 0, 0, 255}));
    // Block centres show their own colour.
    EXPECT_EQ(PixelAt(out, 8, 2, 2)[0], 0);
    // At a centre only the block's own red counts: 8 * 16 >> 1 = 64, plus 64 >> 5 = 2, is 66.
    EXPECT_EQ(PixelAt(out, 8, 6, 2)[0], 66);
    EXPECT_EQ(PixelAt(out, 8, 2, 6)[0], 132);
    EXPECT_EQ(PixelAt(out, 8, 6, 6)[0], 198);
}

TEST(PVRTCDecompressor, FourByFourDecodesFromItsFourStoredBlocks)
{
    const uint32_t reds[4] = {0, 16, 8, 24}; // memory order: (0,0), (0,1), (1,0), (1,1) as (bx, by)
    Bytes data(32);
    // At 4 bpp the picture covers just one block's area, yet each of the four stored blocks has a
    // say in it.
    for (size_t index = 0; index < 4; ++index)
    {
        const uint32_t colour = 0x8000u | (reds[index] << 10);
        PutBlock(data, index, 0, Word1(colour, colour, 0));
    }
    const Bytes out = Decode(kTexFormatPVRTC_RGB4, 4, 4, data);
    EXPECT_EQ(PixelAt(out, 4, 2, 2)[0], 0);  // centre of block (0, 0)
    EXPECT_EQ(PixelAt(out, 4, 0, 0)[0], 99); // midway between all four
    // u = v = 1: top 8, bottom 16 * 4 + 8 = 72, then 8 * 4 + 64 = 96. Halved that is 48, plus 1,
    // so 49.
    EXPECT_EQ(PixelAt(out, 4, 3, 3)[0], 49); // a quarter towards (1, 0), (0, 1) and (1, 1)
}

// Values take two bits each, so value n starts at bit 2n: 6, 14, 10 and 11 are the shifts 12, 28,
// 20 and 22 in word0.
TEST(PVRTCDecompressor, TwoBppInterpolatedPixelTakesTheRoundedMeanOfItsNeighbours)
{
    // Every block: mode 1, colour A opaque black, colour B opaque white. Stored values at the
    // pixels with even (x XOR y); pixel (5, 2) is interpolated from (5, 1) = 3, (5, 3) = 1,
    // (4, 2) = 2 and (6, 2) = 0, stored as values 6, 14, 10 and 11 of the block.
    const uint32_t word0 = 3u << 12 | 1u << 28 | 2u << 20 | 0u << 22;
    Bytes data(size_t(CalculateImageSize(16, 8, kTexFormatPVRTC_RGBA2)));
    // With equal blocks of black and white a pixel shows its weight directly: m = 4 gives 4 * 255
    // >> 3 = 127, and m = 5 gives 159.
    for (size_t block = 0; block < data.size() / 8; ++block)
        PutBlock(data, block, word0, Word1(0x8000, 0xFFFF, 1));
    const Bytes out = Decode(kTexFormatPVRTC_RGBA2, 16, 8, data);
    // m = (8 + 3 + 5 + 0 + 2) / 4 = 4.
    EXPECT_EQ(PixelAt(out, 16, 5, 2), (Bytes{127, 127, 127, 255}));
    // A stored pixel: (4, 2) has value 2, m = 5.
    EXPECT_EQ(PixelAt(out, 16, 4, 2), (Bytes{159, 159, 159, 255}));
}

TEST(PVRTCDecompressor, RectangularGridsAreRowsOfSquareTiles)
{
    // Block 11 in memory: (5, 1) in a 8 x 2 grid, (1, 5) in a 2 x 8 grid.
    struct Case
    {
        int width, height, x, y;
    };
    // x and y are the centre of the block meant: block (5, 1) has its centre at 5 * 4 + 2 = 22, 1
    // * 4 + 2 = 6.
    for (const Case& c : {Case{32, 8, 22, 6}, Case{8, 32, 6, 22}})
    {
        Bytes data(size_t(CalculateImageSize(c.width, c.height, kTexFormatPVRTC_RGB4)));
        for (size_t block = 0; block < data.size() / 8; ++block)
            PutBlock(data, block, 0, Word1(0x8000, 0x8000, 0));
        // The one red block among black ones; with any other block order the pixel checked
        // wouldn't be pure red.
        PutBlock(data, 11, 0, Word1(0xFC00, 0xFC00, 0));
        const Bytes out = Decode(kTexFormatPVRTC_RGB4, c.width, c.height, data);
        EXPECT_EQ(PixelAt(out, c.width, c.x, c.y), (Bytes{255, 0, 0, 255})) << c.width << " x " << c.height;
    }
    // 16 x 8 at 2 bpp is a 2 x 2 grid: four distinct blocks, each shown at its centre.
    Bytes data(32);
    // In memory order, where y changes first: index 1 is the block below the first one, not the
    // one beside it. The centres below are listed in that order.
    const uint32_t reds[4] = {4, 12, 20, 28};
    for (size_t index = 0; index < 4; ++index)
        PutBlock(data, index, 0, Word1(0x8000u | reds[index] << 10, 0x8000u | reds[index] << 10, 0));
    const Bytes out = Decode(kTexFormatPVRTC_RGB2, 16, 8, data);
    const struct
    {
        int x, y;
        uint32_t red;
    } centres[] = {{4, 2, 4}, {4, 6, 12}, {12, 2, 20}, {12, 6, 28}};
    for (const auto& centre : centres)
        EXPECT_EQ(PixelAt(out, 16, centre.x, centre.y)[0], uint8_t((centre.red << 3) | (centre.red >> 2)));
}

TEST(PVRTCDecompressor, RefusesOtherFormatsAndSizes)
{
    const Bytes data(4096, 0x11);
    struct Case
    {
        TextureFormat format;
        int width, height;
    };
    // Three formats that aren't PVRTC, then PVRTC with sizes that are zero, negative or not a
    // power of two.
    const Case cases[] = {
        {kTexFormatDXT1, 8, 8},          {kTexFormatETC_RGB4, 8, 8},   {kTexFormatRGBA32, 8, 8},
        {kTexFormatPVRTC_RGB4, 12, 8},   {kTexFormatPVRTC_RGB4, 0, 8}, {kTexFormatPVRTC_RGBA2, 8, -8},
        {kTexFormatPVRTC_RGBA2, 16, 24},
    };
    for (const Case& c : cases)
    {
        Bytes out(1024, 0xCD);
        EXPECT_FALSE(
            DecompressNativeTextureFormatWithMipLevel(c.format, c.width, c.height, 3, data.data(), 8, 8, out.data()))
            << c.format << " " << c.width << " x " << c.height;
        // A refusal must leave the output buffer untouched.
        EXPECT_EQ(out, Bytes(1024, 0xCD));
    }
    // A valid format and size is accepted at level 5 even with zeros where the calls above pass 8,
    // 8.
    Bytes out(8 * 8 * 4, 0xCD);
    EXPECT_TRUE(
        DecompressNativeTextureFormatWithMipLevel(kTexFormatPVRTC_RGBA4, 8, 8, 5, data.data(), 0, 0, out.data()));
}
} // namespace
