/*
 * Holds four floats with exact comparison, serialization and a four-component dot product; unlike
 * the smaller vectors it has no arithmetic operators.
 */
#pragma once

#include "Runtime/Math/Vector3.h"

// A homogeneous point or any four floats handed to shaders: four floats
// without padding.
struct Vector4f
{
    float x = 0.0F;
    float y = 0.0F;
    float z = 0.0F;
    float w = 0.0F;

    constexpr Vector4f() = default;
    constexpr Vector4f(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    // Extends a 3D vector; in homogeneous coordinates w = 1 makes a point that translation moves
    // and w = 0 a direction it leaves alone.
    constexpr Vector4f(const Vector3f& v, float inW) : x(v.x), y(v.y), z(v.z), w(inW) {}

    bool operator==(const Vector4f& other) const
    {
        return x == other.x && y == other.y && z == other.z && w == other.w;
    }
    bool operator!=(const Vector4f& other) const { return !(*this == other); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
    static const char* GetTypeString() { return "Vector4f"; }
};

inline float Dot(const Vector4f& a, const Vector4f& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
