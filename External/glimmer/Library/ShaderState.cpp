/*
 * Holds one pass's render state, decides whether the device can run it and sends it to the device.
 * SetProgram fills the program slots and records a failure, which IsSupported later reports
 * together with blend features the device lacks. Apply resolves literals and property names
 * against the given sheet and picks the program variants at that moment, so the same state can
 * draw differently as the sheet or the global fog mode changes.
 */
#include "External/glimmer/Library/ShaderState.h"

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/Program.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GlimmerGpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace Glimmer
{
namespace
{
void SetOpaqueBlack(VectorVal& value)
{
    value.SetLiteral(0.0F, 0.0F, 0.0F, 1.0F);
}

// The test depends on the side: DstColor as source or SrcColor as destination needs no extra
// support and gives false here.
bool UsesColorFactors(const GfxBlendState& blend)
{
    return blend.srcBlend == kBlendSrcColor || blend.srcBlend == kBlendOneMinusSrcColor ||
           blend.dstBlend == kBlendDstColor || blend.dstBlend == kBlendOneMinusDstColor;
}

// The capability record keeps these under neutral names: the first shader
// library flag is the colour blend factors, the second separate alpha
// blending, and the min/max flag the blend operations.
bool HasColorBlendFactors()
{
    return GetGraphicsCaps().flagShaderLibraryA;
}

bool HasSeparateAlphaBlend()
{
    return GetGraphicsCaps().flagShaderLibraryB;
}

bool HasBlendOps()
{
    return GetGraphicsCaps().hasBlendMinMax;
}

// Without the hook, a pass that follows the global mode gets no fog.
int GlobalFogMode()
{
    const GlimmerSeams& seams = GetGlimmerSeams();
    return seams.getGlobalFogMode != nullptr ? seams.getGlobalFogMode() : kFogDisabled;
}
} // namespace

ShaderState::ShaderState()
{
    SetOpaqueBlack(color);
    SetOpaqueBlack(diffuse);
    SetOpaqueBlack(ambient);
    SetOpaqueBlack(specular);
    SetOpaqueBlack(emission);
    fogStart.SetLiteral(0.0F);
    fogEnd.SetLiteral(1.0F);
    fogDensity.SetLiteral(1.0F);
    fogColor.SetLiteral(0.0F, 0.0F, 0.0F, 0.0F);
}

ShaderState::~ShaderState()
{
    for (Program*& program : programs)
    {
        if (program != nullptr)
            program->Release();
        program = nullptr;
    }
}

// A failed program decides first, even when there is no blend state. A null blend state has
// nothing left to check and counts as supported.
bool ShaderState::IsSupported() const
{
    if (programFailed)
        return false;
    if (blendState == nullptr)
        return true;
    const GfxBlendState& blend = blendState->sourceState;
    if (UsesColorFactors(blend) && !HasColorBlendFactors())
        return false;
    const bool separate = blend.srcBlend != blend.srcBlendAlpha || blend.dstBlend != blend.dstBlendAlpha ||
                          blend.blendOp != blend.blendOpAlpha;
    if (separate && !HasSeparateAlphaBlend())
        return false;
    if ((blend.blendOp != kBlendOpAdd || blend.blendOpAlpha != kBlendOpAdd) && !HasBlendOps())
        return false;
    return true;
}

const ChannelBinding* ShaderState::Apply(const PropertySheet* sheet)
{
    GfxDevice& device = GetGfxDevice();
    const int mode = fogMode == -1 ? GlobalFogMode() : fogMode;
    if (mode != kFogDisabled)
        device.EnableFogFromSheet(FogMode(mode), fogStart, fogEnd, fogDensity, fogColor, sheet);
    else
        device.DisableFog();

    GpuProgram* vertex = programs[kShaderVertex] != nullptr ? programs[kShaderVertex]->FindBestVariant() : nullptr;
    GpuProgram* fragment =
        programs[kShaderFragment] != nullptr ? programs[kShaderFragment]->FindBestVariant() : nullptr;
    device.SetShaders(vertex, fragment, sheet);
    device.SetFFLighting(lighting != 0, separateSpecular != 0, colorMaterial);
    // A filled vertex slot is enough to send the material, even with lighting off and even when no
    // variant was found.
    if (lighting || programs[kShaderVertex] != nullptr)
        device.SetMaterialFromSheet(ambient, diffuse, specular, emission, shininess, sheet);
    device.SetColorFromSheet(color, sheet);
    device.SetBlendStateFromSheet(blendState, alphaRef, sheet);
    device.SetDepthState(depthState);
    device.SetRasterState(rasterState);
    // The pointer refers into the chosen variant and passes no ownership to the caller.
    return vertex != nullptr ? &vertex->GetChannels() : nullptr;
}

UInt32 ShaderState::SetProgram(int kind, Program* program)
{
    if (program == nullptr || kind < 0 || kind > 2)
        return 0;
    if (!program->IsSupported())
    {
        // The flag is not cleared here again, so one unsupported program keeps the pass
        // unsupported; the slot keeps what it held before.
        programFailed = 1;
        return 0;
    }
    // The new reference is taken before the old one is released, so setting the program already in
    // the slot cannot drop its last reference.
    program->AddRef();
    if (programs[kind] != nullptr)
        programs[kind]->Release();
    programs[kind] = program;
    return program->GetChannels();
}
} // namespace Glimmer
