#pragma once

#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Math/Vector3.h"

#include <bit>
#include <climits>
#include <cstdint>

// The common terms of the particle modules.

// A float to int that saturates: NaN and values below 1 that are not
// positive give 0, values beyond the int range INT_MAX; otherwise truncated.
inline int SaturatingFloatToInt(float value)
{
    if (!(value > 0.0F))
        return 0;
    if (value >= 2147483648.0F)
        return INT_MAX;
    return int(value);
}

// v / |v|, or zero when |v| is below 1e-5.
inline Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    if (!(length >= 1e-5F))
        return Vector3f(0.0F, 0.0F, 0.0F);
    return v / length;
}

// (r, u1, u2): the particle's random factor r and two draws from a Rand
// seeded with r's 32-bit pattern, three fixed factors per particle. Inline:
// the modules that read them derive them in their loops without a call.
inline Vector3f ParticleRandom3(float r)
{
    Rand generator(std::bit_cast<std::uint32_t>(r));
    const float u1 = generator.GetFloat();
    const float u2 = generator.GetFloat();
    return Vector3f(r, u1, u2);
}

// Where a system's particles live and its emitter's placement, as the
// modules that take vectors in a space of their own need it.
struct ParticleSystemSpace
{
    // Particles in world space (the system does not move with its transform).
    bool particlesInWorldSpace = false;
    // The emitter's local-to-world matrix without scale.
    Matrix4x4f emitterMatrix;
};

// v turned by the inverse of the rotation part of a matrix without scale.
inline Vector3f InverseRotateVector(const Matrix4x4f& m, const Vector3f& v)
{
    // The transpose of the rotation: columns dotted with v.
    return Vector3f(m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
                    m[8] * v.x + m[9] * v.y + m[10] * v.z);
}

// A module's vector in the particles' space: unchanged when the module's
// space is the particles'; turned by the emitter's rotation when the
// particles are in world space and the module is not; by the inverse
// rotation when the particles are local and the module is in world space.
inline Vector3f ModuleToParticleSpace(const ParticleSystemSpace& space, bool moduleInWorldSpace, const Vector3f& v)
{
    if (moduleInWorldSpace == space.particlesInWorldSpace)
        return v;
    if (space.particlesInWorldSpace)
        return space.emitterMatrix.MultiplyVector3(v);
    return InverseRotateVector(space.emitterMatrix, v);
}

// clamp((speed - range.x) / (range.y - range.x), 0, 1): the by-speed
// modules' normalised speed.
inline float NormalizedSpeed(float speed, float rangeMin, float rangeMax)
{
    return Clamp01((speed - rangeMin) / (rangeMax - rangeMin));
}
