/*
 * Orders fixed-function states for the three caches by flattening each key into a run of ints and
 * comparing the runs lexicographically. The three operators differ only in the field mask they
 * pass to Less. Fog mode, unit count, cube flag and texgen sit outside the mask tests, so they
 * count in all three orders.
 */
#include "Runtime/GfxDevice/opengles20/FixedFunctionStateGLES20.h"

#include <algorithm>

namespace
{
enum KeyFields
{
    kVertexFields = 1,
    kCombinerFields = 2,
    kAlphaTestField = 4,
};

// The compared fields of key in order, into out; answers their count. The
// unit count comes before the per-unit values, so two sequences that reach
// the per-unit part have the same length.
int Flatten(const FixedFunctionStateGLES20& key, int fields, int (&out)[48])
{
    // The longest run is 7 vertex fields, fog mode, unit count, 8 units of 4 values and the alpha
    // test: 42 ints, which fits the 48 of out. A new field has to keep within that bound.
    int n = 0;
    if (fields & kVertexFields)
    {
        for (int value :
             {int(key.lighting), int(key.specular), int(key.allDirectional), int(key.lightCount),
              int(key.useFixedColour), int(key.colourMaterialAmbientDiffuse), int(key.colourMaterialEmission)})
            out[n++] = value;
    }
    out[n++] = key.fogMode;
    // The clamp keeps the loop inside the 8-entry arrays even when the count is out of range.
    const int units = std::clamp(key.unitCount, 0, 8);
    out[n++] = key.unitCount;
    for (int unit = 0; unit < units; ++unit)
    {
        out[n++] = key.isCube[unit];
        out[n++] = key.texGen[unit];
        if (fields & kCombinerFields)
        {
            out[n++] = key.colourCombiner[unit];
            out[n++] = key.alphaCombiner[unit];
        }
    }
    if (fields & kAlphaTestField)
        out[n++] = key.alphaTest;
    return n;
}

bool Less(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b, int fields)
{
    int left[48];
    int right[48];
    const int leftCount = Flatten(a, fields, left);
    const int rightCount = Flatten(b, fields, right);
    return std::lexicographical_compare(left, left + leftCount, right, right + rightCount);
}
} // namespace

bool FixedFunctionProgramOrder::operator()(const FixedFunctionStateGLES20& a, const FixedFunctionStateGLES20& b) const
{
    return Less(a, b, kVertexFields | kCombinerFields | kAlphaTestField);
}

bool FixedFunctionVertexShaderOrder::operator()(const FixedFunctionStateGLES20& a,
                                                const FixedFunctionStateGLES20& b) const
{
    return Less(a, b, kVertexFields);
}

bool FixedFunctionFragmentShaderOrder::operator()(const FixedFunctionStateGLES20& a,
                                                  const FixedFunctionStateGLES20& b) const
{
    return Less(a, b, kCombinerFields | kAlphaTestField);
}
