#pragma once

class GfxDevice;

// The shader keywords and properties the render loops switch per phase and
// per pass, in the global keyword set.

// Registers the seven shadow keywords, "ENABLE_LOD_FADE" and the
// "_ShadowMapTexture" property name (start-up; idempotent).
void RegisterRenderKeywords();
// "SHADOWS_OFF" on, the six other shadow keywords off.
void SetNoShadowKeywords();
// The device's inverse scale, "orvex_Scale" = (0, 0, lodFade, invScale), and
// "ENABLE_LOD_FADE" on unless lodFade is exactly 0.999 (not fading).
void SetInverseScaleAndLODFade(GfxDevice& device, float lodFade, float invScale);
// The LOD fade of an object that is not fading.
constexpr float kNoLODFade = 0.999F;
// The number of "ENABLE_LOD_FADE" in the global keyword set.
int GetLODFadeKeyword();
