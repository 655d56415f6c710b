#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

// The one-bit mask of a game object's layer; 0 for a layer of 32 or more,
// which only a damaged file can carry (SetLayer refuses it).
inline UInt32 LayerMaskOf(UInt32 layer)
{
    return layer < 32u ? 1u << layer : 0u;
}
