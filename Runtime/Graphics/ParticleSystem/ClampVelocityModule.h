#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/ParticleCurveVector.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"
#include "Runtime/Math/Vector3.h"

#include <cmath>
#include <cstddef>

// Limits each particle's speed over its life, per axis or as a magnitude:
// the part above the limit shrinks by "dampen" every step (1 holds the speed
// at the limit, 0 changes nothing).
class ClampVelocityModule : public ParticleSystemModule
{
public:
    ClampVelocityModule() : ParticleSystemModule(false) {}

    // dampen to 0 ... 1; every curve's scalar at least 0, curves rebuilt.
    void CheckConsistency() override;
    const char* GetName() const override { return GetTypeString(); }
    bool SupportsProcedural() const override { return false; }

    // The module made ready for a pass: with separateAxis, constant axes
    // give one vector of limits for every particle.
    class Pass
    {
    public:
        explicit Pass(ClampVelocityModule& module)
            : m_Curves(module.x, module.y, module.z), m_Magnitude(&module.magnitude),
              m_SeparateAxis(module.separateAxis), m_Dampen(module.dampen)
        {
            if (m_Curves.IsConstant())
                m_Limits = m_Curves.GetConstant();
        }
        // Particle i's velocity limited.
        [[gnu::always_inline]] void Apply(const ParticleArrays& particles, std::size_t i) const
        {
            const Vector3f animated = particles.animatedVelocity[i];
            const Vector3f total = particles.velocity[i] + animated;
            if (m_SeparateAxis)
            {
                const Vector3f limits = m_Curves.IsConstant() ? m_Limits : m_Curves.Evaluate(particles, i);
                const Vector3f limited(LimitSpeed(total.x, limits.x, m_Dampen), LimitSpeed(total.y, limits.y, m_Dampen),
                                       LimitSpeed(total.z, limits.z, m_Dampen));
                particles.velocity[i] = limited - animated;
            }
            else
            {
                const float limit = m_Magnitude->EvaluateCurve(NormalizedAge(particles, i), particles.randomSeed[i]);
                particles.velocity[i] =
                    NormalizeOrZero(total) * LimitSpeed(Magnitude(total), limit, m_Dampen) - animated;
            }
        }

    private:
        ParticleCurveVector m_Curves;
        MinMaxCurve* m_Magnitude;
        bool m_SeparateAxis;
        float m_Dampen;
        Vector3f m_Limits{0.0F, 0.0F, 0.0F};
    };

    // For [from, to), with t = velocity + animatedVelocity: per axis, or as
    // the length of t, the limited value Limit(v, L) = sign(v) x (L + (|v| -
    // L) x (1 - dampen) when |v| > L, else |v|), sign(0) = +1; velocity =
    // the limited t - animatedVelocity.
    void Update(ParticleSystemParticles& particles, std::size_t from, std::size_t to);
    // Limit(v, limit) with the given dampen.
    static float LimitSpeed(float v, float limit, float dampen)
    {
        const float sign = v < 0.0F ? -1.0F : 1.0F;
        const float speed = std::fabs(v);
        if (speed > limit)
            return sign * (limit + (speed - limit) * (1.0F - dampen));
        return sign * speed;
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    MinMaxCurve magnitude;
    bool separateAxis = false;
    float dampen = 1.0F;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(magnitude, "magnitude");
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
    }
    static const char* GetTypeString() { return "ClampVelocityModule"; }
};
