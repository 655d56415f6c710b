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
const char* const kShadowKeywordNames[kShadowKeywordCount] = {
    "SHADOWS_OFF",  "SHADOWS_DEPTH",         "SHADOWS_SCREEN", "SHADOWS_CUBE",
    "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE",
};
// The LOD fade of an object that is not fading.
const float kNoLODFade = 0.999F;
const char kLODFadeKeyword[] = "ENABLE_LOD_FADE";
} // namespace

// Keywords are looked up on each use: the table may be freed and made again
// (shutdown), which renumbers the keywords that are not built in.
void RegisterRenderKeywords()
{
    for (const char* name : kShadowKeywordNames)
        ShaderKeyword::Create(name);
    ShaderKeyword::Create(kLODFadeKeyword);
    FastPropertyName shadowMapTexture("_ShadowMapTexture");
    (void)shadowMapTexture;
}

void SetNoShadowKeywords()
{
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    keywords.Enable(ShaderKeyword::Create(kShadowKeywordNames[0]));
    for (int index = 1; index < kShadowKeywordCount; ++index)
        keywords.Disable(ShaderKeyword::Create(kShadowKeywordNames[index]));
}

void SetInverseScaleAndLODFade(GfxDevice& device, float lodFade, float invScale)
{
    device.SetInverseScale(invScale);
    device.GetBuiltinParamValues().vectors[kShaderVecScale] = Vector4f(0.0F, 0.0F, lodFade, invScale);
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    const int keyword = ShaderKeyword::Create(kLODFadeKeyword);
    if (lodFade == kNoLODFade)
        keywords.Disable(keyword);
    else
        keywords.Enable(keyword);
}
