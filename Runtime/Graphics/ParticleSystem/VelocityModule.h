#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemModule.h"

#include <cstddef>

struct ParticleSystemParticles;
struct ParticleSystemSpace;

// Adds a velocity over each particle's life to animatedVelocity, which every
// step clears first: the velocity moves the particle without accumulating.
class VelocityModule : public ParticleSystemModule
{
public:
    VelocityModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return GetTypeString(); }
    // All three curves are optimised.
    bool SupportsProcedural() const override;

    // (r, u1, u2) = ParticleRandom3(r); animatedVelocity += (x(age, r),
    // y(age, u1), z(age, u2)) in the particles' space, for [from, to).
    void Update(const ParticleSystemSpace& space, ParticleSystemParticles& particles, std::size_t from, std::size_t to);

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace = false;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
    }
    static const char* GetTypeString() { return "VelocityModule"; }
};
