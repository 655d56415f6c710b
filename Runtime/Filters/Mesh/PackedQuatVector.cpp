/*
 * Stores each quaternion as three quantised components plus the index and sign of the one left
 * out, which unpacking recovers from the unit length. Both directions walk the stream with a
 * running bit position and must agree on the component order and on ComponentBits, or later fields
 * are read from the wrong place. Input is expected to be of unit length, as the omitted magnitude
 * is not stored.
 */
#include "Runtime/Filters/Mesh/PackedQuatVector.h"

#include "Runtime/Filters/Mesh/PackedBitStream.h"

#include <algorithm>
#include <cmath>

namespace
{
const unsigned kBitsPerQuat = 32;
const unsigned kHeaderBits = 3;

// The component after the largest (in turn) gets 9 bits, the other two 10.
unsigned ComponentBits(int component, int largest)
{
    // When w (3) is the largest, (3 + 1) % 4 = 0 gives x 9 bits, and y and z 10 each. With the
    // header that is 3 + 9 + 10 + 10 = 32.
    return component == (largest + 1) % 4 ? 9u : 10u;
}
} // namespace

void PackedQuatVector::PackQuats(const Quaternionf* quats, int count)
{
    m_NumItems = UInt32(std::max(count, 0));
    m_Data.resize_uninitialized(std::size_t(m_NumItems) * (kBitsPerQuat / 8));
    std::fill(m_Data.begin(), m_Data.end(), UInt8(0));
    std::uint64_t position = 0;
    for (int q = 0; q < count; ++q)
    {
        const float components[4] = {quats[q].x, quats[q].y, quats[q].z, quats[q].w};
        const float x = std::fabs(components[0]);
        const float y = std::fabs(components[1]);
        const float z = std::fabs(components[2]);
        const float w = std::fabs(components[3]);
        int largest;
        // The strict comparisons settle ties: z is taken over an equal w, x or y over an equal z,
        // and x over an equal y.
        if (w > std::max(z, std::max(x, y)))
            largest = 3;
        else if (z > std::max(x, y))
            largest = 2;
        else if (x >= y)
            largest = 0;
        else
            largest = 1;
        // Bits 0-1 hold the index and bit 2 the sign, so a negative w gives 3 + 4 = 7.
        const UInt32 header = UInt32(largest) + (components[largest] < 0.0F ? 4u : 0u);
        PackedBits::Write(m_Data.data(), position, kHeaderBits, header);
        position += kHeaderBits;
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            const unsigned bits = ComponentBits(c, largest);
            // Maps -1..1 to 0..1. In 10 bits 0.5 becomes 0.75 * 1023 = 767.25, stored as 767, and
            // unpacks as 767 / 511.5 - 1, about 0.4995.
            float t = (components[c] + 1.0F) * 0.5F;
            t = t > 0.0F ? t : 0.0F;
            t = t < 1.0F ? t : 1.0F;
            PackedBits::Write(m_Data.data(), position, bits, UInt32(t * float(PackedBits::MaxCode(bits))));
            position += bits;
        }
    }
}

void PackedQuatVector::UnpackQuats(Quaternionf* out) const
{
    std::uint64_t position = 0;
    for (UInt32 q = 0; q < m_NumItems; ++q)
    {
        const UInt32 header = PackedBits::Read(m_Data.data(), position, kHeaderBits);
        position += kHeaderBits;
        const int largest = int(header & 3);
        float components[4];
        double sum = 0.0;
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            const unsigned bits = ComponentBits(c, largest);
            const double code = PackedBits::Read(m_Data.data(), position, bits);
            position += bits;
            const double value = code / (double(PackedBits::MaxCode(bits)) * 0.5) - 1.0;
            components[c] = float(value);
            sum += value * value;
        }
        // Damaged data can put the other three past unit length: the largest
        // is then 0, not the root of a negative number.
        const double rest = std::sqrt(std::max(0.0, 1.0 - sum));
        components[largest] = float((header & 4) != 0 ? -rest : rest);
        out[q].x = components[0];
        out[q].y = components[1];
        out[q].z = components[2];
        out[q].w = components[3];
    }
}

bool PackedQuatVector::HoldsItems() const
{
    // The count is widened first, so the byte total cannot wrap in 32 bits.
    return std::uint64_t(m_NumItems) * (kBitsPerQuat / 8) <= m_Data.size();
}
