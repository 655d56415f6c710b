#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"

#include <cstddef>

// Sets the rotation speed of each particle over its life (in the unit of the
// particles' rotation); the rotation is integrated from it.
class RotationModule : public ParticleSystemModule
{
public:
    RotationModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return GetTypeString(); }
    // The curve is optimised.
    bool SupportsProcedural() const override { return curve.IsOptimized(); }

    // angularVelocity += curve(age, r) for particles [from, to).
    void Update(ParticleSystemParticles& particles, std::size_t from, std::size_t to);
    // The same for particle i alone, inline for the loops over particles.
    [[gnu::always_inline]] void Apply(const ParticleArrays& particles, std::size_t i)
    {
        particles.angularVelocity[i] += curve.EvaluateCurve(NormalizedAge(particles, i), particles.randomSeed[i]);
    }

    MinMaxCurve curve;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(curve, "curve");
    }
    static const char* GetTypeString() { return "RotationModule"; }
};
