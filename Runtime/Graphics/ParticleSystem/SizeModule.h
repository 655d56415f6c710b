#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemModule.h"

struct ParticleSystemParticles;

// Scales the drawn size of each particle over its life; the particles keep
// their start size.
class SizeModule : public ParticleSystemModule
{
public:
    SizeModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return GetTypeString(); }
    bool SupportsProcedural() const override { return true; }

    // sizes[i] x= max(curve(age, r), 0) for every particle.
    void Update(const ParticleSystemParticles& particles, float* sizes);

    MinMaxCurve curve;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(curve, "curve");
    }
    static const char* GetTypeString() { return "SizeModule"; }
};
