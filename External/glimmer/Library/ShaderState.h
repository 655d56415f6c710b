#pragma once

#include "External/glimmer/Library/ShaderValues.h"
#include "Runtime/BaseClasses/BaseTypes.h"

struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceRasterState;
class ChannelBinding;

namespace Glimmer
{
class Program;
class PropertySheet;

// The render state of one pass: device state objects made once when the
// shader is built, the fixed-function values (literals or property names),
// fog, and the pass's GPU programs. The fields keep the order and defaults
// the pass layout has always had; conversion fills them.
struct ShaderState
{
    ShaderState();
    // Releases the three programs.
    ~ShaderState();
    ShaderState(const ShaderState&) = delete;
    ShaderState& operator=(const ShaderState&) = delete;

    // False when a program failed; when a colour blend factor (SrcColor or
    // OneMinusSrcColor as source, DstColor or OneMinusDstColor as
    // destination) is used without the device's support for them; when the
    // alpha factors or operation differ from the colour ones without separate
    // alpha blending; when an operation other than Add is used without blend
    // operations.
    bool IsSupported() const;
    // Applies fog, the chosen program variants, lighting, material, colour,
    // blend, depth and raster state to the device, in that order. The
    // vertex variant's channel binding, or null without a vertex program.
    const ChannelBinding* Apply(const PropertySheet* sheet);
    // Stores program in slot kind (0 to 2) with one more reference and
    // returns its channels; a null program gives 0; an unsupported one sets
    // programFailed and gives 0.
    UInt32 SetProgram(int kind, Program* program);

    const DeviceBlendState* blendState = nullptr;
    const DeviceDepthState* depthState = nullptr;
    const DeviceRasterState* rasterState = nullptr;
    FloatVal alphaRef;
    FloatVal shininess;
    UInt8 lighting = 0;
    UInt8 alphaToMask = 0;
    VectorVal color;
    VectorVal diffuse;
    VectorVal ambient;
    VectorVal specular;
    VectorVal emission;
    UInt8 separateSpecular = 0;
    FloatVal fogStart;
    FloatVal fogEnd;
    FloatVal fogDensity;
    VectorVal fogColor;
    // -1 the render settings' global mode, 0 none, 1 linear, 2 exp, 3 exp2.
    int fogMode = -1;
    // 0 none, 1 emission, 2 ambient and diffuse.
    int colorMaterial = 0;
    // Slot 1 vertex, slot 2 fragment; slot 0 is kept but never applied.
    Program* programs[3] = {};
    UInt8 programFailed = 0;
};
} // namespace Glimmer
