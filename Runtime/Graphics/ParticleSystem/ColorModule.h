#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemModule.h"

struct ParticleSystemParticles;

// Tints the drawn colour of each particle over its life; the particles keep
// their start colour.
class ColorModule : public ParticleSystemModule
{
public:
    ColorModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return GetTypeString(); }
    bool SupportsProcedural() const override { return true; }

    // colors[i] = colors[i] x gradient(age, r) as bytes, for every particle.
    void Update(const ParticleSystemParticles& particles, ColorRGBA32* colors) const;

    MinMaxGradient gradient;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(gradient, "gradient");
    }
    static const char* GetTypeString() { return "ColorModule"; }
};
