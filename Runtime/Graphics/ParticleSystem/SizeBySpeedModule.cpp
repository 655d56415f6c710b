/*
 * Multiplies every particle's size by a curve read at its normalised speed; CheckConsistency keeps
 * the range from being empty.
 */
#include "Runtime/Graphics/ParticleSystem/SizeBySpeedModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"
#include "Runtime/Math/MathUtility.h"

void SizeBySpeedModule::CheckConsistency()
{
    // Only the lower end moves: a range of (5, 5) becomes (4.999, 5).
    range.x = FloatMin(range.x, range.y - 0.001F);
}

void SizeBySpeedModule::Update(const ParticleSystemParticles& particles, float* sizes)
{
    const std::size_t count = particles.Count();
    for (std::size_t i = 0; i < count; ++i)
    {
        const float speed = Magnitude(particles.velocity[i] + particles.animatedVelocity[i]);
        const float s = NormalizedSpeed(speed, range.x, range.y);
        sizes[i] *= FloatMax(curve.EvaluateCurve(s, particles.randomSeed[i]), 0.0F);
    }
}
