/*
 * Brings the settings into range and rebuilds the curves, then limits velocities through a single
 * Pass, so that constant axis limits are fetched once for the whole range.
 */
#include "Runtime/Graphics/ParticleSystem/ClampVelocityModule.h"

#include "Runtime/Math/MathUtility.h"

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
    const Pass pass(*this);
    const ParticleArrays arrays(particles);
    for (std::size_t i = from; i < to; ++i)
        pass.Apply(arrays, i);
}
