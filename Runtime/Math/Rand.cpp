/*
 * Restores generator state, draws floats and points in a box from a caller's generator, and holds
 * the shared one.
 */
#include "Runtime/Math/Rand.h"

void Rand::SetState(const std::array<UInt32, 4>& state)
{
    m_X = state[0];
    m_Y = state[1];
    m_Z = state[2];
    m_W = state[3];
}

float RangedRandom(Rand& generator, float a, float b)
{
    const float r = generator.GetFloat();
    const float fromA = a * r;
    const float fromB = b * (1.0F - r);
    return fromA + fromB;
}

Vector3f RandomPointInsideCube(Rand& generator, const Vector3f& extents)
{
    // Separate statements fix the draw order x, y, z; the evaluation order of constructor
    // arguments is unspecified.
    const float x = RangedRandom(generator, -extents.x, extents.x);
    const float y = RangedRandom(generator, -extents.y, extents.y);
    const float z = RangedRandom(generator, -extents.z, extents.z);
    return Vector3f(x, y, z);
}

Rand& GetGlobalRand()
{
    static Rand generator(1);
    return generator;
}
