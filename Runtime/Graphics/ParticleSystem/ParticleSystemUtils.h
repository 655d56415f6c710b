#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <climits>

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
// seeded with r's 32-bit pattern, three fixed factors per particle.
Vector3f ParticleRandom3(float r);

// Where a system's particles live and its emitter's placement, as the
// modules that take vectors in a space of their own need it.
struct ParticleSystemSpace
{
    // Particles in world space (the system does not move with its transform).
    bool particlesInWorldSpace = false;
    // The emitter's local-to-world matrix without scale.
    Matrix4x4f emitterMatrix;
};

// A module's vector in the particles' space: unchanged when the module's
// space is the particles'; turned by the emitter's rotation when the
// particles are in world space and the module is not; by the inverse
// rotation when the particles are local and the module is in world space.
Vector3f ModuleToParticleSpace(const ParticleSystemSpace& space, bool moduleInWorldSpace, const Vector3f& v);

// v turned by the inverse of the rotation part of a matrix without scale.
Vector3f InverseRotateVector(const Matrix4x4f& matrix, const Vector3f& v);

// clamp((speed - range.x) / (range.y - range.x), 0, 1): the by-speed
// modules' normalised speed.
float NormalizedSpeed(float speed, float rangeMin, float rangeMax);
