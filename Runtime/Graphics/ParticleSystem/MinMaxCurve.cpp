#include "Runtime/Graphics/ParticleSystem/MinMaxCurve.h"

namespace
{
// The first key's value, 0 for a curve without keys.
float FirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0F;
}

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

float MinMaxCurve::Evaluate(float t, float r)
{
    if (m_MinMaxState == kMinMaxConstant)
        return m_Scalar;
    if (m_MinMaxState == kMinMaxRandomBetweenTwoConstants)
        return r * (m_Scalar * FirstKeyValue(m_MaxCurve)) + (1.0F - r) * (m_Scalar * FirstKeyValue(m_MinCurve));
    return EvaluateCurve(t, r);
}

float MinMaxCurve::EvaluateCurve(float t, float r)
{
    if (m_IsOptimized)
        return r * m_MaxPolynomial.Evaluate(t) + (1.0F - r) * m_MinPolynomial.Evaluate(t);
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
    m_IsOptimized = m_MinPolynomial.Build(usesMinCurve ? m_MinCurve : m_MaxCurve, m_Scalar);
}
