#pragma once

// Values of render-state commands that may name a material property instead
// of holding a literal. Resolved against a property sheet through the
// device's sheet reader (GfxDeviceSeams).

namespace Glimmer
{
// A float literal, or the property with that ID (-1: use the literal).
struct FloatVal
{
    float val = 0.0F;
    int nameID = -1;

    FloatVal() = default;
    FloatVal(float value, int name = -1) : val(value), nameID(name) {}
};

// Four float values, or the vector property with that ID (-1: use the
// components).
struct VectorVal
{
    FloatVal x, y, z, w;
    int nameID = -1;
};
} // namespace Glimmer
