#pragma once

// Small helpers the OpenGL ES 1.1 device files share: the four-float caches
// and the unit limit. GL-free.

#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gles1
{
inline bool SameVector(const float a[4], const float b[4])
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

inline void CopyVector(float destination[4], const float source[4])
{
    std::memcpy(destination, source, sizeof(float) * 4);
}

inline void MarkNotCached(float vector[4])
{
    std::fill(vector, vector + 4, -1.0F);
}

// The units the device loops over: the capability, at most eight.
inline int TextureUnitLimit()
{
    return std::clamp(GetGraphicsCaps().maxTexUnits, 0, 8);
}
} // namespace gles1
