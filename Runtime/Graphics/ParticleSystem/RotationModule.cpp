/*
 * Runs the inline Apply over a half-open index range, adding to each angular velocity.
 */
#include "Runtime/Graphics/ParticleSystem/RotationModule.h"

void RotationModule::Update(ParticleSystemParticles& particles, std::size_t from, std::size_t to)
{
    const ParticleArrays arrays(particles);
    for (std::size_t i = from; i < to; ++i)
        Apply(arrays, i);
}
