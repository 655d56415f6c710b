#pragma once

#include "Runtime/Math/Rand.h"

#include <array>

// A generator state whose next Get returns value. With x = 0 the output is
// w ^ (w >> 19), solved for w from the top bit down; y and z take no part in
// that output and keep the state from being all zero (which never moves).
inline std::array<UInt32, 4> RandStateWhoseNextOutputIs(UInt32 value)
{
    UInt32 w = 0;
    for (int bit = 31; bit >= 0; --bit)
    {
        const UInt32 shifted = bit + 19 <= 31 ? (w >> (bit + 19)) & 1U : 0U;
        w |= (((value >> bit) & 1U) ^ shifted) << bit;
    }
    return {0U, 1U, 2U, w};
}

// How many Get calls lead from state to the generator's current state
// (-1 beyond 16).
inline int RandDrawsSince(const std::array<UInt32, 4>& state, const Rand& generator)
{
    Rand counter;
    counter.SetState(state);
    for (int draws = 0; draws <= 16; ++draws)
    {
        if (counter.GetState() == generator.GetState())
            return draws;
        counter.Get();
    }
    return -1;
}
