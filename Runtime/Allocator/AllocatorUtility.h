#pragma once

// Alignment arithmetic shared by the allocators.

#include <cstddef>
#include <cstdint>

// Smallest multiple of alignment (a power of two) not below value.
inline size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

inline bool IsPowerOfTwo(size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// Index of the highest set bit (floor of log2); -1 for 0.
inline int HighestBit(uint32_t value)
{
    return value == 0 ? -1 : 31 - __builtin_clz(value);
}
