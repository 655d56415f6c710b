#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Math/Vector2.h"

struct ParticleSystemParticles;

// Scales the drawn size of each particle by its speed, mapped from "range"
// (units per second) onto the curve's 0 ... 1.
class SizeBySpeedModule : public ParticleSystemModule
{
public:
    SizeBySpeedModule() : ParticleSystemModule(false) {}

    // range.x at most range.y - 0.001.
    void CheckConsistency() override;
    const char* GetName() const override { return GetTypeString(); }
    bool SupportsProcedural() const override { return true; }

    // sizes[i] x= max(curve(s, r), 0), s the normalised speed, for every
    // particle.
    void Update(const ParticleSystemParticles& particles, float* sizes);

    MinMaxCurve curve;
    Vector2f range{0.0F, 1.0F};

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(range, "range");
    }
    static const char* GetTypeString() { return "SizeBySpeedModule"; }
};
