#pragma once

// Reads little-endian values from a fuzz input, in order; zeros once the
// input runs out, so that every input drives a whole build step.

#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

struct FuzzInputCursor
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;

    // The next bytes (at most 4) as an unsigned value.
    UInt32 Take(int bytes)
    {
        UInt32 value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= UInt32(position < size ? data[position++] : 0) << (8 * i);
        return value;
    }
    float TakeFloat()
    {
        const UInt32 bits = Take(4);
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    // Bytes not taken yet.
    std::size_t Remaining() const { return size - (position < size ? position : size); }
};
