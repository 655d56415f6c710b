/*
 * Turns a short animation curve into two scaled cubic segments and the time that divides them. All
 * checks come before the first write, so a refused curve leaves the polynomial untouched.
 */
#include "Runtime/Graphics/ParticleSystem/PolynomialCurve.h"

#include <cmath>

namespace
{
// How far the end keys may lie from 0 and 1.
constexpr float kPolynomialKeyTolerance = 1e-4F;
} // namespace

bool PolynomialCurve::Build(const AnimationCurve& curve, float scale)
{
    const int keyCount = curve.GetKeyCount();
    if (keyCount > 3)
        return false;
    // The comparisons are negated so that a NaN key time is refused too.
    if (keyCount >= 2 && !(std::fabs(curve.GetKey(0).time) <= kPolynomialKeyTolerance &&
                           std::fabs(curve.GetKey(keyCount - 1).time - 1.0F) <= kPolynomialKeyTolerance))
        return false;

    split = 1.0F;
    for (float* segment : segments)
        for (int k = 0; k < 4; ++k)
            segment[k] = 0.0F;
    if (keyCount == 0)
        return true;
    if (keyCount == 1)
    {
        // Scaled here and only here.
        segments[0][3] = segments[1][3] = curve.GetKey(0).value * scale;
        return true;
    }

    float segmentStart[2] = {0.0F, 1.0F};
    for (int i = 0; i < 2; ++i)
    {
        if (i + 1 < keyCount)
        {
            AnimationCurve::CalculateCacheData(curve.GetKey(i), curve.GetKey(i + 1), segments[i]);
            segmentStart[i] = curve.GetKey(i).time;
        }
        else
        {
            // With two keys the split is 1, so times 0 ... 1 read segment 0 alone.
            for (int k = 0; k < 4; ++k)
                segments[i][k] = segments[0][k];
            segmentStart[i] = 1.0F;
        }
    }
    // Keys at 0, 0.4 and 1 split at 0.4; time 0.7 then reads segment 1 at x = 0.3.
    split = segmentStart[1];
    for (float* segment : segments)
        for (int k = 0; k < 4; ++k)
            segment[k] *= scale;
    return true;
}
