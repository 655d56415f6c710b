#pragma once

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Graphics/ParticleSystem/PolynomialCurve.h"

// How a MinMaxCurve or MinMaxGradient gives its value ("minMaxState").
enum MinMaxState
{
    kMinMaxConstant = 0,
    kMinMaxCurve = 1,
    kMinMaxRandomBetweenTwoCurves = 2,
    kMinMaxRandomBetweenTwoConstants = 3,
};

// An animatable number of a particle module: a constant, a curve over a
// normalised time, or a random choice (by the particle's random factor r)
// between two constants or two curves, every result times "scalar". Curves
// of at most three keys spanning 0 ... 1 are also held as polynomials and
// evaluated through them.
//
// Evaluating a curve that is not optimised writes the AnimationCurve's
// segment cache: each MinMaxCurve belongs to one system and is evaluated by
// that system's job or by the main thread, never by both at once.
class MinMaxCurve
{
public:
    // Scalar 1, state 0, maxCurve keys (0, 1) and (1, 1), minCurve keys
    // (0, 0) and (1, 0), all slopes 0; polynomials built.
    MinMaxCurve();

    // State 0: the scalar. State 3: r x scalar x maxCurve's first key value
    // + (1 - r) x scalar x minCurve's first key value, a curve without keys
    // giving 0 for its key. Otherwise the curve path of EvaluateCurve.
    // Inline, so that loops over particles make no call but for curves that
    // are not optimised.
    float Evaluate(float t, float r)
    {
        if (m_MinMaxState == kMinMaxConstant)
            return m_Scalar;
        if (m_MinMaxState == kMinMaxRandomBetweenTwoConstants)
            return r * (m_Scalar * FirstKeyValue(m_MaxCurve)) + (1.0F - r) * (m_Scalar * FirstKeyValue(m_MinCurve));
        return EvaluateCurve(t, r);
    }
    // The curve path only: with the polynomials r x max(t) + (1 - r) x
    // min(t); else scalar x maxCurve(t), blended with scalar x minCurve(t) by
    // r in state 2 only.
    float EvaluateCurve(float t, float r)
    {
        if (m_IsOptimized)
            return r * m_MaxPolynomial.Evaluate(t) + (1.0F - r) * m_MinPolynomial.Evaluate(t);
        return EvaluateAnimationCurves(t, r);
    }
    // Evaluate gives the scalar whatever the time and the random factor.
    bool IsConstant() const { return m_MinMaxState == kMinMaxConstant; }
    // Rebuilds both polynomials and the optimised flag: the max polynomial
    // from maxCurve, the min polynomial from minCurve in states 2 and 3, else
    // from maxCurve; optimised only when both build.
    void BuildCurves();
    bool IsOptimized() const { return m_IsOptimized; }

    float GetScalar() const { return m_Scalar; }
    // Does not rebuild: callers that change the scalar call BuildCurves.
    void SetScalar(float scalar) { m_Scalar = scalar; }
    int GetMinMaxState() const { return m_MinMaxState; }
    void SetMinMaxState(int state) { m_MinMaxState = SInt16(state); }
    AnimationCurve& GetMaxCurve() { return m_MaxCurve; }
    AnimationCurve& GetMinCurve() { return m_MinCurve; }
    const PolynomialCurve& GetMaxPolynomial() const { return m_MaxPolynomial; }
    const PolynomialCurve& GetMinPolynomial() const { return m_MinPolynomial; }

    // "scalar", "maxCurve", "minCurve", "minMaxState" (SInt16), aligned;
    // the polynomials are rebuilt after a read.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "MinMaxCurve"; }

private:
    // The first key's value, 0 for a curve without keys.
    static float FirstKeyValue(const AnimationCurve& curve)
    {
        return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0F;
    }
    // EvaluateCurve without the polynomials.
    float EvaluateAnimationCurves(float t, float r);

    PolynomialCurve m_MaxPolynomial;
    PolynomialCurve m_MinPolynomial;
    float m_Scalar = 1.0F;
    SInt16 m_MinMaxState = kMinMaxConstant;
    bool m_IsOptimized = false;
    AnimationCurve m_MaxCurve;
    AnimationCurve m_MinCurve;
};

template <class TransferFunction> void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Scalar, "scalar");
    transfer.Transfer(m_MaxCurve, "maxCurve");
    transfer.Transfer(m_MinCurve, "minCurve");
    transfer.Transfer(m_MinMaxState, "minMaxState");
    transfer.Align();
    if (transfer.IsReading())
        BuildCurves();
}
