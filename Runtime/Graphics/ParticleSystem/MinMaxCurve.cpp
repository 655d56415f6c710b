/*
 * Builds the polynomial form of a curve and evaluates the AnimationCurves where that form is not
 * available; only the polynomials have the scalar built in.
 */
#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"

namespace
{
void SetFlatCurve(AnimationCurve& curve, float value)
{
    const Keyframe keys[2] = {Keyframe(0.0F, value), Keyframe(1.0F, value)};
    curve.Assign(keys, keys + 2);
}
} // namespace

MinMaxCurve::MinMaxCurve()
{
    SetFlatCurve(m_MaxCurve, 1.0F);
    SetFlatCurve(m_MinCurve, 0.0F);
    BuildCurves();
}

float MinMaxCurve::EvaluateAnimationCurves(float t, float r)
{
    const float value = m_Scalar * m_MaxCurve.Evaluate(t);
    if (m_MinMaxState == kMinMaxRandomBetweenTwoCurves)
        return r * value + (1.0F - r) * (m_Scalar * m_MinCurve.Evaluate(t));
    return value;
}

void MinMaxCurve::BuildCurves()
{
    m_IsOptimized = m_MaxPolynomial.Build(m_MaxCurve, m_Scalar);
    if (!m_IsOptimized)
        return;
    const bool usesMinCurve =
        m_MinMaxState == kMinMaxRandomBetweenTwoCurves || m_MinMaxState == kMinMaxRandomBetweenTwoConstants;
    // With both polynomials built from maxCurve, r x max + (1 - r) x min gives the curve's own
    // value whatever r is.
    m_IsOptimized = m_MinPolynomial.Build(usesMinCurve ? m_MinCurve : m_MaxCurve, m_Scalar);
}
