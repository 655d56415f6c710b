#pragma once

#include "Runtime/Math/Vector3.h"

// A bounding sphere: center then radius, four floats without padding. Not
// serialized.
struct Sphere
{
    Vector3f center;
    float radius = 0.0F;

    constexpr Sphere() = default;
    constexpr Sphere(const Vector3f& inCenter, float inRadius) : center(inCenter), radius(inRadius) {}
};
