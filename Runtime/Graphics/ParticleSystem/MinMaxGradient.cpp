#include "Runtime/Graphics/ParticleSystem/MinMaxGradient.h"

MinMaxGradient::MinMaxGradient() = default;

ColorRGBAf MinMaxGradient::Evaluate(float t, float r) const
{
    switch (m_MinMaxState)
    {
    case kMinMaxGradientGradient:
        return ColorRGBAf(maxGradient.Evaluate(t));
    case kMinMaxGradientRandomBetweenTwoColors:
    {
        // The blend weight saturates to 0 ... 255 (NaN gives 0).
        const float weight = r * 255.0F + 0.5F;
        const int k = weight > 0.0F ? (weight < 255.0F ? int(weight) : 255) : 0;
        return ColorRGBAf(LerpColorRGBA32(minColor, maxColor, k));
    }
    case kMinMaxGradientRandomBetweenTwoGradients:
        return ColorRGBAf(minGradient.Evaluate(t)) * (1.0F - r) + ColorRGBAf(maxGradient.Evaluate(t)) * r;
    default:
        return ColorRGBAf(maxColor);
    }
}
