#include "Runtime/Graphics/ParticleSystem/ColorModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"

void ColorModule::Update(const ParticleSystemParticles& particles, ColorRGBA32* colors) const
{
    const std::size_t count = particles.Count();
    for (std::size_t i = 0; i < count; ++i)
        colors[i] = colors[i] * gradient.Evaluate32(NormalizedAge(particles, i), particles.randomSeed[i]);
}
