#pragma once

#include "Runtime/Math/Vector3.h"

// The points p with Dot (normal, p) + distance = 0; the side the normal points
// to (Dot + distance >= 0) is the positive, inner side. Four floats without
// padding. Not serialized.
struct Plane
{
    Vector3f normal;
    float distance = 0.0F;

    constexpr Plane() = default;
    constexpr Plane(const Vector3f& inNormal, float inDistance) : normal(inNormal), distance(inDistance) {}

    // The plane with the given normal through point.
    void SetNormalAndPosition(const Vector3f& inNormal, const Vector3f& point)
    {
        normal = inNormal;
        distance = -Dot(inNormal, point);
    }

    // Signed distance of point, in units of the normal's length.
    float GetDistanceToPoint(const Vector3f& point) const { return Dot(normal, point) + distance; }
};
