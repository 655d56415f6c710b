#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemModule.h"

#include <cstddef>

struct ParticleSystemParticles;

// Limits each particle's speed over its life, per axis or as a magnitude:
// the part above the limit shrinks by "dampen" every step (1 holds the speed
// at the limit, 0 changes nothing).
class ClampVelocityModule : public ParticleSystemModule
{
public:
    ClampVelocityModule() : ParticleSystemModule(false) {}

    // dampen to 0 ... 1; every curve's scalar at least 0, curves rebuilt.
    void CheckConsistency() override;
    const char* GetName() const override { return GetTypeString(); }
    bool SupportsProcedural() const override { return false; }

    // For [from, to), with t = velocity + animatedVelocity: per axis, or as
    // the length of t, the limited value Limit(v, L) = sign(v) x (L + (|v| -
    // L) x (1 - dampen) when |v| > L, else |v|), sign(0) = +1; velocity =
    // the limited t - animatedVelocity.
    void Update(ParticleSystemParticles& particles, std::size_t from, std::size_t to);

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    bool separateAxis = false;
    float dampen = 1.0F;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(magnitude, "magnitude");
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
    }
    static const char* GetTypeString() { return "ClampVelocityModule"; }
};
