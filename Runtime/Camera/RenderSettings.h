#pragma once

#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/SerializeUtility.h"

class Texture2D;
namespace Orvex
{
class Material;
}

// Fog modes of the device's fog; 0 means no fog.
enum FogModeSetting
{
    kFogModeNone = 0,
    kFogModeLinear = 1,
    kFogModeExp = 2,
    kFogModeExp2 = 3,
};

// The level's lighting and atmosphere: fog, ambient light, skybox material,
// halo and flare strengths, the halo falloff texture and the default spot
// cookie. Owns the level's light registry. Fog and ambient reach the device
// on AfterLoad and on every ambient change, not per frame.
class RenderSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager, kClassIDRenderSettings, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    RenderSettings(MemLabel label, ObjectCreationMode mode);
    // Dismantles the light registry: every listed light is unlinked.
    ~RenderSettings() override;

    // Object
    // "_LightTextureB0", fog, halo texture, the device's lights off; then,
    // when not read from a file, every light's halo and flare.
    void AfterLoad(AfterLoadMode mode) override;
    // A fog mode out of range becomes exponential squared (with an error);
    // fog density and halo strength into 0..1.
    void CheckConsistency() override;
    void Reset() override;

    // The four fog vectors, the fog colour in the active colour space and the
    // process-wide current fog mode (m_FogMode with fog on, else 0; also 0
    // for a mode out of range).
    void ApplyFog() const;
    // "_HaloFalloff": m_HaloTexture, else the built-in falloff texture.
    void ApplyHaloTexture() const;
    // The device's ambient: the ambient colour in the active colour space ×
    // 0.5 on all four channels.
    void SetupAmbient() const;
    // Stores the colour and applies the fog.
    void SetAmbientLight(const ColorRGBAf& color);
    const ColorRGBAf& GetAmbientLight() const { return m_AmbientLight; }
    // 0 with fog off; else 1 - e^(-(density² d²)), exponential squared fog
    // whatever the fog mode says (flares fade with it).
    float CalculateFogFactor(float distance) const;
    // m_SpotCookie when it resolves, else the built-in "Soft.psd" (looked up
    // once per process); null when neither exists.
    Texture2D* GetDefaultSpotCookie() const;
    Orvex::Material* GetSkyboxMaterial() const;

    bool GetFog() const { return m_Fog; }
    void SetFog(bool fog) { m_Fog = fog; }
    int GetFogMode() const { return m_FogMode; }
    void SetFogMode(int mode) { m_FogMode = mode; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    void SetFogColor(const ColorRGBAf& color) { m_FogColor = color; }
    float GetFogDensity() const { return m_FogDensity; }
    void SetFogDensity(float density) { m_FogDensity = density; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    void SetLinearFogStart(float start) { m_LinearFogStart = start; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    void SetLinearFogEnd(float end) { m_LinearFogEnd = end; }
    float GetHaloStrength() const { return m_HaloStrength; }
    void SetHaloStrength(float strength) { m_HaloStrength = strength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    void SetFlareStrength(float strength) { m_FlareStrength = strength; }
    void SetSpotCookie(PPtr<Texture2D> cookie) { m_SpotCookie = cookie; }
    void SetHaloTexture(PPtr<Texture2D> texture) { m_HaloTexture = texture; }
    void SetSkyboxMaterial(PPtr<Orvex::Material> material) { m_SkyboxMaterial = material; }
    PPtr<Orvex::Material> GetSkyboxMaterialReference() const { return m_SkyboxMaterial; }

    LightRegistry& GetLightRegistry() { return m_LightRegistry; }

    // The fog mode passes without a mode of their own take; 0 before any
    // render settings applied their fog.
    static int GetCurrentFogMode();
    // Tests only: forgets the cached built-in spot cookie.
    static void ForgetDefaultSpotCookieForTests();

    // The field rename and the engine seams.
    static void RegisterClass();
    // The device's built-in textures (the graphics start-up runs this after
    // the device exists).
    static void InitializeClass();

private:
    LightRegistry m_LightRegistry;
    ColorRGBAf m_AmbientLight{0.2F, 0.2F, 0.2F, 1.0F};
    float m_HaloStrength = 0.5F;
    float m_FlareStrength = 1.0F;
    bool m_Fog = false;
    int m_FogMode = kFogModeExp2;
    ColorRGBAf m_FogColor{0.5F, 0.5F, 0.5F, 1.0F};
    float m_LinearFogStart = 0.0F;
    float m_LinearFogEnd = 300.0F;
    float m_FogDensity = 0.01F;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Orvex::Material> m_SkyboxMaterial;
};

// The render settings in their manager slot; null when the level has none.
RenderSettings* GetRenderSettingsPtr();
RenderSettings& GetRenderSettings();

template <class TransferFunction> void RenderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Fog, "m_Fog", kDebugPropertyMask);
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", kDebugPropertyMask);
    transfer.Transfer(m_FogMode, "m_FogMode", kDebugPropertyMask);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kDebugPropertyMask);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kDebugPropertyMask);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kDebugPropertyMask);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", kDebugPropertyMask);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kDebugPropertyMask);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    Super::Transfer(transfer);
}
