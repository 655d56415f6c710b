#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Math/Rand.h"

#include <cstddef>

struct ParticleSystemParticles;
struct ParticleSystemSpace;

// Accelerates each particle over its life: the force accumulates in the
// particle's own velocity. With randomizePerFrame its random factors are
// drawn anew every step from a generator of its own (seeded with 0 when the
// module is made), which belongs to its system.
class ForceModule : public ParticleSystemModule
{
public:
    ForceModule() : ParticleSystemModule(false), m_Random(0) {}

    const char* GetName() const override { return GetTypeString(); }
    // randomizePerFrame is off and all three curves are optimised.
    bool SupportsProcedural() const override;

    // Factors (a, b, c): three draws per particle per step in that order with
    // randomizePerFrame, else ParticleRandom3(r); velocity += dt x (x(age, a),
    // y(age, b), z(age, c)) in the particles' space, for [from, to).
    void Update(const ParticleSystemSpace& space, ParticleSystemParticles& particles, std::size_t from, std::size_t to,
                float dt);

    Rand& GetRandom() { return m_Random; }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace = false;
    bool randomizePerFrame = false;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }
    static const char* GetTypeString() { return "ForceModule"; }

private:
    Rand m_Random;
};
