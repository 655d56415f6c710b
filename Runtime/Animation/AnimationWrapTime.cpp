/*
 * Folds a clip time into its range, holding no state between calls.
 */
#include "Runtime/Animation/AnimationWrapTime.h"

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Math/MathUtility.h"

float WrapTime(float t, float start, float stop, int wrapMode)
{
    if (start <= t && t < stop)
        return t;
    switch (wrapMode)
    {
    case kWrapModeRepeat:
        return start + Repeat(t - start, stop - start);
    case kWrapModeClamp:
    case kWrapModeClampForever:
        // A time equal to stop fails the half-open test above, so it yields stop here.
        return t >= stop ? stop : start;
    case kWrapModePingPong:
        return start + MirrorRepeat(t - start, stop - start);
    default:
        return t;
    }
}
