/*
 * Switches the shadow and LOD-fade keywords in the global keyword set through file-local cached
 * keywords. Start-up resolves each one once, and the setters ask again on each call, so a
 * renumbered keyword is picked up. The LOD-fade setter also writes the device's scale values, so
 * that shader constant and keyword change together.
 */
#include "Runtime/Camera/RenderKeywords.h"

#include "External/glimmer/Library/ShaderKeywords.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
enum
{
    kShadowKeywordCount = 7,
};
// "SHADOWS_OFF" first.
CachedShaderKeyword gShadowKeywords[kShadowKeywordCount] = {
    CachedShaderKeyword("SHADOWS_OFF"),    CachedShaderKeyword("SHADOWS_DEPTH"),
    CachedShaderKeyword("SHADOWS_SCREEN"), CachedShaderKeyword("SHADOWS_CUBE"),
    CachedShaderKeyword("SHADOWS_SOFT"),   CachedShaderKeyword("SHADOWS_SPLIT_SPHERES"),
    CachedShaderKeyword("SHADOWS_NATIVE"),
};
CachedShaderKeyword gLODFadeKeyword("ENABLE_LOD_FADE");
} // namespace

// The keywords are cached by the table's generation: the table may be freed
// and made again (shutdown), which renumbers the keywords that are not built
// in.
void RegisterRenderKeywords()
{
    for (CachedShaderKeyword& keyword : gShadowKeywords)
        keyword.Get();
    gLODFadeKeyword.Get();
    FastPropertyName shadowMapTexture("_ShadowMapTexture");
    (void)shadowMapTexture;
}

void SetNoShadowKeywords()
{
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    keywords.Enable(gShadowKeywords[0].Get());
    // Starts at 1 because slot 0 is the keyword just enabled; reordering the array would leave the
    // wrong one on.
    for (int index = 1; index < kShadowKeywordCount; ++index)
        keywords.Disable(gShadowKeywords[index].Get());
}

int GetLODFadeKeyword()
{
    return gLODFadeKeyword.Get();
}

void SetInverseScaleAndLODFade(GfxDevice& device, float lodFade, float invScale)
{
    device.SetInverseScale(invScale);
    device.GetBuiltinParamValues().vectors[kShaderVecScale] = Vector4f(0.0F, 0.0F, lodFade, invScale);
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    const int keyword = gLODFadeKeyword.Get();
    // Compared exactly, so callers must pass the constant itself: 0.998 or 1.0 would turn the
    // keyword on.
    if (lodFade == kNoLODFade)
        keywords.Disable(keyword);
    else
        keywords.Enable(keyword);
}
