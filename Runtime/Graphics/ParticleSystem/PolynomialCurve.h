#pragma once

#include "Runtime/Animation/AnimationCurve.h"

// A float curve of at most three keys over 0 ... 1 as two cubic segments
// ((a x + b) x + c) x + d: segment 0 serves times up to and including the
// split time with x = time, segment 1 later times with x = time - split.
// Evaluation reads nothing but the coefficients, so any thread may evaluate.
struct PolynomialCurve
{
    // a, b, c, d of each segment.
    float segments[2][4] = {{0.0F, 0.0F, 0.0F, 0.0F}, {0.0F, 0.0F, 0.0F, 0.0F}};
    float split = 1.0F;

    // Takes curves of 0 to 3 keys; with 2 or 3 keys the first must lie
    // within 1e-4 of time 0 and the last within 1e-4 of time 1. Otherwise
    // false, with the polynomial left as it was. No keys give 0, one key its
    // value times scale; two or three keys the segments of their key pairs
    // (with the curve's own stepped rule), every coefficient times scale.
    bool Build(const AnimationCurve& curve, float scale);
    float Evaluate(float time) const
    {
        const float* c = segments[0];
        float x = time;
        if (!(time <= split))
        {
            c = segments[1];
            x = time - split;
        }
        return ((c[0] * x + c[1]) * x + c[2]) * x + c[3];
    }
};
