#include "Runtime/Graphics/ParticleSystem/ColorModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"

void ColorModule::Update(const ParticleSystemParticles& particles, ColorRGBA32* colors) const
{
    const std::size_t count = particles.Count();
    if (gradient.GetMinMaxState() == kMinMaxGradientColor)
    {
        // One colour for every particle: converted once.
        const ColorRGBA32 tint = gradient.Evaluate32(0.0F, 0.0F);
        for (std::size_t i = 0; i < count; ++i)
            colors[i] = colors[i] * tint;
        return;
    }
    for (std::size_t i = 0; i < count; ++i)
        colors[i] = colors[i] * gradient.Evaluate32(NormalizedAge(particles, i), particles.randomSeed[i]);
}
