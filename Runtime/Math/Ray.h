#pragma once

#include "Runtime/Math/Vector3.h"

// A half-line for ray queries: an origin and a unit direction. Not
// serialized.
class Ray
{
public:
    Ray() = default;
    // The direction is normalised here; a zero direction stays zero.
    Ray(const Vector3f& origin, const Vector3f& direction) : m_Origin(origin), m_Direction(NormalizeSafe(direction)) {}

    const Vector3f& GetOrigin() const { return m_Origin; }
    const Vector3f& GetDirection() const { return m_Direction; }
    // The point at distance t along the ray.
    Vector3f GetPoint(float t) const { return m_Origin + m_Direction * t; }

private:
    Vector3f m_Origin;
    Vector3f m_Direction{0.0F, 0.0F, 1.0F};
};
