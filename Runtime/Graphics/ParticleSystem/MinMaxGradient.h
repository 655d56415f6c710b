#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/GradientNEW.h"

#include <cstddef>

// How a MinMaxGradient gives its colour ("minMaxState").
enum MinMaxGradientState
{
    kMinMaxGradientColor = 0,
    kMinMaxGradientGradient = 1,
    kMinMaxGradientRandomBetweenTwoColors = 2,
    kMinMaxGradientRandomBetweenTwoGradients = 3,
};

// An animatable colour of a particle module: a colour, a gradient over a
// normalised time, or a random choice (by the particle's random factor r)
// between two colours or two gradients. Evaluation reads only the gradient's own fields.
class MinMaxGradient
{
public:
    // White gradients (white keys at both ends), white colours, state 0.
    MinMaxGradient();

    // State 0: maxColor / 255. State 1: maxGradient at t. State 2: the byte
    // blend LerpColorRGBA32(minColor, maxColor, truncate(r x 255 + 0.5)).
    // State 3: (1 - r) x minGradient(t) + r x maxGradient(t) in floats. Any
    // other stored state counts as state 0. Inline, so that loops over
    // particles make no call but for the gradients.
    ColorRGBAf Evaluate(float t, float r) const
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
    // Evaluate as bytes (ColorRGBA32::FromColorRGBAf).
    ColorRGBA32 Evaluate32(float t, float r) const { return ColorRGBA32::FromColorRGBAf(Evaluate(t, r)); }
    // colors[i] = colors[i] x Evaluate32(timeOf(i), randomFactors[i]) for i
    // below count: a colour (state 0) is converted once and no time is
    // computed.
    template <class TimeOf>
    void Tint(ColorRGBA32* colors, const float* randomFactors, std::size_t count, TimeOf&& timeOf) const
    {
        if (m_MinMaxState == kMinMaxGradientColor)
        {
            const ColorRGBA32 tint = Evaluate32(0.0F, 0.0F);
            for (std::size_t i = 0; i < count; ++i)
                colors[i] = colors[i] * tint;
            return;
        }
        for (std::size_t i = 0; i < count; ++i)
            colors[i] = colors[i] * Evaluate32(timeOf(i), randomFactors[i]);
    }

    int GetMinMaxState() const { return m_MinMaxState; }
    void SetMinMaxState(int state) { m_MinMaxState = SInt16(state); }

    GradientNEW maxGradient;
    GradientNEW minGradient;
    ColorRGBA32 minColor{255, 255, 255, 255};
    ColorRGBA32 maxColor{255, 255, 255, 255};

    // "maxGradient", "minGradient", "minColor", "maxColor", "minMaxState"
    // (SInt16), aligned.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "MinMaxGradient"; }

private:
    SInt16 m_MinMaxState = 0;
};

template <class TransferFunction> void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(maxGradient, "maxGradient");
    transfer.Transfer(minGradient, "minGradient");
    transfer.Transfer(minColor, "minColor");
    transfer.Transfer(maxColor, "maxColor");
    transfer.Transfer(m_MinMaxState, "minMaxState");
    transfer.Align();
}
