#include "Runtime/Filters/Misc/TabStop.h"

#include <cmath>

float NextTabStop(float x, float tabWidth)
{
    float quotient = x / tabWidth;
    if (quotient < 0.0F)
        quotient -= 0.99999994F;
    const float n = std::isfinite(quotient) ? std::trunc(quotient) : 0.0F;
    return tabWidth * (n + 1.0F);
}
