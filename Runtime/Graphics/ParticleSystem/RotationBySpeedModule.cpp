#include "Runtime/Graphics/ParticleSystem/RotationBySpeedModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"
#include "Runtime/Math/MathUtility.h"

void RotationBySpeedModule::CheckConsistency()
{
    range.y = FloatMax(range.y, range.x + 0.001F);
}

void RotationBySpeedModule::Update(ParticleSystemParticles& particles, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
    {
        const float speed = Magnitude(particles.velocity[i] + particles.animatedVelocity[i]);
        const float s = NormalizedSpeed(speed, range.x, range.y);
        particles.angularVelocity[i] += curve.EvaluateCurve(s, particles.randomSeed[i]);
    }
}
