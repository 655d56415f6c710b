#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>

// Adds a rotation speed by each particle's speed, mapped from "range" (units
// per second) onto the curve's 0 ... 1.
class RotationBySpeedModule : public ParticleSystemModule
{
public:
    RotationBySpeedModule() : ParticleSystemModule(false) {}

    // range.y at least range.x + 0.001.
    void CheckConsistency() override;
    const char* GetName() const override { return GetTypeString(); }
    bool SupportsProcedural() const override { return false; }

    // angularVelocity += curve(s, r), s the normalised speed, for [from, to).
    void Update(ParticleSystemParticles& particles, std::size_t from, std::size_t to);
    // The same for particle i alone, inline for the loops over particles.
    [[gnu::always_inline]] void Apply(const ParticleArrays& particles, std::size_t i)
    {
        const float speed = Magnitude(particles.velocity[i] + particles.animatedVelocity[i]);
        const float s = NormalizedSpeed(speed, range.x, range.y);
        particles.angularVelocity[i] += curve.EvaluateCurve(s, particles.randomSeed[i]);
    }

    MinMaxCurve curve;
    Vector2f range{0.0F, 1.0F};

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(curve, "curve");
        transfer.Transfer(range, "range");
    }
    static const char* GetTypeString() { return "RotationBySpeedModule"; }
};
