#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/ParticleCurveVector.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"

#include <cstddef>

// Adds a velocity over each particle's life to animatedVelocity, which every
// step clears first: the velocity moves the particle without accumulating.
class VelocityModule : public ParticleSystemModule
{
public:
    VelocityModule() : ParticleSystemModule(false) {}

    const char* GetName() const override { return GetTypeString(); }
    // All three curves are optimised.
    bool SupportsProcedural() const override;

    // The module made ready for a pass over particles of one space (which
    // outlives it): constant axes give one vector, turned into the
    // particles' space once.
    class Pass
    {
    public:
        Pass(VelocityModule& module, const ParticleSystemSpace& space)
            : m_Space(&space), m_Curves(module.x, module.y, module.z), m_InWorldSpace(module.inWorldSpace)
        {
            if (m_Curves.IsConstant())
                m_Constant = ModuleToParticleSpace(space, m_InWorldSpace, m_Curves.GetConstant());
        }
        // Every axis is a constant.
        bool IsConstant() const { return m_Curves.IsConstant(); }
        // With IsConstant(), every particle's velocity, in the particles'
        // space.
        const Vector3f& GetConstant() const { return m_Constant; }
        // animatedVelocity[i] += the module's velocity for particle i.
        [[gnu::always_inline]] void Apply(const ParticleArrays& particles, std::size_t i) const
        {
            Vector3f v = m_Constant;
            if (!m_Curves.IsConstant())
                v = ModuleToParticleSpace(*m_Space, m_InWorldSpace, m_Curves.Evaluate(particles, i));
            particles.animatedVelocity[i] = particles.animatedVelocity[i] + v;
        }

    private:
        const ParticleSystemSpace* m_Space;
        ParticleCurveVector m_Curves;
        bool m_InWorldSpace;
        Vector3f m_Constant{0.0F, 0.0F, 0.0F};
    };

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
