/*
 * Keeps the speed range ordered and applies the module to a run of particles.
 */
#include "Runtime/Graphics/ParticleSystem/RotationBySpeedModule.h"

#include "Runtime/Math/MathUtility.h"

void RotationBySpeedModule::CheckConsistency()
{
    // Range (2, 2) becomes (2, 2.001), giving NormalizedSpeed a width to divide by.
    range.y = FloatMax(range.y, range.x + 0.001F);
}

void RotationBySpeedModule::Update(ParticleSystemParticles& particles, std::size_t from, std::size_t to)
{
    const ParticleArrays arrays(particles);
    for (std::size_t i = from; i < to; ++i)
        Apply(arrays, i);
}
