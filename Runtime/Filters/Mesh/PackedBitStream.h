#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstdint>
#include <cstring>

// The bit stream shared by the packed vectors: values of up to 32 bits follow
// each other with nothing between them, each from its least significant bit
// upward, filling every byte from its least significant bit upward.
namespace PackedBits
{
// Bytes that n values of width bits take: ceil(n * width / 8).
inline std::uint64_t ByteCount(std::uint64_t count, unsigned width)
{
    return (count * width + 7) / 8;
}

// 2^width - 1 for width 0..32.
inline UInt32 MaxCode(unsigned width)
{
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
}

// ORs value's low width bits into a zeroed stream at bit position. The stream
// holds ByteCount of everything written.
inline void Write(UInt8* data, std::uint64_t position, unsigned width, UInt32 value)
{
    if (width == 0)
        return;
    std::uint64_t bits = std::uint64_t(value & MaxCode(width)) << (position & 7);
    UInt8* out = data + (position >> 3);
    for (unsigned used = unsigned(position & 7) + width; used > 0; used = used > 8 ? used - 8 : 0)
    {
        *out++ |= UInt8(bits);
        bits >>= 8;
    }
}

// The width-bit value at bit position; the stream must hold its bytes.
inline UInt32 Read(const UInt8* data, std::uint64_t position, unsigned width)
{
    if (width == 0)
        return 0;
    const unsigned shift = unsigned(position & 7);
    const unsigned bytes = (shift + width + 7) / 8;
    const UInt8* in = data + (position >> 3);
    std::uint64_t bits = 0;
    for (unsigned i = 0; i < bytes; ++i)
        bits |= std::uint64_t(in[i]) << (8 * i);
    return UInt32(bits >> shift) & MaxCode(width);
}

// Read for a stream of size bytes: one 8-byte load where the stream has the
// bytes after the value, else byte by byte. Little-endian machines only.
inline UInt32 ReadWithin(const UInt8* data, std::uint64_t size, std::uint64_t position, unsigned width)
{
    if (width == 0)
        return 0;
    const std::uint64_t first = position >> 3;
    if (first + 8 > size)
        return Read(data, position, width);
    std::uint64_t bits;
    std::memcpy(&bits, data + first, sizeof(bits));
    return UInt32(bits >> (position & 7)) & MaxCode(width);
}

// Whether data of size bytes holds count values of width bits (width at most
// 32), counted in 64 bits.
inline bool Holds(std::uint64_t size, std::uint64_t count, unsigned width)
{
    return width <= 32 && ByteCount(count, width) <= size;
}
} // namespace PackedBits
