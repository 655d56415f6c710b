/*
 * Quantises floats into a bit stream and turns the codes back into floats. Packing scans the input
 * once for its smallest value and range, then again to write one code per value. Unpacking scales
 * by that stored range, start and width, so these belong with the data they were computed for. It
 * has no bounds check of its own, which is why HoldsItems must come first.
 */
#include "Runtime/Filters/Mesh/PackedFloatVector.h"

#include "Runtime/Filters/Mesh/PackedBitStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
float ReadFloat(const UInt8* chunk, int item)
{
    // A chunk starts at a byte offset that need not suit a float's alignment, so the value is
    // copied out rather than read through a float pointer.
    float value;
    std::memcpy(&value, chunk + 4 * std::size_t(item), sizeof(value));
    return value;
}

// The code of value: truncate(clamp(t, 0, 1) * maxCode). A NaN clamps to 0,
// and the single-precision product, which can round up to 2^32 at width 32,
// is kept within the width.
UInt32 Quantise(float offset, float scale, float maxCode, UInt32 maxCodeBits)
{
    float t = offset * scale;
    t = t > 0.0F ? t : 0.0F;
    t = t < 1.0F ? t : 1.0F;
    const float product = t * maxCode;
    const UInt32 code = product >= 4294967296.0F ? 0xFFFFFFFFu : UInt32(product);
    return std::min(code, maxCodeBits);
}
} // namespace

void PackedFloatVector::PackFloats(const float* data, int itemsPerChunk, int chunkStride, int chunkCount, int bitSize,
                                   bool adjustWidth)
{
    const UInt8* base = reinterpret_cast<const UInt8*>(data);
    float largest = -std::numeric_limits<float>::infinity();
    float smallest = std::numeric_limits<float>::infinity();
    for (int chunk = 0; chunk < chunkCount; ++chunk)
    {
        const UInt8* values = base + std::size_t(chunk) * std::size_t(chunkStride);
        for (int item = 0; item < itemsPerChunk; ++item)
        {
            const float value = ReadFloat(values, item);
            // A NaN compares false, so std::max and std::min keep the running value and the range
            // comes from the other floats.
            largest = std::max(largest, value);
            smallest = std::min(smallest, value);
        }
    }
    m_Range = largest - smallest;
    m_Start = smallest;

    int width = bitSize;
    // A range of 0 (or no values at all) keeps the width. An adjusted width
    // that falls to 0 or below becomes 1: width 0 would unpack as 0/0.
    if (adjustWidth && m_Range > 0.0F)
    {
        // With bitSize 10, a range of 5 gives ceil(2.32) = 3 and so 13 bits; a range of 0.25 gives
        // -2 and 8 bits. An infinite exponent cannot be converted to int and takes 32 bits.
        const float exponent = std::ceil(std::log2(m_Range));
        width = std::isinf(exponent) ? 32 : width + int(exponent);
        width = std::max(width, 1);
    }
    width = std::clamp(width, 0, 32);

    m_NumItems = UInt32(itemsPerChunk) * UInt32(chunkCount);
    m_BitSize = UInt8(width);
    m_Data.resize_uninitialized(std::size_t(PackedBits::ByteCount(m_NumItems, unsigned(width))));
    std::fill(m_Data.begin(), m_Data.end(), UInt8(0));

    const UInt32 maxCodeBits = PackedBits::MaxCode(unsigned(width));
    const float maxCode = float(maxCodeBits);
    const float scale = 1.0F / m_Range;
    std::uint64_t position = 0;
    for (int chunk = 0; chunk < chunkCount; ++chunk)
    {
        const UInt8* values = base + std::size_t(chunk) * std::size_t(chunkStride);
        for (int item = 0; item < itemsPerChunk; ++item, position += unsigned(width))
        {
            // For values from 2 to 6 at 8 bits, 3 becomes 1 * 0.25 * 255 = 63.75, truncated to 63,
            // and unpacks as 63 / 63.75 + 2, about 2.988. A range of 0 would make scale infinite,
            // so it is not used then.
            const UInt32 code =
                m_Range == 0.0F ? 0u : Quantise(ReadFloat(values, item) - m_Start, scale, maxCode, maxCodeBits);
            PackedBits::Write(m_Data.data(), position, unsigned(width), code);
        }
    }
}

void PackedFloatVector::UnpackFloats(float* out, int itemsPerChunk, int chunkStride, int firstItem,
                                     int chunkCount) const
{
    const unsigned width = m_BitSize;
    // A range of 0 makes the divisor infinite for a nonzero width, so code 0 divides to 0 and
    // gives back exactly m_Start.
    const float divisor = float(PackedBits::MaxCode(width)) * (1.0F / m_Range);
    const int chunks = chunkCount == -1 ? int(m_NumItems / UInt32(itemsPerChunk)) : chunkCount;
    UInt8* base = reinterpret_cast<UInt8*>(out);
    std::uint64_t position = std::uint64_t(firstItem) * width;
    for (int chunk = 0; chunk < chunks; ++chunk)
    {
        UInt8* values = base + std::size_t(chunk) * std::size_t(chunkStride);
        for (int item = 0; item < itemsPerChunk; ++item, position += width)
        {
            const float value =
                float(PackedBits::ReadWithin(m_Data.data(), m_Data.size(), position, width)) / divisor + m_Start;
            std::memcpy(values + 4 * std::size_t(item), &value, sizeof(value));
        }
    }
}

bool PackedFloatVector::HoldsItems(std::uint64_t count) const
{
    return PackedBits::Holds(m_Data.size(), count, m_BitSize);
}
