#include "Runtime/Graphics/PVRTCDecompressor.h"

#include <algorithm>
#include <cstddef>

namespace
{
constexpr int kStandardModulation[4] = {0, 3, 5, 8};
// 4 bpp, mode 1: index 2 also makes the pixel fully transparent.
constexpr int kPunchThroughModulation[4] = {0, 4, 4, 8};

enum Channel
{
    kRed,
    kGreen,
    kBlue,
    kAlpha,
    kChannelCount
};

bool IsPositivePowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

int Log2(unsigned value)
{
    return 31 - __builtin_clz(value);
}

uint32_t ReadWord(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[3]) << 24);
}

// Index of block (bx, by) in memory: Morton order with y in the even bits over
// the square part, the longer side's remaining bits appended above.
size_t TwiddledBlockIndex(unsigned by, unsigned bx, unsigned blocksX, unsigned blocksY)
{
    const unsigned smaller = std::min(blocksX, blocksY);
    const int squareBits = Log2(smaller);
    size_t index = 0;
    for (int k = 0; k < squareBits; ++k)
    {
        index |= size_t((by >> k) & 1u) << (2 * k);
        index |= size_t((bx >> k) & 1u) << (2 * k + 1);
    }
    const unsigned rest = blocksY < blocksX ? (bx >> squareBits) : (by >> squareBits);
    index |= size_t(rest) << (2 * squareBits);
    return index;
}

// Colours A (index 0) and B (index 1) of a block's second word. Kept as the
// reference decoding has it: A's blue is extended again when B is translucent,
// B's own blue never.
void UnpackColours(uint32_t word1, int colours[2][kChannelCount])
{
    for (int i = 0; i < 2; ++i)
    {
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
            colour[kRed] = int(((v >> 7) & 0x1Eu) | ((v >> 11) & 1u));
            colour[kGreen] = int(((v >> 3) & 0x1Eu) | ((v >> 7) & 1u));
            colour[kBlue] = int((v & 15u) << 1);
            colour[kAlpha] = int((v >> 11) & 0x0Eu);
            colours[0][kBlue] |= colours[0][kBlue] >> (i == 0 ? 3 : 4);
        }
    }
}

struct Neighbourhood
{
    // [block row i][block column j][colour A or B][channel]
    int colours[2][2][2][kChannelCount] = {};
    // Modulation values and modes of the four blocks, rows 4i.., columns bw x j..
    int values[8][16] = {};
    int modes[8][16] = {};
};

void UnpackBlock(const uint8_t* block, bool twoBitsPerPixel, int i, int j, Neighbourhood& area)
{
    uint32_t modulation = ReadWord(block);
    const uint32_t word1 = ReadWord(block + 4);
    const int modeFlag = int(word1 & 1u);
    UnpackColours(word1, area.colours[i][j]);
    if (!twoBitsPerPixel)
    {
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
            {
                area.values[4 * i + row][4 * j + column] = int(modulation & 3u);
                area.modes[4 * i + row][4 * j + column] = modeFlag;
                modulation >>= 2;
            }
        return;
    }
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 8; ++column)
        {
            int& value = area.values[4 * i + row][8 * j + column];
            int& mode = area.modes[4 * i + row][8 * j + column];
            if (modeFlag == 0)
            {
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
                    value = int(modulation & 3u);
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
    const unsigned blocksX = unsigned(std::max(2, width / blockWidth));
    const unsigned blocksY = unsigned(std::max(2, height / 4));
    const int colourShift = twoBitsPerPixel ? 2 : 1;
    const int alphaShift = twoBitsPerPixel ? 1 : 0;

    Neighbourhood area;
    unsigned cachedX = ~0u, cachedY = ~0u;
    uint8_t* out = destination;
    for (int y = 0; y < height; ++y)
    {
        const unsigned by = unsigned((y - 2) & (height - 1)) / 4u;
        const unsigned by1 = (by + 1) & (blocksY - 1);
        const int v = (y + 2) % 4;
        const int ly = (y & 3) | ((~y & 2) << 1);
        for (int x = 0; x < width; ++x, out += 4)
        {
            const unsigned bx = unsigned((x - blockWidth / 2) & (width - 1)) / unsigned(blockWidth);
            // The four blocks follow from (bx, by): unpack only when those change.
            if (bx != cachedX || by != cachedY)
            {
                const unsigned bx1 = (bx + 1) & (blocksX - 1);
                const size_t blocks[4] = {
                    TwiddledBlockIndex(by, bx, blocksX, blocksY), TwiddledBlockIndex(by, bx1, blocksX, blocksY),
                    TwiddledBlockIndex(by1, bx, blocksX, blocksY), TwiddledBlockIndex(by1, bx1, blocksX, blocksY)};
                for (int b = 0; b < 4; ++b)
                    UnpackBlock(source + blocks[b] * 8, twoBitsPerPixel, b / 2, b % 2, area);
                cachedX = bx;
                cachedY = by;
            }

            // Colours A and B interpolated between the four block centres.
            const int u = (x + blockWidth / 2) % blockWidth;
            int signal[2][kChannelCount];
            for (int k = 0; k < 2; ++k)
                for (int c = 0; c < kChannelCount; ++c)
                {
                    const int p = area.colours[0][0][k][c], q = area.colours[0][1][k][c];
                    const int r = area.colours[1][0][k][c], s = area.colours[1][1][k][c];
                    const int top = p * blockWidth + u * (q - p);
                    const int bottom = r * blockWidth + u * (s - r);
                    int t = top * 4 + v * (bottom - top);
                    if (c == kAlpha)
                    {
                        t >>= alphaShift;
                        t += t >> 4;
                    }
                    else
                    {
                        t >>= colourShift;
                        t += t >> 5;
                    }
                    signal[k][c] = t;
                }

            const int lx = twoBitsPerPixel ? ((x & 7) | ((~x & 4) << 1)) : ((x & 3) | ((~x & 2) << 1));
            const int value = area.values[ly][lx];
            int modulation;
            bool punchThrough = false;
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
                modulation = (kStandardModulation[area.values[ly - 1][lx]] +
                              kStandardModulation[area.values[ly + 1][lx]] +
                              kStandardModulation[area.values[ly][lx - 1]] +
                              kStandardModulation[area.values[ly][lx + 1]] + 2) /
                             4;

            for (int c = 0; c < kChannelCount; ++c)
                out[c] = uint8_t((signal[0][c] * 8 + modulation * (signal[1][c] - signal[0][c])) >> 3);
            if (punchThrough)
                out[kAlpha] = 0;
        }
    }
}

bool DecompressLevel(const uint8_t* source, int width, int height, uint8_t* destination, bool twoBitsPerPixel)
{
    if (!IsPositivePowerOfTwo(width) || !IsPositivePowerOfTwo(height) || source == nullptr ||
        destination == nullptr)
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

bool DecompressNativeTextureFormatWithMipLevel(TextureFormat format, int width, int height, int /*mipLevel*/,
                                               const void* source, int destinationWidth, int destinationHeight,
                                               void* destination)
{
    return DecompressNativeTextureFormat(format, width, height, source, destinationWidth, destinationHeight,
                                         destination);
}
