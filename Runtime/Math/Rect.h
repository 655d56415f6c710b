#pragma once

#include "Runtime/Math/MathUtility.h"

// An axis-aligned rectangle: x, y of its minimum corner, then width and
// height. A default rectangle is all zeros.
struct Rectf
{
    float x = 0.0F;
    float y = 0.0F;
    float width = 0.0F;
    float height = 0.0F;

    constexpr Rectf() = default;
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight)
        : x(inX), y(inY), width(inWidth), height(inHeight)
    {
    }

    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }

    // Intersects this rectangle with other: the minimum corner moves to the
    // larger of the two, the far edges to the smaller; a negative width or
    // height becomes 0.
    void Clip(const Rectf& other)
    {
        const float xMax = FloatMin(x + width, other.x + other.width);
        const float yMax = FloatMin(y + height, other.y + other.height);
        x = FloatMax(x, other.x);
        y = FloatMax(y, other.y);
        width = FloatMax(xMax - x, 0.0F);
        height = FloatMax(yMax - y, 0.0F);
    }

    bool operator==(const Rectf& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
    bool operator!=(const Rectf& other) const { return !(*this == other); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
    static const char* GetTypeString() { return "Rectf"; }
};
