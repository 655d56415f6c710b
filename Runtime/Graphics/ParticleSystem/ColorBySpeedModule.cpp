/*
 * Tints the caller's colours by the gradient at each particle's normalised speed, measured on the
 * stored plus the animated velocity; the particles stay unchanged.
 */
#include "Runtime/Graphics/ParticleSystem/ColorBySpeedModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"
#include "Runtime/Math/MathUtility.h"

void ColorBySpeedModule::CheckConsistency()
{
    // Only the lower end moves: (5, 5) becomes (4.999, 5).
    range.x = FloatMin(range.x, range.y - 0.001F);
}

void ColorBySpeedModule::Update(const ParticleSystemParticles& particles, ColorRGBA32* colors) const
{
    gradient.Tint(colors, particles.randomSeed.data(), particles.Count(),
                  [this, &particles](std::size_t i)
                  {
                      const float speed = Magnitude(particles.velocity[i] + particles.animatedVelocity[i]);
                      return NormalizedSpeed(speed, range.x, range.y);
                  });
}
