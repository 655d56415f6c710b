/*
 * Supplies a two-component float vector with arithmetic, indexing, serialization and length
 * helpers. The compound operators change the vector in place and return it for chaining, while the
 * free operators build new values. Length is layered: Magnitude takes the root of SqrMagnitude,
 * which is the dot product of the vector with itself.
 */
#pragma once

#include "Runtime/Math/MathUtility.h"

// A 2D point or direction: two floats without padding.
struct Vector2f
{
    float x = 0.0F;
    float y = 0.0F;

    constexpr Vector2f() = default;
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    // Index 0 selects x and every other value selects y; there is no range check.
    float& operator[](int index) { return index == 0 ? x : y; }
    const float& operator[](int index) const { return index == 0 ? x : y; }

    Vector2f& operator+=(const Vector2f& other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }
    Vector2f& operator-=(const Vector2f& other)
    {
        x -= other.x;
        y -= other.y;
        return *this;
    }
    Vector2f& operator*=(float scale)
    {
        x *= scale;
        y *= scale;
        return *this;
    }
    Vector2f& operator/=(float divisor)
    {
        x /= divisor;
        y /= divisor;
        return *this;
    }
    Vector2f operator-() const { return Vector2f(-x, -y); }
    // Exact comparison without a tolerance: 0 equals -0, and a vector holding a not-a-number
    // component is unequal even to itself.
    bool operator==(const Vector2f& other) const { return x == other.x && y == other.y; }
    bool operator!=(const Vector2f& other) const { return !(*this == other); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
    static const char* GetTypeString() { return "Vector2f"; }

    // Only declared here because the struct is still incomplete at this point; the constexpr
    // definitions follow it.
    static const Vector2f zero;
    static const Vector2f xAxis;
    static const Vector2f yAxis;
    static const Vector2f infinityVec;
};

inline constexpr Vector2f Vector2f::zero(0.0F, 0.0F);
inline constexpr Vector2f Vector2f::xAxis(1.0F, 0.0F);
inline constexpr Vector2f Vector2f::yAxis(0.0F, 1.0F);
inline constexpr Vector2f Vector2f::infinityVec(INFINITY, INFINITY);

inline Vector2f operator+(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x + b.x, a.y + b.y);
}

inline Vector2f operator-(const Vector2f& a, const Vector2f& b)
{
    return Vector2f(a.x - b.x, a.y - b.y);
}

inline Vector2f operator*(const Vector2f& v, float scale)
{
    return Vector2f(v.x * scale, v.y * scale);
}

inline Vector2f operator*(float scale, const Vector2f& v)
{
    return Vector2f(v.x * scale, v.y * scale);
}

// The divisor is not checked, so zero yields infinite or not-a-number components.
inline Vector2f operator/(const Vector2f& v, float divisor)
{
    return Vector2f(v.x / divisor, v.y / divisor);
}

inline float Dot(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.x + a.y * b.y;
}

// Saves the square root when only relative lengths matter: (3, 4) gives 25 here and 5 from
// Magnitude.
inline float SqrMagnitude(const Vector2f& v)
{
    return Dot(v, v);
}

inline float Magnitude(const Vector2f& v)
{
    return std::sqrt(SqrMagnitude(v));
}
