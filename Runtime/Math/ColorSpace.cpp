/*
 * Keeps the colour space setting in one atomic and converts colours by it. The setting is read on
 * each conversion, so colours converted before a change keep their old values.
 */
#include "Runtime/Math/ColorSpace.h"

#include "Runtime/Math/Color.h"

#include <atomic>
#include <cmath>

// Written on the main thread at device creation, read from render and loading
// threads afterwards.
static std::atomic<int> s_ActiveColorSpace{kGammaColorSpace};

int GetActiveColorSpace()
{
    return s_ActiveColorSpace.load(std::memory_order_relaxed);
}

void SetActiveColorSpace(int colorSpace)
{
    s_ActiveColorSpace.store(colorSpace, std::memory_order_relaxed);
}

float GammaToLinearSpace(float value)
{
    // Negative input also takes this branch, so pow never gets a negative base, which would yield
    // not-a-number.
    if (value <= 0.04045F)
        return value / 12.92F;
    if (value < 1.0F)
        return std::pow((value + 0.055F) / 1.055F, 2.4F);
    return std::pow(value, 2.4F);
}

ColorRGBAf ConvertColorToActiveSpace(const ColorRGBAf& color)
{
    if (GetActiveColorSpace() != kLinearColorSpace)
        return color;
    return ColorRGBAf(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}
