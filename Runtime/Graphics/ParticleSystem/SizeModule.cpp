/*
 * Multiplies each size by the curve's value at the particle's age, with negative values raised to
 * 0 so no factor flips a size.
 */
#include "Runtime/Graphics/ParticleSystem/SizeModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/MathUtility.h"

void SizeModule::Update(const ParticleSystemParticles& particles, float* sizes)
{
    const std::size_t count = particles.Count();
    for (std::size_t i = 0; i < count; ++i)
        sizes[i] *= FloatMax(curve.EvaluateCurve(NormalizedAge(particles, i), particles.randomSeed[i]), 0.0F);
}
