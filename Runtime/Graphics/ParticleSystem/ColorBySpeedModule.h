#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxGradient.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Math/Vector2.h"

struct ParticleSystemParticles;

// Tints the drawn colour of each particle by its speed, mapped from "range"
// (units per second) onto the gradient's 0 ... 1.
class ColorBySpeedModule : public ParticleSystemModule
{
public:
    ColorBySpeedModule() : ParticleSystemModule(false) {}

    // range.x at most range.y - 0.001.
    void CheckConsistency() override;
    const char* GetName() const override { return GetTypeString(); }
    bool SupportsProcedural() const override { return true; }

    // colors[i] = colors[i] x gradient(s, r) as bytes, s the normalised
    // speed, for every particle.
    void Update(const ParticleSystemParticles& particles, ColorRGBA32* colors) const;

    MinMaxGradient gradient;
    Vector2f range{0.0F, 1.0F};

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range");
    }
    static const char* GetTypeString() { return "ColorBySpeedModule"; }
};
