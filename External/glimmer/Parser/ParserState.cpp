/*
 * Gives a root render-state record the colour and fog defaults that the member initializers in the
 * class leave out.
 */
#include "External/glimmer/Parser/ParserState.h"

#include "Runtime/GfxDevice/FastPropertyName.h"

namespace Glimmer
{
namespace
{
void SetOpaqueBlack(VectorVal& value)
{
    value.SetLiteral(0.0F, 0.0F, 0.0F, 1.0F);
}
} // namespace

ParserState::ParserState()
{
    SetOpaqueBlack(color);
    SetOpaqueBlack(diffuse);
    SetOpaqueBlack(ambient);
    SetOpaqueBlack(specular);
    SetOpaqueBlack(emission);
    // Fog values start as references to named properties, by interned index, where the colours
    // above start as literals.
    fogStart.SetProperty(FastPropertyName("orvex_FogStart").index);
    fogEnd.SetProperty(FastPropertyName("orvex_FogEnd").index);
    fogDensity.SetProperty(FastPropertyName("orvex_FogDensity").index);
    fogColor.SetProperty(FastPropertyName("orvex_FogColor").index);
}
} // namespace Glimmer
