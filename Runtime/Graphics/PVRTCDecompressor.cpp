/*
 * Decodes 8-byte PVRTC blocks into RGBA pixels by blending two low-resolution colour images, A and
 * B, with a weight for each pixel. The public functions choose the bit rate and go through
 * DecompressLevel, which turns down bad sizes and null pointers before anything is read or
 * written. Decompress then walks the pixels row by row and keeps the four blocks around the
 * current one unpacked in a Neighbourhood. Their colours are interpolated, their modulation values
 * give the weight, and block coordinates wrap round at the edges.
 */
#include "Runtime/Graphics/PVRTCDecompressor.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace
{
// Weights of colour B in eighths: index 1 gives 5/8 A + 3/8 B.
constexpr int kStandardModulation[4] = {0, 3, 5, 8};
// 4 bpp, mode 1: index 2 also makes the pixel fully transparent.
constexpr int kPunchThroughModulation[4] = {0, 4, 4, 8};

// The order is also the byte order of an output pixel.
enum PvrtcChannel
{
    kRed,
    kGreen,
    kBlue,
    kAlpha,
    kChannelCount
};

bool IsPositivePowerOfTwo(int value)
{
    // The sign test is needed for 0 as well, which would pass the bit test.
    return value > 0 && (value & (value - 1)) == 0;
}

int Log2(unsigned value)
{
    // value must not be 0, for which __builtin_clz is undefined; the block counts passed in are at
    // least 2. Example: 8 gives 31 - 28 = 3.
    return 31 - __builtin_clz(value);
}

uint32_t ReadWord(const uint8_t* bytes)
{
    // Built byte by byte, so the word is little-endian on every host and bytes needs no alignment.
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

// Spreads the low 32 bits of value to the even bits.
uint64_t SpreadBits(uint64_t value)
{
    // Example: 11 (binary 1011) ends as 69 (binary 1000101).
    value &= 0xFFFFFFFFull;
    value = (value | (value << 16)) & 0x0000FFFF0000FFFFull;
    value = (value | (value << 8)) & 0x00FF00FF00FF00FFull;
    value = (value | (value << 4)) & 0x0F0F0F0F0F0F0F0Full;
    value = (value | (value << 2)) & 0x3333333333333333ull;
    value = (value | (value << 1)) & 0x5555555555555555ull;
    return value;
}

// Index of block (bx, by) in memory: Morton order with y in the even bits over
// the square part, the longer side's remaining bits appended above.
size_t TwiddledBlockIndex(unsigned by, unsigned bx, unsigned blocksX, unsigned blocksY)
{
    // Both counts must be powers of two. With 4 x 2 blocks, bx = 3 and by = 1, squareBits and rest
    // are 1 and the index is 1 | 2 | 4 = 7.
    const unsigned smaller = std::min(blocksX, blocksY);
    const int squareBits = Log2(smaller);
    const unsigned squareMask = smaller - 1;
    const unsigned rest = blocksY < blocksX ? (bx >> squareBits) : (by >> squareBits);
    return size_t(SpreadBits(by & squareMask) | (SpreadBits(bx & squareMask) << 1) |
                  (uint64_t(rest) << (2 * squareBits)));
}

// Colours A (index 0) and B (index 1) of a block's second word. Kept as the
// reference decoding has it: A's blue is extended again when B is translucent,
// B's own blue never.
void UnpackColours(uint32_t word1, int colours[2][kChannelCount])
{
    for (int i = 0; i < 2; ++i)
    {
        // Bit 0 of the word is the mode flag, so it is cleared from A, whose blue has one stored
        // bit less than B's.
        const uint32_t v = i == 0 ? (word1 & 0xFFFEu) : (word1 >> 16);
        int* colour = colours[i];
        if (v & 0x8000u)
        {
            colour[kRed] = int((v >> 10) & 31u);
            colour[kGreen] = int((v >> 5) & 31u);
            colour[kBlue] = int(v & 31u);
            colour[kAlpha] = 15;
            if (i == 0)
                colours[0][kBlue] |= colours[0][kBlue] >> 4;
        }
        else
        {
            // Four stored bits become five by repeating the top bit at the bottom: 9 (1001)
            // becomes 19 (10011).
            colour[kRed] = int(((v >> 7) & 0x1Eu) | ((v >> 11) & 1u));
            colour[kGreen] = int(((v >> 3) & 0x1Eu) | ((v >> 7) & 1u));
            colour[kBlue] = int((v & 15u) << 1);
            // Three stored bits, doubled: at most 14, so only the opaque form reaches 15.
            colour[kAlpha] = int((v >> 11) & 0x0Eu);
            // A must be unpacked before B, because B's turn changes A here. A stored blue of 5 in
            // a translucent A is 20 after the shift, then 22, and a translucent B makes it 23.
            colours[0][kBlue] |= colours[0][kBlue] >> (i == 0 ? 3 : 4);
        }
    }
}

struct Neighbourhood
{
    // [block row i][block column j][colour A or B][channel]
    int colours[2][2][2][kChannelCount] = {};
    // Modulation values and modes of the four blocks, rows 4i.., columns bw x j..
    uint8_t values[8][16] = {};
    uint8_t modes[8][16] = {};

    // Column 1 (Q and S) becomes column 0 (P and R): the neighbourhood one
    // block to the right shares those two blocks.
    void SlideLeft(int blockWidth)
    {
        // Column 1 keeps its old contents, so the caller has to unpack the two right-hand blocks
        // afterwards.
        for (int i = 0; i < 2; ++i)
            std::memcpy(colours[i][0], colours[i][1], sizeof(colours[i][0]));
        for (int row = 0; row < 8; ++row)
        {
            std::memcpy(values[row], values[row] + blockWidth, size_t(blockWidth));
            std::memcpy(modes[row], modes[row] + blockWidth, size_t(blockWidth));
        }
    }
};

void UnpackBlock(const uint8_t* block, bool twoBitsPerPixel, int i, int j, Neighbourhood& area)
{
    uint32_t modulation = ReadWord(block);
    const uint32_t word1 = ReadWord(block + 4);
    const uint8_t modeFlag = uint8_t(word1 & 1u);
    UnpackColours(word1, area.colours[i][j]);
    if (!twoBitsPerPixel)
    {
        // The lowest two bits belong to the first pixel; 16 pixels use up the word.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
            {
                area.values[4 * i + row][4 * j + column] = uint8_t(modulation & 3u);
                area.modes[4 * i + row][4 * j + column] = modeFlag;
                modulation >>= 2;
            }
        return;
    }
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 8; ++column)
        {
            uint8_t& value = area.values[4 * i + row][8 * j + column];
            uint8_t& mode = area.modes[4 * i + row][8 * j + column];
            if (modeFlag == 0)
            {
                // Stored as 3 or 0 so that kStandardModulation yields 8 or 0, also when a
                // neighbouring mode 1 block averages this pixel.
                value = (modulation & 1u) ? 3 : 0;
                mode = 0;
                modulation >>= 1;
            }
            else
            {
                mode = 1;
                // Only every other pixel is stored; the rest are interpolated.
                if (((column ^ row) & 1) == 0)
                {
                    // Half of the 32 pixels at two bits each use up the word. The skipped ones
                    // keep a stale value, which does not enter the result.
                    value = uint8_t(modulation & 3u);
                    modulation >>= 2;
                }
            }
        }
}

// The shared decoding of both bit rates; width and height are positive powers
// of two.
void Decompress(const uint8_t* source, int width, int height, uint8_t* destination, bool twoBitsPerPixel)
{
    const int blockWidth = twoBitsPerPixel ? 8 : 4;
    // At least two blocks each way, so even a 1 x 1 level reads four blocks, 32 bytes.
    const unsigned blocksX = unsigned(std::max(2, width / blockWidth));
    const unsigned blocksY = unsigned(std::max(2, height / 4));
    // The interpolation weights add up to 16 at 4 bpp and 32 at 2 bpp; the larger shifts take out
    // that extra factor of 2.
    const int colourShift = twoBitsPerPixel ? 2 : 1;
    const int alphaShift = twoBitsPerPixel ? 1 : 0;

    const int blockShift = twoBitsPerPixel ? 3 : 2;
    Neighbourhood area;
    // No block index reaches this value, so the first pixel unpacks all four blocks.
    unsigned cachedX = ~0u, cachedX1 = ~0u, cachedY = ~0u;
    uint8_t* out = destination;
    for (int y = 0; y < height; ++y)
    {
        // Colours sit at block centres, so the upper block is found half a block back. The mask
        // wraps: with height 16, y = 0 gives 14 >> 2 = 3, the last block row.
        const unsigned by = unsigned((y - 2) & (height - 1)) >> 2;
        const unsigned by1 = (by + 1) & (blocksY - 1);
        const int v = (y + 2) & 3;
        // The pixel's row within the area: rows 0 and 1 of a block fall in the lower blocks (4,
        // 5), rows 2 and 3 in the upper ones (2, 3). Staying within 2 ... 5 keeps ly - 1 and ly +
        // 1 in bounds.
        const int ly = (y & 3) | ((~y & 2) << 1);
        for (int x = 0; x < width; ++x, out += 4)
        {
            const unsigned bx = unsigned((x - blockWidth / 2) & (width - 1)) >> blockShift;
            // The four blocks follow from (bx, by): unpack only when those change.
            if (bx != cachedX || by != cachedY)
            {
                const unsigned bx1 = (bx + 1) & (blocksX - 1);
                int firstColumn = 0;
                // One block further right on the same block row. This also holds across the wrap,
                // where bx goes from the last column to 0.
                if (by == cachedY && bx == cachedX1)
                {
                    area.SlideLeft(blockWidth);
                    firstColumn = 1;
                }
                for (int j = firstColumn; j < 2; ++j)
                {
                    const unsigned column = j == 0 ? bx : bx1;
                    UnpackBlock(source + TwiddledBlockIndex(by, column, blocksX, blocksY) * 8, twoBitsPerPixel, 0, j,
                                area);
                    UnpackBlock(source + TwiddledBlockIndex(by1, column, blocksX, blocksY) * 8, twoBitsPerPixel, 1, j,
                                area);
                }
                cachedX = bx;
                cachedX1 = bx1;
                cachedY = by;
            }

            // Colours A and B interpolated between the four block centres.
            const int u = (x + blockWidth / 2) & (blockWidth - 1);
            int signal[2][kChannelCount];
            for (int k = 0; k < 2; ++k)
                for (int c = 0; c < kChannelCount; ++c)
                {
                    const int p = area.colours[0][0][k][c], q = area.colours[0][1][k][c];
                    const int r = area.colours[1][0][k][c], s = area.colours[1][1][k][c];
                    // Left undivided to keep precision; the shifts below scale the sum.
                    const int top = p * blockWidth + u * (q - p);
                    const int bottom = r * blockWidth + u * (s - r);
                    int t = top * 4 + v * (bottom - top);
                    if (c == kAlpha)
                    {
                        // At 4 bpp an alpha of 15 gives 240, and adding 240 >> 4 = 15 makes it
                        // 255.
                        t >>= alphaShift;
                        t += t >> 4;
                    }
                    else
                    {
                        // At 4 bpp a channel of 31 gives 496 >> 1 = 248, and adding 248 >> 5 = 7
                        // makes it 255.
                        t >>= colourShift;
                        t += t >> 5;
                    }
                    signal[k][c] = t;
                }

            // Same mapping as ly; at 2 bpp the column stays within 4 ... 11, so both side
            // neighbours exist.
            const int lx = twoBitsPerPixel ? ((x & 7) | ((~x & 4) << 1)) : ((x & 3) | ((~x & 2) << 1));
            const int value = area.values[ly][lx];
            int modulation;
            bool punchThrough = false;
            // A 2 bpp mode 1 pixel without a stored value takes the rounded mean of its four
            // neighbours' weights: 8, 8, 3 and 0 give 21 / 4 = 5. Those neighbours may belong to
            // other blocks.
            if (area.modes[ly][lx] == 0)
                modulation = kStandardModulation[value];
            else if (!twoBitsPerPixel)
            {
                modulation = kPunchThroughModulation[value];
                punchThrough = value == 2;
            }
            else if (((lx ^ ly) & 1) == 0)
                modulation = kStandardModulation[value];
            else
                modulation =
                    (kStandardModulation[area.values[ly - 1][lx]] + kStandardModulation[area.values[ly + 1][lx]] +
                     kStandardModulation[area.values[ly][lx - 1]] + kStandardModulation[area.values[ly][lx + 1]] + 2) /
                    4;

            // A weight of 0 ... 8 keeps the result between A and B, so it fits a byte: A = 0, B =
            // 255 and weight 3 give 765 >> 3 = 95.
            for (int c = 0; c < kChannelCount; ++c)
                out[c] = uint8_t((signal[0][c] * 8 + modulation * (signal[1][c] - signal[0][c])) >> 3);
            if (punchThrough)
                out[kAlpha] = 0;
        }
    }
}

bool DecompressLevel(const uint8_t* source, int width, int height, uint8_t* destination, bool twoBitsPerPixel)
{
    // The wrap masks in Decompress hold only for powers of two.
    if (!IsPositivePowerOfTwo(width) || !IsPositivePowerOfTwo(height) || source == nullptr || destination == nullptr)
        return false;
    Decompress(source, width, height, destination, twoBitsPerPixel);
    return true;
}
} // namespace

bool PVRTCDecompress4bpp(const uint8_t* source, int width, int height, uint8_t* destination)
{
    return DecompressLevel(source, width, height, destination, false);
}

bool PVRTCDecompress2bpp(const uint8_t* source, int width, int height, uint8_t* destination)
{
    return DecompressLevel(source, width, height, destination, true);
}

bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const void* source,
                                   int /*destinationWidth*/, int /*destinationHeight*/, void* destination)
{
    const auto* from = static_cast<const uint8_t*>(source);
    auto* to = static_cast<uint8_t*>(destination);
    // RGB and RGBA formats share a decoder, so the alpha byte comes from the block data for both.
    switch (format)
    {
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2:
        return PVRTCDecompress2bpp(from, width, height, to);
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4:
        return PVRTCDecompress4bpp(from, width, height, to);
    default:
        return false;
    }
}

// width and height must be the level's own size, as nothing is halved here.
bool DecompressNativeTextureFormatWithMipLevel(TextureFormat format, int width, int height, int /*mipLevel*/,
                                               const void* source, int destinationWidth, int destinationHeight,
                                               void* destination)
{
    return DecompressNativeTextureFormat(format, width, height, source, destinationWidth, destinationHeight,
                                         destination);
}
