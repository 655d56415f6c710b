/*
 * Builds one Pass before the loop, so constant axes are turned into the particles' space once,
 * then applies it to particles [from, to).
 */
#include "Runtime/Graphics/ParticleSystem/VelocityModule.h"

bool VelocityModule::SupportsProcedural() const
{
    return x.IsOptimized() && y.IsOptimized() && z.IsOptimized();
}

void VelocityModule::Update(const ParticleSystemSpace& space, ParticleSystemParticles& particles, std::size_t from,
                            std::size_t to)
{
    const Pass pass(*this, space);
    const ParticleArrays arrays(particles);
    for (std::size_t i = from; i < to; ++i)
        pass.Apply(arrays, i);
}
