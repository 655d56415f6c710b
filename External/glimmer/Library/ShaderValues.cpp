/*
 * Resolves render-state values to plain floats, reading the sheet when a property ID is set and
 * the literal otherwise.
 */
#include "External/glimmer/Library/ShaderValues.h"

#include "External/glimmer/Library/PropertySheet.h"

namespace Glimmer
{
float FloatVal::Get(const PropertySheet* sheet) const
{
    if (nameID == -1)
        return val;
    FastPropertyName name;
    name.index = nameID;
    return PropertySheet::GetFloat(sheet, name);
}

void VectorVal::Get(const PropertySheet* sheet, float out[4]) const
{
    if (nameID == -1)
    {
        // Each component may itself name a float property, so a vector without its own ID can
        // still read the sheet.
        out[0] = x.Get(sheet);
        out[1] = y.Get(sheet);
        out[2] = z.Get(sheet);
        out[3] = w.Get(sheet);
        return;
    }
    FastPropertyName name;
    name.index = nameID;
    const Vector4f value = PropertySheet::GetVector(sheet, name);
    out[0] = value.x;
    out[1] = value.y;
    out[2] = value.z;
    out[3] = value.w;
}
} // namespace Glimmer
