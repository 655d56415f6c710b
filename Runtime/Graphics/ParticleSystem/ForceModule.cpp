/*
 * Adds a force's velocity gain to a range of particles; the Pass is built before the loop, so
 * constant axes are resolved once, not per particle.
 */
#include "Runtime/Graphics/ParticleSystem/ForceModule.h"

bool ForceModule::SupportsProcedural() const
{
    return !randomizePerFrame && x.IsOptimized() && y.IsOptimized() && z.IsOptimized();
}

void ForceModule::Update(const ParticleSystemSpace& space, ParticleSystemParticles& particles, std::size_t from,
                         std::size_t to, float dt)
{
    const Pass pass(*this, space);
    const ParticleArrays arrays(particles);
    for (std::size_t i = from; i < to; ++i)
        pass.Apply(arrays, i, dt);
}
