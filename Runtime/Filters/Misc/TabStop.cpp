#include "Runtime/Filters/Misc/TabStop.h"

#include <cmath>

float NextTabStop(float x, float tabWidth)
{
    // The quotient as the float division gives it; the correction for a
    // negative one in double, where it cannot round a whole negative quotient
    // (-1 - 0.99999994 is -2 in float) down to the next integer.
    double quotient = double(x / tabWidth);
    if (quotient < 0.0)
        quotient -= 0.99999994;
    const double n = std::isfinite(quotient) ? std::trunc(quotient) : 0.0;
    return float(double(tabWidth) * (n + 1.0));
}
