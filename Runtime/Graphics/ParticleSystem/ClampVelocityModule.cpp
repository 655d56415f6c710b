#include "Runtime/Graphics/ParticleSystem/ClampVelocityModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"
#include "Runtime/Math/MathUtility.h"

#include <cmath>

namespace
{
float LimitSpeed(float v, float limit, float dampen)
{
    const float sign = v < 0.0F ? -1.0F : 1.0F;
    const float speed = std::fabs(v);
    if (speed > limit)
        return sign * (limit + (speed - limit) * (1.0F - dampen));
    return sign * speed;
}
} // namespace

void ClampVelocityModule::CheckConsistency()
{
    dampen = Clamp01(dampen);
    for (MinMaxCurve* curve : {&x, &y, &z, &magnitude})
    {
        curve->SetScalar(FloatMax(curve->GetScalar(), 0.0F));
        curve->BuildCurves();
    }
}

void ClampVelocityModule::Update(ParticleSystemParticles& particles, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
    {
        const float age = NormalizedAge(particles, i);
        const Vector3f animated = particles.animatedVelocity[i];
        const Vector3f total = particles.velocity[i] + animated;
        if (separateAxis)
        {
            const Vector3f random = ParticleRandom3(particles.randomSeed[i]);
            const Vector3f limited(LimitSpeed(total.x, x.Evaluate(age, random.x), dampen),
                                   LimitSpeed(total.y, y.Evaluate(age, random.y), dampen),
                                   LimitSpeed(total.z, z.Evaluate(age, random.z), dampen));
            particles.velocity[i] = limited - animated;
        }
        else
        {
            const float limit = magnitude.EvaluateCurve(age, particles.randomSeed[i]);
            particles.velocity[i] = NormalizeOrZero(total) * LimitSpeed(Magnitude(total), limit, dampen) - animated;
        }
    }
}
