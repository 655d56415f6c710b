#pragma once

#include <cmath>

// A coordinate of the generated art rounded to millionths, so that sums such
// as 0.15 − 0.2 are written as the short decimals they stand for, and −0 is
// written as 0.
inline double TidyNumber(double value)
{
    const double rounded = std::round(value * 1e6) / 1e6;
    return rounded == 0.0 ? 0.0 : rounded;
}
