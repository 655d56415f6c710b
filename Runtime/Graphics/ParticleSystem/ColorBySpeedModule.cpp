#include "Runtime/Graphics/ParticleSystem/ColorBySpeedModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"
#include "Runtime/Math/MathUtility.h"

void ColorBySpeedModule::CheckConsistency()
{
    range.x = FloatMin(range.x, range.y - 0.001F);
}

void ColorBySpeedModule::Update(const ParticleSystemParticles& particles, ColorRGBA32* colors) const
{
    const std::size_t count = particles.Count();
    for (std::size_t i = 0; i < count; ++i)
    {
        const float speed = Magnitude(particles.velocity[i] + particles.animatedVelocity[i]);
        const float s = NormalizedSpeed(speed, range.x, range.y);
        colors[i] = colors[i] * gradient.Evaluate32(s, particles.randomSeed[i]);
    }
}
