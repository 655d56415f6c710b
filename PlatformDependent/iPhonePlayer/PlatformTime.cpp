/*
 * Measures elapsed seconds on the monotonic clock against a start taken at the first call, with a
 * negative difference answered as 0.
 */
#include "PlatformDependent/iPhonePlayer/PlatformTime.h"

#include <ctime>

namespace
{
double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
} // namespace

double GetTimeSinceStartup()
{
    // Initialised once, by whichever thread calls first.
    static const double start = MonotonicSeconds();
    double elapsed = MonotonicSeconds() - start;
    return elapsed > 0.0 ? elapsed : 0.0;
}
