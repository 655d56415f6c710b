#include "Runtime/Graphics/ParticleSystem/EmissionModule.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace
{
ParticleSystemEmissionData MakeRate(float perSecond)
{
    ParticleSystemEmissionData data;
    data.rate.SetScalar(perSecond);
    data.rate.BuildCurves();
    return data;
}

// Advances a cycle time as the frame update does: once wrapped by the
// length when looping, else held at the length.
float Advance(float time, float step, float length, bool looping)
{
    time += step;
    if (looping && time > length)
        time -= length;
    if (!looping && time > length)
        time = length;
    return time;
}

// The counts of steps emission calls over a cycle of the given length.
std::vector<int> CountSteps(ParticleSystemEmissionData& data, float step, float length, bool looping, int steps)
{
    ParticleSystemEmissionState state;
    std::vector<int> counts;
    float time = 0.0F;
    for (int k = 0; k < steps; ++k)
    {
        const float t0 = time;
        time = Advance(time, step, length, looping);
        int rateCount = -1;
        counts.push_back(
            EmissionModule::Emit(data, state, Vector3f(0.0F, 0.0F, 0.0F), t0, time, step, length, rateCount));
    }
    return counts;
}
} // namespace

TEST(EmissionModule, TenPerSecondEmitsEveryFourthStepOfAQuarterTenth)
{
    ParticleSystemEmissionData data = MakeRate(10.0F);
    const std::vector<int> counts = CountSteps(data, 0.025F, 5.0F, true, 12);
    EXPECT_EQ(counts, (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}));

    // The fraction is carried between calls, and the rate count is the count.
    ParticleSystemEmissionState state;
    int rateCount = -1;
    EXPECT_EQ(EmissionModule::Emit(data, state, Vector3f(), 0.0F, 0.025F, 0.025F, 5.0F, rateCount), 0);
    EXPECT_FLOAT_EQ(state.fraction, 0.25F);
    EXPECT_FLOAT_EQ(state.interval, 4.0F);
    state.fraction = 0.8F;
    EXPECT_EQ(EmissionModule::Emit(data, state, Vector3f(), 0.025F, 0.05F, 0.025F, 5.0F, rateCount), 1);
    EXPECT_EQ(rateCount, 1);
    EXPECT_NEAR(state.fraction, 0.05F, 1e-6F);
}

TEST(EmissionModule, AWrappedIntervalUsesTheRateAtTheEndOfEachPart)
{
    // Rate over the normalised cycle: 0 at 0, 10 at 1 (linear).
    ParticleSystemEmissionData data;
    data.rate.SetMinMaxState(kMinMaxCurve);
    Keyframe keys[2] = {Keyframe(0.0F, 0.0F), Keyframe(1.0F, 10.0F)};
    keys[0].outSlope = keys[1].inSlope = 10.0F;
    data.rate.GetMaxCurve().Assign(keys, keys + 2);
    data.rate.BuildCurves();
    ParticleSystemEmissionState state;
    int rateCount = -1;
    // 0.9 ... 1 at the rate at 1 (10 x 0.1) and 0 ... 0.1 at the rate at 0.1
    // (1 x 0.1): 1.1 particles.
    EXPECT_EQ(EmissionModule::Emit(data, state, Vector3f(), 0.9F, 0.1F, 0.2F, 1.0F, rateCount), 1);
    EXPECT_EQ(rateCount, 1);
    EXPECT_NEAR(state.fraction, 0.1F, 1e-5F);
    EXPECT_NEAR(state.interval, 1.0F / 1.1F, 1e-5F);
}

TEST(EmissionModule, BurstsFireOncePerCycle)
{
    // A burst at 0: the first step of every cycle.
    ParticleSystemEmissionData atStart = MakeRate(0.0F);
    atStart.burstCount = 1;
    atStart.burstParticleCount[0] = 5;
    EXPECT_EQ(CountSteps(atStart, 0.25F, 1.0F, true, 9), (std::vector<int>{5, 0, 0, 0, 5, 0, 0, 0, 5}));

    // A burst at exactly the length: in the wrapping step of a looping cycle,
    // never in a cycle that does not loop.
    ParticleSystemEmissionData atEnd = MakeRate(0.0F);
    atEnd.burstCount = 1;
    atEnd.burstParticleCount[0] = 7;
    atEnd.burstTime[0] = 1.0F;
    EXPECT_EQ(CountSteps(atEnd, 0.3F, 1.0F, true, 7), (std::vector<int>{0, 0, 0, 7, 0, 0, 7}));
    EXPECT_EQ(CountSteps(atEnd, 0.3F, 1.0F, false, 7), (std::vector<int>(7, 0)));

    // Bursts past the used count do not fire; burst counts add to the rate.
    ParticleSystemEmissionData two = MakeRate(10.0F);
    two.burstCount = 1;
    two.burstParticleCount[0] = 3;
    two.burstParticleCount[1] = 100;
    ParticleSystemEmissionState state;
    int rateCount = -1;
    EXPECT_EQ(EmissionModule::Emit(two, state, Vector3f(), 0.0F, 0.1F, 0.1F, 1.0F, rateCount), 4);
    EXPECT_EQ(rateCount, 1);
}

TEST(EmissionModule, DistanceModeFollowsTheEmitterAndIgnoresBursts)
{
    ParticleSystemEmissionData data = MakeRate(2.0F);
    data.type = 1;
    data.burstCount = 1;
    data.burstParticleCount[0] = 5;
    ParticleSystemEmissionState state;
    int rateCount = -1;
    EXPECT_EQ(EmissionModule::Emit(data, state, Vector3f(0.0F, 0.0F, 0.0F), 0.0F, 0.5F, 0.5F, 1.0F, rateCount), 0);
    EXPECT_EQ(state.fraction, 0.0F);
    // 2 per unit, 3 units per second for 0.5 s.
    EXPECT_EQ(EmissionModule::Emit(data, state, Vector3f(0.0F, 3.0F, 0.0F), 0.5F, 0.9F, 0.5F, 1.0F, rateCount), 3);
    EXPECT_EQ(rateCount, 3);
}

TEST(EmissionModule, HugeRatesSaturate)
{
    ParticleSystemEmissionData data = MakeRate(1e30F);
    data.burstCount = 1;
    ParticleSystemEmissionState state;
    int rateCount = -1;
    EXPECT_EQ(EmissionModule::Emit(data, state, Vector3f(), 0.0F, 0.5F, 0.5F, 1.0F, rateCount), INT_MAX);
    EXPECT_EQ(rateCount, INT_MAX);
    EXPECT_EQ(EmissionModule::Emit(data, state, Vector3f(), 0.5F, 0.7F, 0.2F, 1.0F, rateCount), INT_MAX);
    data.type = 1;
    EXPECT_EQ(EmissionModule::Emit(data, state, Vector3f(1e30F, 0.0F, 0.0F), 0.0F, 0.5F, 0.5F, 1.0F, rateCount),
              INT_MAX);
    // NaN times emit nothing.
    ParticleSystemEmissionState fresh;
    data.type = 0;
    EXPECT_EQ(EmissionModule::Emit(data, fresh, Vector3f(), NAN, NAN, NAN, 1.0F, rateCount), 0);
}
