/*
 * Tints the caller's colours by the gradient at each particle's normalised age; the particles
 * themselves are only read.
 */
#include "Runtime/Graphics/ParticleSystem/ColorModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"

void ColorModule::Update(const ParticleSystemParticles& particles, ColorRGBA32* colors) const
{
    gradient.Tint(colors, particles.randomSeed.data(), particles.Count(),
                  [&particles](std::size_t i) { return NormalizedAge(particles, i); });
}
