#include "Runtime/Graphics/ParticleSystem/RotationModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"

void RotationModule::Update(ParticleSystemParticles& particles, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
        particles.angularVelocity[i] += curve.EvaluateCurve(NormalizedAge(particles, i), particles.randomSeed[i]);
}
