/*
 * Turns raw generator output into integers in a range, directions, and points in spheres, circles
 * and triangles. The volume and edge samplers build on the simpler ones, so changing the draws of
 * one shifts the sequence of its callers too.
 */
#include "Runtime/Math/RandomSampling.h"

#include "Runtime/Math/MathUtility.h"

#include <cmath>

int RandomRange(Rand& generator, int a, int b)
{
    const UInt32 ua = UInt32(a);
    const UInt32 ub = UInt32(b);
    // With a = -3 and b = 2 the unsigned difference is 5; an output of 7 leaves remainder 2 and
    // gives -1.
    if (a < b)
        return int(ua + generator.Get() % (ub - ua));
    if (b < a)
        return int(ua - generator.Get() % (ua - ub));
    return a;
}

Vector3f RandomUnitVector(Rand& generator)
{
    const float z = 1.0F - 2.0F * generator.GetFloat();
    const float angle = RangedRandom(generator, 0.0F, k2PI);
    const float r = std::sqrt(1.0F - z * z);
    return Vector3f(r * std::cos(angle), r * std::sin(angle), z);
}

Vector3f RandomPointInsideUnitSphere(Rand& generator)
{
    const Vector3f direction = RandomUnitVector(generator);
    // Volume grows with the cube of the radius, so the cube root keeps points from crowding the
    // centre.
    return direction * std::cbrt(generator.GetFloat());
}

Vector2f RandomPointOnUnitCircle(Rand& generator)
{
    const float angle = RangedRandom(generator, 0.0F, k2PI);
    return Vector2f(std::cos(angle), std::sin(angle));
}

Vector2f RandomPointInsideUnitCircle(Rand& generator)
{
    const Vector2f onCircle = RandomPointOnUnitCircle(generator);
    return onCircle * std::sqrt(RangedRandom(generator, 0.0F, 1.0F));
}

Vector3f RandomBarycentric(Rand& generator)
{
    float u = generator.GetFloat();
    float v = generator.GetFloat();
    // Mirroring folds the unit square onto the triangle: (0.75, 0.5) becomes (0.25, 0.5), leaving
    // 0.25 as third weight.
    if (u + v > 1.0F)
    {
        u = 1.0F - u;
        v = 1.0F - v;
    }
    return Vector3f(u, v, 1.0F - u - v);
}

Vector3f RandomBarycentricOnEdge(Rand& generator)
{
    Vector3f weights = RandomBarycentric(generator);
    switch (RandomRange(generator, 0, 3))
    {
    case 0:
        weights.y += weights.x * 0.5F;
        weights.z += weights.x * 0.5F;
        weights.x = 0.0F;
        break;
    case 1:
        weights.x += weights.y * 0.5F;
        weights.z += weights.y * 0.5F;
        weights.y = 0.0F;
        break;
    default:
        weights.x += weights.z * 0.5F;
        weights.y += weights.z * 0.5F;
        weights.z = 0.0F;
        break;
    }
    return weights;
}
