/*
 * Copies or scales one pixel surface into another, converting between mask-described formats of 1
 * to 4 bytes per pixel. BlitPixelSurface checks both surfaces and turns their masks into Layouts,
 * then picks a plain copy, nearest or bilinear scaling. The general path widens a source row to
 * 8-bit RGBA with DecodeRow, selects or blends pixels there and packs them with EncodeRow. The
 * plain copy avoids that detour when the formats match or when both keep their channels in whole
 * bytes. Refused input returns before any destination byte is written.
 */
#include "Runtime/Graphics/PixelBlitter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

namespace
{
// Every conversion goes through rows of 8-bit R, G, B, A.
constexpr int kChannels = 4;

struct Channel
{
    // Position of the channel's lowest bit, counted in the pixel value whose first byte in memory
    // is the least significant.
    int shift;
    int bits; // 0: the layout has no such channel
};

struct Layout
{
    int bytesPerPixel;
    Channel channels[kChannels]; // R, G, B, A
    // All four channels 8 bits wide on byte boundaries: byteIndex[c] is the
    // channel's byte in the pixel, or -1 when absent.
    bool byteAligned;
    // Meaningful only while byteAligned is true; a channel off the byte grid leaves its entry
    // unset.
    int byteIndex[kChannels];
};

// Widening tables: kExpand[bits][value] repeats the value's bits from the top
// down to fill 8 bits.
struct ExpandTables
{
    // Row 0 stays zero and is not read, because DecodeRow takes kMissing for a channel of 0 bits.
    std::array<std::array<uint8_t, 256>, 9> table{};
    ExpandTables()
    {
        for (int bits = 1; bits <= 8; ++bits)
        {
            for (int value = 0; value < (1 << bits); ++value)
            {
                unsigned filled = 0;
                int count = 0;
                // Appends copies of the value until at least 8 bits are filled, then drops the
                // surplus low bits: the 3-bit value 101 becomes 101101101, and its top 8 bits are
                // 10110110 (182). The largest value thus becomes 255 and 0 stays 0.
                while (count < 8)
                {
                    filled = (filled << bits) | unsigned(value);
                    count += bits;
                }
                table[bits][value] = uint8_t(filled >> (count - 8));
            }
        }
    }
};
const ExpandTables kExpand;

bool MakeChannel(uint32_t mask, Channel& channel)
{
    // An absent channel is valid and must leave here, since __builtin_ctz is undefined for 0.
    if (mask == 0)
    {
        channel = {0, 0};
        return true;
    }
    // Mask 0x07E0 gives shift 5 and 6 bits. Mask 0x5 has 2 bits set, but 0x5 differs from 0x3, so
    // the gap gets it refused below.
    const int shift = __builtin_ctz(mask);
    const int bits = __builtin_popcount(mask);
    // Contiguous and at most 8 bits wide.
    if (bits > 8 || (mask >> shift) != (1u << bits) - 1)
        return false;
    channel = {shift, bits};
    return true;
}

bool MakeLayout(const BlitterPixelFormat& format, Layout& layout)
{
    // Whole-byte pixels of at most 32 bits only, so a pixel fits the uint32_t that DecodeRow and
    // EncodeRow assemble.
    if (format.isFloat || format.bitsPerPixel <= 0 || format.bitsPerPixel > 32 || format.bitsPerPixel % 8 != 0)
        return false;
    const uint32_t masks[kChannels] = {format.redMask, format.greenMask, format.blueMask, format.alphaMask};
    if ((masks[0] | masks[1] | masks[2] | masks[3]) == 0)
        return false;
    layout.bytesPerPixel = format.bitsPerPixel / 8;
    layout.byteAligned = true;
    for (int c = 0; c < kChannels; ++c)
    {
        if (!MakeChannel(masks[c], layout.channels[c]))
            return false;
        // A mask may not reach beyond the pixel. 32-bit formats skip the test because shifting a
        // uint32_t by 32 is undefined.
        if (format.bitsPerPixel < 32 && (masks[c] >> format.bitsPerPixel) != 0)
            return false;
        const Channel& channel = layout.channels[c];
        // An absent channel does not spoil byte alignment, so a 24-bit format without alpha still
        // takes the byte-wise paths; a single 5-bit channel rules them out.
        if (channel.bits == 0)
            layout.byteIndex[c] = -1;
        else if (channel.bits == 8 && channel.shift % 8 == 0)
            layout.byteIndex[c] = channel.shift / 8;
        else
            layout.byteAligned = false;
    }
    return true;
}

bool UsableSurface(const BlitterSurface& surface)
{
    return surface.pixels != nullptr && surface.width > 0 && surface.height > 0 && surface.rowBytes >= 0;
}

uint8_t* RowOf(const BlitterSurface& surface, int y)
{
    // Multiplies as size_t, so the offset of a late row in a large surface does not overflow int.
    return static_cast<uint8_t*>(surface.pixels) + size_t(y) * size_t(surface.rowBytes);
}

// Default of a channel the source lacks: colour 0, alpha full.
constexpr uint8_t kMissing[kChannels] = {0, 0, 0, 255};

void DecodeRow(const Layout& layout, const uint8_t* source, int count, uint8_t* rgba)
{
    const int bytes = layout.bytesPerPixel;
    if (layout.byteAligned)
    {
        for (int i = 0; i < count; ++i, source += bytes, rgba += kChannels)
            for (int c = 0; c < kChannels; ++c)
                rgba[c] = layout.byteIndex[c] < 0 ? kMissing[c] : source[layout.byteIndex[c]];
        return;
    }
    for (int i = 0; i < count; ++i, source += bytes, rgba += kChannels)
    {
        // Assembles the pixel low byte first whatever the host's byte order, which agrees with
        // byteIndex being shift / 8.
        uint32_t pixel = 0;
        for (int b = 0; b < bytes; ++b)
            pixel |= uint32_t(source[b]) << (8 * b);
        for (int c = 0; c < kChannels; ++c)
        {
            const Channel& channel = layout.channels[c];
            rgba[c] = channel.bits == 0
                          ? kMissing[c]
                          : kExpand.table[channel.bits][(pixel >> channel.shift) & ((1u << channel.bits) - 1)];
        }
    }
}

void EncodeRow(const Layout& layout, const uint8_t* rgba, int count, uint8_t* destination)
{
    const int bytes = layout.bytesPerPixel;
    if (layout.byteAligned)
    {
        for (int i = 0; i < count; ++i, destination += bytes, rgba += kChannels)
        {
            // Clears bytes that no channel uses, the same 0 that ShuffleRow writes for them.
            std::memset(destination, 0, size_t(bytes));
            for (int c = 0; c < kChannels; ++c)
                if (layout.byteIndex[c] >= 0)
                    destination[layout.byteIndex[c]] = rgba[c];
        }
        return;
    }
    for (int i = 0; i < count; ++i, destination += bytes, rgba += kChannels)
    {
        uint32_t pixel = 0;
        for (int c = 0; c < kChannels; ++c)
        {
            const Channel& channel = layout.channels[c];
            // Keeps the channel's top bits without rounding. This undoes the widening exactly:
            // 5-bit 21 widens to 173, and 173 >> 3 is 21 again.
            if (channel.bits != 0)
                pixel |= (uint32_t(rgba[c]) >> (8 - channel.bits)) << channel.shift;
        }
        for (int b = 0; b < bytes; ++b)
            destination[b] = uint8_t(pixel >> (8 * b));
    }
}

// Source pixel sampled by destination pixel d under nearest scaling: the one
// under the destination pixel's centre.
int NearestIndex(int d, int sourceSize, int destinationSize)
{
    // Shrinking 4 pixels to 2 samples 1 and 3; growing 2 to 4 samples 0, 0, 1, 1. As 2d + 1 is
    // below twice the destination size, the result stays below sourceSize.
    return int((int64_t(2 * int64_t(d) + 1) * sourceSize) / (2 * int64_t(destinationSize)));
}

// Bilinear tap of destination pixel d: the lower source index and the weight
// (0 to 256) of the next one, sampling at the destination pixel's centre.
void BilinearTap(int d, int sourceSize, int destinationSize, int& index, int& weight)
{
    // Source position of the centre, minus half a pixel, in 1/256 pixels.
    int64_t position = ((2 * int64_t(d) + 1) * sourceSize * 256) / (2 * int64_t(destinationSize)) - 128;
    // Centres near an edge fall outside the range of source centres. Growing 2 pixels to 4 gives
    // -64, 64, 192 and 320, clamped to 0, 64, 192 and 256: the last is index 1 with weight 0.
    position = std::clamp<int64_t>(position, 0, int64_t(sourceSize - 1) * 256);
    index = int(position >> 8);
    weight = int(position & 255);
}

bool SameFormat(const BlitterPixelFormat& a, const BlitterPixelFormat& b)
{
    // isFloat needs no comparison, because MakeLayout has already refused float formats on both
    // sides.
    return a.bitsPerPixel == b.bitsPerPixel && a.redMask == b.redMask && a.greenMask == b.greenMask &&
           a.blueMask == b.blueMask && a.alphaMask == b.alphaMask;
}

// Both layouts hold whole 8-bit channels: every destination byte is one source
// byte or a constant (a missing channel, or a byte no channel uses).
template <int SourceBytes, int DestinationBytes>
void ShuffleRow(const uint8_t* source, uint8_t* destination, int count, const int* sourceByte, const uint8_t* constant)
{
    // Both tables are indexed by destination byte; a negative sourceByte selects the constant.
    // Fixed pixel sizes let the inner loop have a constant length.
    for (int i = 0; i < count; ++i, source += SourceBytes, destination += DestinationBytes)
        for (int b = 0; b < DestinationBytes; ++b)
            destination[b] = sourceByte[b] >= 0 ? source[sourceByte[b]] : constant[b];
}

using ShuffleFunction = void (*)(const uint8_t*, uint8_t*, int, const int*, const uint8_t*);

template <int SourceBytes> ShuffleFunction PickShuffle(int destinationBytes)
{
    switch (destinationBytes)
    {
    case 1:
        return ShuffleRow<SourceBytes, 1>;
    case 2:
        return ShuffleRow<SourceBytes, 2>;
    case 3:
        return ShuffleRow<SourceBytes, 3>;
    // Stands for 4 bytes: MakeLayout admits only sizes 1 to 4.
    default:
        return ShuffleRow<SourceBytes, 4>;
    }
}

ShuffleFunction PickShuffle(int sourceBytes, int destinationBytes)
{
    switch (sourceBytes)
    {
    case 1:
        return PickShuffle<1>(destinationBytes);
    case 2:
        return PickShuffle<2>(destinationBytes);
    case 3:
        return PickShuffle<3>(destinationBytes);
    default:
        return PickShuffle<4>(destinationBytes);
    }
}

void BlitCopyRows(const Layout& to, const BlitterSurface& destination, const Layout& from, const BlitterSurface& source)
{
    // Without scaling only the common top-left area is written; the rest of a larger destination
    // keeps its pixels.
    const int width = std::min(destination.width, source.width);
    const int height = std::min(destination.height, source.height);
    if (SameFormat(destination.format, source.format))
    {
        // memmove allows the source and destination row to overlap. Bits outside the masks are
        // copied too, unlike in the converting paths.
        for (int y = 0; y < height; ++y)
            std::memmove(RowOf(destination, y), RowOf(source, y), size_t(width) * size_t(to.bytesPerPixel));
        return;
    }
    if (to.byteAligned && from.byteAligned)
    {
        int sourceByte[4] = {-1, -1, -1, -1};
        uint8_t constant[4] = {0, 0, 0, 0};
        // From R, G, B bytes to B, G, R, A bytes, sourceByte becomes {2, 1, 0, -1} and constant[3]
        // is 255, so the added alpha is opaque.
        for (int c = 0; c < kChannels; ++c)
        {
            if (to.byteIndex[c] < 0)
                continue;
            sourceByte[to.byteIndex[c]] = from.byteIndex[c];
            constant[to.byteIndex[c]] = kMissing[c];
        }
        const ShuffleFunction shuffle = PickShuffle(from.bytesPerPixel, to.bytesPerPixel);
        for (int y = 0; y < height; ++y)
            shuffle(RowOf(source, y), RowOf(destination, y), width, sourceByte, constant);
        return;
    }
    std::vector<uint8_t> rgba(size_t(width) * kChannels);
    for (int y = 0; y < height; ++y)
    {
        DecodeRow(from, RowOf(source, y), width, rgba.data());
        EncodeRow(to, rgba.data(), width, RowOf(destination, y));
    }
}

void BlitNearest(const Layout& to, const BlitterSurface& destination, const Layout& from, const BlitterSurface& source)
{
    // The column mapping is the same for every row, so it is worked out once.
    std::vector<int> columns(size_t(destination.width));
    for (int x = 0; x < destination.width; ++x)
        columns[size_t(x)] = NearestIndex(x, source.width, destination.width);
    std::vector<uint8_t> decoded(size_t(source.width) * kChannels);
    std::vector<uint8_t> scaled(size_t(destination.width) * kChannels);
    int decodedRow = -1;
    for (int y = 0; y < destination.height; ++y)
    {
        const int sourceRow = NearestIndex(y, source.height, destination.height);
        // Source rows come in rising order, so when enlarging, repeated rows reuse the scaled
        // pixels and only need encoding again.
        if (sourceRow != decodedRow)
        {
            DecodeRow(from, RowOf(source, sourceRow), source.width, decoded.data());
            for (int x = 0; x < destination.width; ++x)
                std::memcpy(&scaled[size_t(x) * kChannels], &decoded[size_t(columns[size_t(x)]) * kChannels],
                            kChannels);
            decodedRow = sourceRow;
        }
        EncodeRow(to, scaled.data(), destination.width, RowOf(destination, y));
    }
}

void BlitBilinear(const Layout& to, const BlitterSurface& destination, const Layout& from, const BlitterSurface& source)
{
    const int width = destination.width;
    std::vector<int> columns(static_cast<size_t>(width));
    std::vector<int> columnWeights(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        BilinearTap(x, source.width, width, columns[size_t(x)], columnWeights[size_t(x)]);

    std::vector<uint8_t> decoded(size_t(source.width) * kChannels);
    // Two source rows interpolated horizontally, in 1/256 steps (0 to 65280).
    std::vector<uint16_t> rows[2] = {std::vector<uint16_t>(size_t(width) * kChannels),
                                     std::vector<uint16_t>(size_t(width) * kChannels)};
    // Source row held by each buffer, -1 for none. rows[0] serves as the upper row and rows[1] as
    // the lower.
    int rowIndex[2] = {-1, -1};
    auto filterRow = [&](int sourceRow, std::vector<uint16_t>& out)
    {
        DecodeRow(from, RowOf(source, sourceRow), source.width, decoded.data());
        const int last = source.width - 1;
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* left = &decoded[size_t(columns[size_t(x)]) * kChannels];
            // At the right edge the neighbour is the last pixel itself, which keeps the read
            // inside the row.
            const uint8_t* right = &decoded[size_t(std::min(columns[size_t(x)] + 1, last)) * kChannels];
            const int weight = columnWeights[size_t(x)];
            for (int c = 0; c < kChannels; ++c)
                out[size_t(x) * kChannels + size_t(c)] = uint16_t(left[c] * (256 - weight) + right[c] * weight);
        }
    };

    std::vector<uint8_t> result(size_t(width) * kChannels);
    for (int y = 0; y < destination.height; ++y)
    {
        int top, weight;
        BilinearTap(y, source.height, destination.height, top, weight);
        const int bottom = std::min(top + 1, source.height - 1);
        // Moving down one source row makes the old lower row the new upper one, so swapping saves
        // a decode. The swap must carry rowIndex along, or the next test would trust the wrong
        // buffer.
        if (rowIndex[0] != top)
        {
            if (rowIndex[1] == top)
            {
                std::swap(rows[0], rows[1]);
                std::swap(rowIndex[0], rowIndex[1]);
            }
            else
            {
                filterRow(top, rows[0]);
                rowIndex[0] = top;
            }
        }
        // Tested after the swap, which may have left the old upper row in this buffer.
        if (rowIndex[1] != bottom)
        {
            filterRow(bottom, rows[1]);
            rowIndex[1] = bottom;
        }
        const uint16_t* upper = rows[0].data();
        const uint16_t* lower = rows[1].data();
        // Both weight pairs sum to 256, so the blend is scaled by 65536 and 32768 rounds to
        // nearest. The maximum, 65280 x 256 + 32768, still shifts down to 255.
        for (size_t i = 0; i < result.size(); ++i)
            result[i] = uint8_t(
                (uint32_t(upper[i]) * uint32_t(256 - weight) + uint32_t(lower[i]) * uint32_t(weight) + 32768u) >> 16);
        EncodeRow(to, result.data(), width, RowOf(destination, y));
    }
}
} // namespace

bool BlitPixelSurface(const BlitterSurface& destination, const BlitterSurface& source, ImageBlitMode mode)
{
    Layout to, from;
    if (!UsableSurface(destination) || !UsableSurface(source) || !MakeLayout(destination.format, to) ||
        !MakeLayout(source.format, from))
        return false;
    // At equal size both scaling formulas map each pixel to itself with weight 0, so the copy
    // gives the same picture with less work.
    const bool sameSize = destination.width == source.width && destination.height == source.height;
    // Any mode other than BlitCopy and BlitNearestScale ends up bilinear when the sizes differ.
    if (mode == BlitCopy || sameSize)
        BlitCopyRows(to, destination, from, source);
    else if (mode == BlitNearestScale)
        BlitNearest(to, destination, from, source);
    else
        BlitBilinear(to, destination, from, source);
    return true;
}
