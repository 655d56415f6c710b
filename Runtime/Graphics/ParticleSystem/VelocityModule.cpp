#include "Runtime/Graphics/ParticleSystem/VelocityModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"

bool VelocityModule::SupportsProcedural() const
{
    return x.IsOptimized() && y.IsOptimized() && z.IsOptimized();
}

void VelocityModule::Update(const ParticleSystemSpace& space, ParticleSystemParticles& particles, std::size_t from,
                            std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
    {
        const float age = NormalizedAge(particles, i);
        const Vector3f random = ParticleRandom3(particles.randomSeed[i]);
        const Vector3f v(x.Evaluate(age, random.x), y.Evaluate(age, random.y), z.Evaluate(age, random.z));
        particles.animatedVelocity[i] = particles.animatedVelocity[i] + ModuleToParticleSpace(space, inWorldSpace, v);
    }
}
