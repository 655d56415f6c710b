#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Math/Vector3.h"

// What an emission count carries from call to call: the interval between
// rate particles of the last call (seconds) and the fraction of a particle
// not yet emitted.
struct ParticleSystemEmissionState
{
    float interval = 0.0F;
    float fraction = 0.0F;
};

// The emission settings ("m_Type" ... "m_BurstCount") as one copyable record:
// a parent system copies its sub-emitters' record every frame and counts
// with its copy, so the copy's curve caches are the copier's own.
struct ParticleSystemEmissionData
{
    static constexpr int kMaxNumBursts = 4;

    ParticleSystemEmissionData();

    // 0 emission over time, 1 emission over distance.
    int type = 0;
    // Particles per second (time) or per unit of distance, over the
    // normalised cycle time.
    MinMaxCurve rate;
    UInt16 burstParticleCount[kMaxNumBursts] = {30, 30, 30, 30};
    // Cycle times of the bursts in seconds.
    float burstTime[kMaxNumBursts] = {0.0F, 0.0F, 0.0F, 0.0F};
    UInt8 burstCount = 0;
};

// How many particles are born: a rate over the cycle time (or over the
// distance the emitter moved) with the fraction carried between calls, plus
// up to four bursts, each once per cycle.
class EmissionModule : public ParticleSystemModule
{
public:
    EmissionModule();

    // The rate scalar at least 0 (curves rebuilt), each used burst time at
    // least 0, and the burst count at most 4.
    void CheckConsistency() override;
    const char* GetName() const override { return GetTypeString(); }
    bool SupportsProcedural() const override { return true; }

    // The particle count for the interval t0 ... t1 (step length dt) of a
    // cycle of length cycleLength, updating the emission state; rateCount
    // receives how many of them come from the rate (the rest are bursts).
    // Time mode: the rate over the interval (over its two parts when the
    // cycle wrapped inside it, each at the rate at its end) plus the bursts
    // in [t0, t1), or in [0, t1) and [t0, cycleLength + 1e-4) when wrapped.
    // Distance mode: the rate at t1 times dt times |emitterVelocity|, no
    // bursts. Counts saturate at INT_MAX.
    static int Emit(ParticleSystemEmissionData& data, ParticleSystemEmissionState& state,
                    const Vector3f& emitterVelocity, float t0, float t1, float dt, float cycleLength, int& rateCount);

    ParticleSystemEmissionData& GetEmissionData() { return m_Data; }
    const ParticleSystemEmissionData& GetEmissionData() const { return m_Data; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "EmissionModule"; }

private:
    ParticleSystemEmissionData m_Data;
};

template <class TransferFunction> void EmissionModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    transfer.Transfer(m_Data.type, "m_Type");
    transfer.Transfer(m_Data.rate, "rate");
    static const char* const kCountNames[] = {"cnt0", "cnt1", "cnt2", "cnt3"};
    static const char* const kTimeNames[] = {"time0", "time1", "time2", "time3"};
    for (int i = 0; i < ParticleSystemEmissionData::kMaxNumBursts; ++i)
        transfer.Transfer(m_Data.burstParticleCount[i], kCountNames[i]);
    for (int i = 0; i < ParticleSystemEmissionData::kMaxNumBursts; ++i)
        transfer.Transfer(m_Data.burstTime[i], kTimeNames[i]);
    transfer.Transfer(m_Data.burstCount, "m_BurstCount");
    transfer.Align();
}
