/*
 * Packs unsigned integers at the smallest width that fits the largest of them, and reads them back
 * all together or one at a time. The 16-bit and 32-bit forms share one template each way, so both
 * produce the same stream for the same values. Reads locate a value by index times width alone, so
 * the stored width must be the one the data was written with.
 */
#include "Runtime/Filters/Mesh/PackedIntVector.h"

#include "Runtime/Filters/Mesh/PackedBitStream.h"

#include <algorithm>
#include <bit>

namespace
{
// Takes two passes, since the width must be known before the first value is written: a largest
// value of 5 needs 3 bits, so five values take 15 bits, or 2 bytes.
template <class T> void Pack(PackedIntVector& vector, const T* values, int count)
{
    UInt32 largest = 0;
    for (int i = 0; i < count; ++i)
        largest = std::max(largest, UInt32(values[i]));
    // The exact bit count: a float logarithm gives 31 for 0x80000000.
    const unsigned width = unsigned(std::bit_width(largest));
    vector.m_NumItems = UInt32(std::max(count, 0));
    vector.m_BitSize = UInt8(width);
    vector.m_Data.resize_uninitialized(std::size_t(PackedBits::ByteCount(vector.m_NumItems, width)));
    std::fill(vector.m_Data.begin(), vector.m_Data.end(), UInt8(0));
    for (int i = 0; i < count; ++i)
        PackedBits::Write(vector.m_Data.data(), std::uint64_t(i) * width, width, UInt32(values[i]));
}

template <class T> void Unpack(const PackedIntVector& vector, T* out)
{
    const unsigned width = vector.m_BitSize;
    for (UInt32 i = 0; i < vector.m_NumItems; ++i)
        out[i] = T(PackedBits::ReadWithin(vector.m_Data.data(), vector.m_Data.size(), std::uint64_t(i) * width, width));
}
} // namespace

void PackedIntVector::PackInts(const UInt32* values, int count)
{
    Pack(*this, values, count);
}

void PackedIntVector::PackInts(const UInt16* values, int count)
{
    Pack(*this, values, count);
}

void PackedIntVector::UnpackInts(UInt32* out) const
{
    Unpack(*this, out);
}

void PackedIntVector::UnpackInts(UInt16* out) const
{
    Unpack(*this, out);
}

UInt32 PackedIntVector::Get(std::uint64_t index) const
{
    // The product is formed in 64 bits, so a large index does not wrap to an earlier value.
    return PackedBits::ReadWithin(m_Data.data(), m_Data.size(), index * m_BitSize, m_BitSize);
}

bool PackedIntVector::HoldsItems(std::uint64_t count) const
{
    return PackedBits::Holds(m_Data.size(), count, m_BitSize);
}
