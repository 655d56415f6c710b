#pragma once

// Scalar constants and helpers shared by the math value types. Everything is
// single precision: float literals carry the F suffix so that no expression is
// silently widened to double.

#include <cmath>
#include <cstdint>

constexpr float kPI = 3.1415927F;
// Twice pi as the angle code wraps with it.
constexpr float k2PI = 6.2831855F;
// The shared tolerance: a value "below the epsilon" is strictly below it.
constexpr float kEpsilon = 0.00001F;
// Degree and radian factors, folded in single precision from 1/360 * 2 * pi and
// 0.5/pi * 360 (0.017453294 and 57.295776).
constexpr float kDeg2Rad = 1.0F / 360.0F * 2.0F * kPI;
constexpr float kRad2Deg = 0.5F / kPI * 360.0F;

inline float Deg2Rad(float degrees)
{
    return degrees * kDeg2Rad;
}

inline float Rad2Deg(float radians)
{
    return radians * kRad2Deg;
}

inline float Abs(float value)
{
    return std::fabs(value);
}

inline float Sqr(float value)
{
    return value * value;
}

inline float FloatMin(float a, float b)
{
    return a < b ? a : b;
}

inline float FloatMax(float a, float b)
{
    return a > b ? a : b;
}

// Clamps to min ... max; a value that is not a number comes out as min.
inline float Clamp(float value, float min, float max)
{
    if (!(value > min))
        return min;
    if (value > max)
        return max;
    return value;
}

inline float Clamp01(float value)
{
    return Clamp(value, 0.0F, 1.0F);
}

inline float Lerp(float from, float to, float t)
{
    return to * t + from * (1.0F - t);
}

inline bool CompareApproximately(float a, float b, float epsilon = kEpsilon)
{
    return Abs(a - b) < epsilon;
}

inline float InvSqrt(float value)
{
    return 1.0F / std::sqrt(value);
}

// The smallest power of two at least as large as value. A power of two stays
// itself; 0 gives 0, and so does every value above 2^31 (no 32-bit power of two
// is large enough).
inline uint32_t NextPowerOfTwo(uint32_t value)
{
    value -= 1;
    value |= value >> 1;
    value |= value >> 2;
    value |= value >> 4;
    value |= value >> 8;
    value |= value >> 16;
    return value + 1;
}

// t wrapped into [0, length): t - length * floor(t / length), in float. Curve
// time wrapping and angle wrapping (over 2 pi) share it.
inline float Repeat(float t, float length)
{
    return t - length * std::floor(t / length);
}

// t reflected back and forth over [0, length]: length - |Repeat(t, 2 length) -
// length|, in float. Ping-pong wrapping of curves and animation states.
inline float MirrorRepeat(float t, float length)
{
    return length - std::fabs(Repeat(t, 2.0F * length) - length);
}
