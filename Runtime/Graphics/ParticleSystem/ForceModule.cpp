#include "Runtime/Graphics/ParticleSystem/ForceModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"

bool ForceModule::SupportsProcedural() const
{
    return !randomizePerFrame && x.IsOptimized() && y.IsOptimized() && z.IsOptimized();
}

void ForceModule::Update(const ParticleSystemSpace& space, ParticleSystemParticles& particles, std::size_t from,
                         std::size_t to, float dt)
{
    for (std::size_t i = from; i < to; ++i)
    {
        Vector3f random;
        if (randomizePerFrame)
        {
            const float a = m_Random.GetFloat();
            const float b = m_Random.GetFloat();
            const float c = m_Random.GetFloat();
            random = Vector3f(a, b, c);
        }
        else
            random = ParticleRandom3(particles.randomSeed[i]);
        const float age = NormalizedAge(particles, i);
        const Vector3f force(x.Evaluate(age, random.x), y.Evaluate(age, random.y), z.Evaluate(age, random.z));
        particles.velocity[i] = particles.velocity[i] + ModuleToParticleSpace(space, inWorldSpace, force) * dt;
    }
}
