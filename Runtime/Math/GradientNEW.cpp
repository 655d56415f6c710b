#include "Runtime/Math/GradientNEW.h"

// Smallest time span between two keys used as a divisor, so that two keys at
// the same time do not divide by zero.
static const float kMinKeySpan = 0.0001F;

GradientNEW::GradientNEW()
{
    for (int i = 0; i < kMaxNumKeys; ++i)
    {
        key[i] = ColorRGBA32();
        ctime[i] = 0;
        atime[i] = 0;
    }
    key[0] = ColorRGBA32(255, 255, 255, 255);
    key[1] = ColorRGBA32(255, 255, 255, 255);
    ctime[1] = 65535;
    atime[1] = 65535;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
}

static float KeyTime(uint16_t time)
{
    return static_cast<float>(time) / 65535.0F;
}

// Interpolation factor between key j (the one before) and key i for time t.
static float KeyFactor(float t, uint16_t timeJ, uint16_t timeI)
{
    const float tj = KeyTime(timeJ);
    const float ti = KeyTime(timeI);
    return Clamp01(t - tj) / FloatMax(ti - tj, kMinKeySpan);
}

ColorRGBA32 GradientNEW::Evaluate(float t) const
{
    const uint32_t time = static_cast<uint32_t>(Clamp01(t) * 65535.0F + 0.5F);
    // Counts read from a file may exceed the key arrays.
    const int numColorKeys = m_NumColorKeys < kMaxNumKeys ? m_NumColorKeys : kMaxNumKeys;
    const int numAlphaKeys = m_NumAlphaKeys < kMaxNumKeys ? m_NumAlphaKeys : kMaxNumKeys;

    ColorRGBAf color(1.0F, 1.0F, 1.0F, 1.0F);
    for (int i = 0; i < numColorKeys; ++i)
    {
        if (time >= ctime[i])
        {
            color = ColorRGBAf(key[i]);
            continue;
        }
        const int j = i > 0 ? i - 1 : 0;
        const float f = KeyFactor(t, ctime[j], ctime[i]);
        color = Lerp(ColorRGBAf(key[j]), ColorRGBAf(key[i]), f);
        break;
    }

    float alpha = 1.0F;
    for (int i = 0; i < numAlphaKeys; ++i)
    {
        if (time >= atime[i])
        {
            alpha = ByteToNormalizedFloat(key[i].a);
            continue;
        }
        const int j = i > 0 ? i - 1 : 0;
        const float f = KeyFactor(t, atime[j], atime[i]);
        alpha = f * ByteToNormalizedFloat(key[i].a) + (1.0F - f) * ByteToNormalizedFloat(key[j].a);
        break;
    }

    return ColorRGBA32::FromColorRGBAf(ColorRGBAf(color.r, color.g, color.b, alpha));
}
