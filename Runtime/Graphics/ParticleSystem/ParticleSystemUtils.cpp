/*
 * Derives repeatable random factors for a particle, turns module vectors into the space the
 * particles live in, and normalises speeds for the by-speed modules.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Rand.h"

#include <bit>
#include <cstdint>

Vector3f ParticleRandom3(float r)
{
    // Seeding from the bits of r gives the same two draws on every call, so they need no storage.
    Rand generator(std::bit_cast<std::uint32_t>(r));
    const float u1 = generator.GetFloat();
    const float u2 = generator.GetFloat();
    return Vector3f(r, u1, u2);
}

Vector3f InverseRotateVector(const Matrix4x4f& m, const Vector3f& v)
{
    // The transpose of the rotation: columns dotted with v.
    return Vector3f(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
                    m[8] * v.x + m[9] * v.y + m[10] * v.z);
}

Vector3f ModuleToParticleSpace(const ParticleSystemSpace& space, bool moduleInWorldSpace, const Vector3f& v)
{
    if (moduleInWorldSpace == space.particlesInWorldSpace)
        return v;
    if (space.particlesInWorldSpace)
        return space.emitterMatrix.MultiplyVector3(v);
    return InverseRotateVector(space.emitterMatrix, v);
}

float NormalizedSpeed(float speed, float rangeMin, float rangeMax)
{
    // A speed of 3 in a range of 2 ... 6 gives 0.25; the two bounds must differ.
    return Clamp01((speed - rangeMin) / (rangeMax - rangeMin));
}
