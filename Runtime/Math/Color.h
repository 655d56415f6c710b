#pragma once

// The engine's two colour forms: ColorRGBAf (four floats, nominally 0 ... 1
// but not clamped) and ColorRGBA32 (four bytes). Both serialize under the type
// name "ColorRGBA".

#include "Runtime/Math/MathUtility.h"

#include <cstdint>

struct ColorRGBA32;

// A byte value 0 ... 255 as 0.0 ... 1.0: a float division by 255.
inline float ByteToNormalizedFloat(int value)
{
    return static_cast<float>(value) / 255.0F;
}

struct ColorRGBAf
{
    float r = 0.0F;
    float g = 0.0F;
    float b = 0.0F;
    float a = 0.0F;

    constexpr ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0F) : r(inR), g(inG), b(inB), a(inA) {}
    // Each byte / 255; nothing is clamped.
    ColorRGBAf(const ColorRGBA32& color);

    ColorRGBAf& operator+=(const ColorRGBAf& other)
    {
        r += other.r;
        g += other.g;
        b += other.b;
        a += other.a;
        return *this;
    }
    ColorRGBAf& operator*=(float scale)
    {
        r *= scale;
        g *= scale;
        b *= scale;
        a *= scale;
        return *this;
    }
    bool operator==(const ColorRGBAf& other) const
    {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }
    bool operator!=(const ColorRGBAf& other) const { return !(*this == other); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
    static const char* GetTypeString() { return "ColorRGBA"; }
};

inline ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a);
}

inline ColorRGBAf operator-(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a);
}

inline ColorRGBAf operator*(const ColorRGBAf& color, float scale)
{
    return ColorRGBAf(color.r * scale, color.g * scale, color.b * scale, color.a * scale);
}

inline ColorRGBAf operator*(float scale, const ColorRGBAf& color)
{
    return color * scale;
}

// Component-wise product.
inline ColorRGBAf operator*(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a);
}

// to * t + from * (1 - t), per component.
inline ColorRGBAf Lerp(const ColorRGBAf& from, const ColorRGBAf& to, float t)
{
    return to * t + from * (1.0F - t);
}

// Four bytes r, g, b, a in that memory order. Serialized as one 32-bit
// unsigned field "rgba" with r in the lowest byte.
struct ColorRGBA32
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}

    // Each channel clamped to 0 ... 1 (not-a-number counts as 0), times 255,
    // plus 0.5, truncated to a byte.
    static ColorRGBA32 FromColorRGBAf(const ColorRGBAf& color);

    // The packed form: r in bits 0-7, g 8-15, b 16-23, a 24-31.
    uint32_t GetUInt32() const
    {
        return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
               static_cast<uint32_t>(a) << 24;
    }
    void SetUInt32(uint32_t rgba)
    {
        r = static_cast<uint8_t>(rgba);
        g = static_cast<uint8_t>(rgba >> 8);
        b = static_cast<uint8_t>(rgba >> 16);
        a = static_cast<uint8_t>(rgba >> 24);
    }

    bool operator==(const ColorRGBA32& other) const
    {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }
    bool operator!=(const ColorRGBA32& other) const { return !(*this == other); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        uint32_t rgba = GetUInt32();
        transfer.Transfer(rgba, "rgba");
        SetUInt32(rgba);
    }
    static const char* GetTypeString() { return "ColorRGBA"; }
};

inline ColorRGBAf::ColorRGBAf(const ColorRGBA32& color)
    : r(ByteToNormalizedFloat(color.r)), g(ByteToNormalizedFloat(color.g)), b(ByteToNormalizedFloat(color.b)),
      a(ByteToNormalizedFloat(color.a))
{
}

inline uint8_t NormalizedFloatToByte(float value)
{
    return static_cast<uint8_t>(Clamp01(value) * 255.0F + 0.5F);
}

inline ColorRGBA32 ColorRGBA32::FromColorRGBAf(const ColorRGBAf& color)
{
    return ColorRGBA32(NormalizedFloatToByte(color.r), NormalizedFloatToByte(color.g), NormalizedFloatToByte(color.b),
                       NormalizedFloatToByte(color.a));
}

// The product of two byte colours, per channel a * b / 255 truncated: white
// leaves a colour as it is, and no channel ever grows.
inline ColorRGBA32 operator*(const ColorRGBA32& x, const ColorRGBA32& y)
{
    auto channel = [](int a, int b) { return static_cast<uint8_t>(a * b / 255); };
    return ColorRGBA32(channel(x.r, y.r), channel(x.g, y.g), channel(x.b, y.b), channel(x.a, y.a));
}

// Blends two byte colours in integers: each channel is (256 * from + t * (to - from)) >> 8, with t in 0..255.
// t = 0 gives `from` exactly; t = 255 stops one step short of `to` where the channels differ. Gradients, line
// strips and particles share this one blend so that their colours agree to the byte.
inline ColorRGBA32 LerpColorRGBA32(const ColorRGBA32& from, const ColorRGBA32& to, int t)
{
    auto channel = [t](int a, int b) { return static_cast<uint8_t>((256 * a + t * (b - a)) >> 8); };
    return ColorRGBA32(channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b), channel(from.a, to.a));
}
