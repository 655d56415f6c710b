#pragma once

// Values of render-state commands that may name a material property instead
// of holding a literal. The graphics device resolves them through its sheet
// seams; Get resolves them here.

namespace Glimmer
{
class PropertySheet;

// A float literal, or the property with that ID (-1: use the literal).
struct FloatVal
{
    float val = 0.0F;
    int nameID = -1;

    FloatVal() = default;
    FloatVal(float value, int name = -1) : val(value), nameID(name) {}

    // The literal, or PropertySheet::GetFloat of the property.
    float Get(const PropertySheet* sheet) const;
    void SetLiteral(float value)
    {
        val = value;
        nameID = -1;
    }
    // The literal stays as it was.
    void SetProperty(int name) { nameID = name; }
};

// Four float values, or the vector property with that ID (-1: use the
// components).
struct VectorVal
{
    FloatVal x, y, z, w;
    int nameID = -1;

    // Writes four floats: each component's Get, or PropertySheet::GetVector
    // of the property.
    void Get(const PropertySheet* sheet, float out[4]) const;
    void SetLiteral(float inX, float inY, float inZ, float inW)
    {
        x.SetLiteral(inX);
        y.SetLiteral(inY);
        z.SetLiteral(inZ);
        w.SetLiteral(inW);
        nameID = -1;
    }
    void SetProperty(int name) { nameID = name; }
};
} // namespace Glimmer
