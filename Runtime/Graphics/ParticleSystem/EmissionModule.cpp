#include "Runtime/Graphics/ParticleSystem/EmissionModule.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"
#include "Runtime/Math/MathUtility.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace
{
// Below this rate the interval between rate particles is reported as 1.
constexpr float kMinimumEmissionRate = 1e-4F;
// A burst at exactly the cycle length fires in the step that wraps.
constexpr float kBurstEndTolerance = 1e-4F;

// Particles of rate over duration seconds ending at t: the rate's upper
// curve or constant, never below 0.
float RateOver(ParticleSystemEmissionData& data, float t, float duration, float cycleLength)
{
    return FloatMax(data.rate.Evaluate(t / cycleLength, 1.0F), 0.0F) * duration;
}

// The bursts whose time lies in [lower, upper).
std::int64_t BurstsIn(const ParticleSystemEmissionData& data, float lower, float upper)
{
    std::int64_t count = 0;
    const int bursts = std::min<int>(data.burstCount, ParticleSystemEmissionData::kMaxNumBursts);
    for (int i = 0; i < bursts; ++i)
        if (data.burstTime[i] >= lower && data.burstTime[i] < upper)
            count += data.burstParticleCount[i];
    return count;
}

// Step 4 of a count: the interval and the whole particles of the fraction.
int TakeWholeParticles(ParticleSystemEmissionState& state, float particles)
{
    state.interval = particles >= kMinimumEmissionRate ? 1.0F / particles : 1.0F;
    state.fraction += particles;
    const int count = SaturatingFloatToInt(state.fraction);
    state.fraction -= float(count);
    return count;
}
} // namespace

ParticleSystemEmissionData::ParticleSystemEmissionData() = default;

EmissionModule::EmissionModule() : ParticleSystemModule(true)
{
}

void EmissionModule::CheckConsistency()
{
    m_Data.rate.SetScalar(FloatMax(m_Data.rate.GetScalar(), 0.0F));
    m_Data.rate.BuildCurves();
    m_Data.burstCount = std::min<UInt8>(m_Data.burstCount, ParticleSystemEmissionData::kMaxNumBursts);
    for (int i = 0; i < m_Data.burstCount; ++i)
        m_Data.burstTime[i] = FloatMax(m_Data.burstTime[i], 0.0F);
}

int EmissionModule::Emit(ParticleSystemEmissionData& data, ParticleSystemEmissionState& state,
                         const Vector3f& emitterVelocity, float t0, float t1, float dt, float cycleLength,
                         int& rateCount)
{
    if (data.type == 1)
    {
        const float particles = RateOver(data, t1, dt, cycleLength) * Magnitude(emitterVelocity);
        rateCount = TakeWholeParticles(state, particles);
        return rateCount;
    }

    const float a = FloatMax(t0, 0.0F);
    const float b = FloatMax(t1, 0.0F);
    const bool wrapped = a > b;
    float particles = 0.0F;
    float end = b;
    if (wrapped)
    {
        particles = RateOver(data, b, b, cycleLength);
        end = cycleLength;
    }
    particles += RateOver(data, end, end - a, cycleLength);
    rateCount = TakeWholeParticles(state, particles);

    std::int64_t count = rateCount;
    if (wrapped)
        count += BurstsIn(data, 0.0F, b) + BurstsIn(data, a, cycleLength + kBurstEndTolerance);
    else
        count += BurstsIn(data, a, b);
    return int(std::min<std::int64_t>(count, INT_MAX));
}
