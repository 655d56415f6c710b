#include "Runtime/Math/ColorSpace.h"

#include <atomic>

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
