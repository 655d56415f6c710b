#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/ParticleCurveVector.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"
#include "Runtime/Math/Rand.h"

#include <cstddef>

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

    // The module made ready for a pass over particles of one space (which
    // outlives it): constant axes give one force, turned into the particles'
    // space once, and then draw nothing, also with randomizePerFrame.
    class Pass
    {
    public:
        Pass(ForceModule& module, const ParticleSystemSpace& space)
            : m_Space(&space), m_Curves(module.x, module.y, module.z), m_Random(&module.m_Random),
              m_InWorldSpace(module.inWorldSpace), m_RandomizePerFrame(module.randomizePerFrame)
        {
            if (m_Curves.IsConstant())
                m_Constant = ModuleToParticleSpace(space, m_InWorldSpace, m_Curves.GetConstant());
        }
        // Applying the pass draws from the module's generator, one particle
        // after the other: the order of the particles is the order of the
        // draws.
        bool DrawsPerParticle() const { return m_RandomizePerFrame && !m_Curves.IsConstant(); }
        // Every axis is a constant.
        bool IsConstant() const { return m_Curves.IsConstant(); }
        // velocity[i] += dt x the module's force for particle i; kConstant:
        // IsConstant() is known to be true.
        template <bool kConstant = false>
        [[gnu::always_inline]] void Apply(const ParticleArrays& particles, std::size_t i, float dt) const
        {
            Vector3f force = m_Constant;
            if (!kConstant && !m_Curves.IsConstant())
            {
                Vector3f value;
                if (m_RandomizePerFrame)
                {
                    const float a = m_Random->GetFloat();
                    const float b = m_Random->GetFloat();
                    const float c = m_Random->GetFloat();
                    value = m_Curves.Evaluate(particles, i, Vector3f(a, b, c));
                }
                else
                    value = m_Curves.Evaluate(particles, i);
                force = ModuleToParticleSpace(*m_Space, m_InWorldSpace, value);
            }
            particles.velocity[i] = particles.velocity[i] + force * dt;
        }

    private:
        const ParticleSystemSpace* m_Space;
        ParticleCurveVector m_Curves;
        Rand* m_Random;
        bool m_InWorldSpace;
        bool m_RandomizePerFrame;
        Vector3f m_Constant{0.0F, 0.0F, 0.0F};
    };

    // Factors (a, b, c): three draws per particle per step in that order with
    // randomizePerFrame (none when every axis is a constant, which the
    // factors do not change), else ParticleRandom3(r); velocity += dt x
    // (x(age, a), y(age, b), z(age, c)) in the particles' space, for [from,
    // to).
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
