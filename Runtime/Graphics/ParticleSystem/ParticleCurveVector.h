#pragma once

#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemUtils.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>

// The vector of three MinMaxCurve values (x, y, z) that the velocity, force
// and clamp modules give a particle: x at the particle's random factor r, y
// and z at the two further factors of ParticleRandom3 (or at factors the
// caller draws), each at the particle's normalised age.
//
// Made once per pass over the particles, it looks at the curves' states
// once: a vector of constants is one value for every particle; otherwise a
// particle derives the further factors only when y or z is not a constant,
// and its age only when a curve reads the time, so that constant axes cost
// no random numbers and no curve work. The results are those of the
// curves' Evaluate bit for bit.
class ParticleCurveVector
{
public:
    ParticleCurveVector(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z)
        : m_X(&x), m_Y(&y), m_Z(&z), m_Constant(x.IsConstant() && y.IsConstant() && z.IsConstant()),
          m_DrawsFactors(!y.IsConstant() || !z.IsConstant()), m_ReadsAge(ReadsTime(x) || ReadsTime(y) || ReadsTime(z))
    {
    }

    // Every axis is a constant: GetConstant is every particle's value.
    bool IsConstant() const { return m_Constant; }
    // The three scalars.
    Vector3f GetConstant() const { return Vector3f(m_X->GetScalar(), m_Y->GetScalar(), m_Z->GetScalar()); }

    // Particle i's vector with the factors of ParticleRandom3.
    Vector3f Evaluate(const ParticleArrays& particles, std::size_t i) const
    {
        const float r = particles.randomSeed[i];
        Vector3f factors(r, 0.0F, 0.0F);
        if (m_DrawsFactors)
            factors = ParticleRandom3(r);
        return Evaluate(particles, i, factors);
    }
    // Particle i's vector with the given factors for x, y and z.
    Vector3f Evaluate(const ParticleArrays& particles, std::size_t i, const Vector3f& factors) const
    {
        const float age = m_ReadsAge ? NormalizedAge(particles, i) : 0.0F;
        return Vector3f(m_X->Evaluate(age, factors.x), m_Y->Evaluate(age, factors.y), m_Z->Evaluate(age, factors.z));
    }

private:
    // Constants and two constants do not read the time.
    static bool ReadsTime(const MinMaxCurve& curve)
    {
        return !curve.IsConstant() && curve.GetMinMaxState() != kMinMaxRandomBetweenTwoConstants;
    }

    MinMaxCurve* m_X;
    MinMaxCurve* m_Y;
    MinMaxCurve* m_Z;
    bool m_Constant;
    bool m_DrawsFactors;
    bool m_ReadsAge;
};
