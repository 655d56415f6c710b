/*
 * Holds a level's fog, ambient light, halo and skybox settings and passes them on to the graphics
 * device and the global shader properties. AfterLoad is the main path: it applies fog and the halo
 * texture, and after a change that is not a load from disk it also refreshes the lights. The fog
 * mode lives in a file-level variable that ApplyFog writes, so GetCurrentFogMode can answer
 * without a settings object. RegisterClass hands the fog mode and skybox getters to the shader
 * library and the camera code as function pointers.
 */
#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/StoredEnumRepair.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Runtime/Shaders/Material.h"
#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/PropertySheet.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The mode passes without their own fog mode take (RenderSettings::ApplyFog).
int gCurrentFogMode = kFogModeNone;

// The built-in spot cookie, looked up once the resource table exists.
struct DefaultSpotCookie
{
    // Kept apart from texture so that a lookup that found nothing is remembered too and not
    // repeated.
    bool lookedUp = false;
    PPtr<Texture2D> texture;
};
// One cache for the whole process, built on first use, so a change of level does not repeat the
// lookup.
DefaultSpotCookie& GetDefaultSpotCookieCache()
{
    static DefaultSpotCookie cache;
    return cache;
}

// Does nothing without a device or when the name is not a built-in vector, so the settings can be
// applied in a run that never draws.
void SetBuiltinVector(const char* name, const Vector4f& value)
{
    int index = -1;
    GfxDevice* device = GetGfxDevicePtr();
    if (device != nullptr && IsBuiltinVectorParamName(name, &index))
        device->GetBuiltinParamValues().vectors[index] = value;
}

void SetGlobalTexture(const char* name, Texture* texture)
{
    Glimmer::PropertySheet* sheet = Glimmer::GetGlobalProperties();
    if (sheet == nullptr)
        return;
    const FastPropertyName property(name);
    sheet->SetTexture(property, texture);
}

// Has the plain function form that Camera's hook needs, and gives null when there are no settings.
Orvex::Material* GetRenderSettingsSkybox()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}
} // namespace

RenderSettings::RenderSettings(MemLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
}

RenderSettings::~RenderSettings() = default;

void RenderSettings::Reset()
{
    Super::Reset();
    m_AmbientLight = ColorRGBAf(0.2F, 0.2F, 0.2F, 1.0F);
    m_HaloStrength = 0.5F;
    m_FlareStrength = 1.0F;
    m_Fog = false;
    // Fog starts off but with a usable mode and density, so switching m_Fog on alone gives
    // exponential squared fog.
    m_FogMode = kFogModeExp2;
    m_FogColor = ColorRGBAf(0.5F, 0.5F, 0.5F, 1.0F);
    m_LinearFogStart = 0.0F;
    m_LinearFogEnd = 300.0F;
    m_FogDensity = 0.01F;
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    RepairStoredEnum(m_FogMode, kFogModeNone, kFogModeExp2, kFogModeExp2, "m_FogMode", *this);
    // Loaded values are brought into 0 to 1: a density of 1.5 becomes 1, and -0.2 becomes 0.
    m_FogDensity = std::clamp(m_FogDensity, 0.0F, 1.0F);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0F, 1.0F);
}

void RenderSettings::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    SetGlobalTexture("_LightTextureB0", GetAttenuationTexture());
    ApplyFog();
    ApplyHaloTexture();
    if (GfxDevice* device = GetGfxDevicePtr())
        device->DisableLights(0);
    // A load from disk ends here. In the other modes the lights' halos and flares, which depend on
    // these strengths, are brought up to date.
    if ((mode & kAfterLoadFromDisk) != 0)
        return;
    // Strength changes reach every light's halo and flare.
    std::vector<InstanceID> lights;
    Object::FindAllDerivedObjects(kClassIDLight, &lights, false);
    for (InstanceID id : lights)
    {
        Light* light = ObjectAsClass<Light>(Object::LookupInstanceID(id));
        // The list holds IDs, not pointers, so each light is resolved just before use and skipped
        // when that fails.
        if (light == nullptr)
            continue;
        light->UpdateHalo();
        light->UpdateFlare();
    }
}

// The fog values are sent even when fog is off; only the mode set at the end decides whether
// passes use them. Each single number fills all four components, so a shader may read it from
// whichever it likes.
void RenderSettings::ApplyFog() const
{
    SetBuiltinVector("orvex_FogStart",
                     Vector4f(m_LinearFogStart, m_LinearFogStart, m_LinearFogStart, m_LinearFogStart));
    SetBuiltinVector("orvex_FogEnd", Vector4f(m_LinearFogEnd, m_LinearFogEnd, m_LinearFogEnd, m_LinearFogEnd));
    SetBuiltinVector("orvex_FogDensity", Vector4f(m_FogDensity, m_FogDensity, m_FogDensity, m_FogDensity));
    // Only the colour is converted to the active colour space; distances and density are plain
    // numbers.
    const ColorRGBAf color = ConvertColorToActiveSpace(m_FogColor);
    SetBuiltinVector("orvex_FogColor", Vector4f(color.r, color.g, color.b, color.a));
    // The device takes the mode as its fog enumeration: a mode that no
    // consistency check repaired is no fog.
    const bool knownMode = m_FogMode >= kFogModeNone && m_FogMode <= kFogModeExp2;
    gCurrentFogMode = m_Fog && knownMode ? m_FogMode : kFogModeNone;
}

void RenderSettings::ApplyHaloTexture() const
{
    Texture* texture = static_cast<Texture2D*>(m_HaloTexture);
    // An unset or unresolved halo texture falls back to the built-in round falloff, so the global
    // property does not keep the texture of earlier settings.
    if (texture == nullptr)
        texture = GetCircleFalloffTexture();
    SetGlobalTexture("_HaloFalloff", texture);
}

void RenderSettings::SetupAmbient() const
{
    const ColorRGBAf color = ConvertColorToActiveSpace(m_AmbientLight);
    // Alpha is halved along with the colour: a converted (0.2, 0.2, 0.2, 1) reaches the device as
    // (0.1, 0.1, 0.1, 0.5).
    const float ambient[4] = {color.r * 0.5F, color.g * 0.5F, color.b * 0.5F, color.a * 0.5F};
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetAmbient(ambient);
}

void RenderSettings::SetAmbientLight(const ColorRGBAf& color)
{
    m_AmbientLight = color;
    ApplyFog();
}

// Gives 0 for no fog and nears 1 with distance. With density 0.01 and distance 100 the exponent is
// -(0.0001 * 10000) = -1, so the factor is 1 - 0.368 = 0.632.
float RenderSettings::CalculateFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0F;
    // Exponential squared whatever the fog mode: flares fade with this curve.
    return 1.0F - std::exp(-(m_FogDensity * m_FogDensity * distance * distance));
}

Texture2D* RenderSettings::GetDefaultSpotCookie() const
{
    // The level's own cookie comes first and leaves the cache untouched.
    if (Texture2D* cookie = m_SpotCookie)
        return cookie;
    DefaultSpotCookie& cache = GetDefaultSpotCookieCache();
    if (!cache.lookedUp)
    {
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        // Before start-up filled the resource table nothing can be served:
        // ask again later rather than remember the miss.
        if (resources.GetResources().empty())
            return nullptr;
        // From here on the answer is final: if the resource is missing, later calls return null
        // without asking again, until the cache is reset.
        cache.lookedUp = true;
        cache.texture = ObjectAsClass<Texture2D>(resources.GetResource(kClassIDTexture2D, "Soft.psd"));
    }
    return cache.texture;
}

void RenderSettings::ForgetDefaultSpotCookieForTests()
{
    // Resets the flag together with the texture, so the next GetDefaultSpotCookie looks the
    // resource up again.
    GetDefaultSpotCookieCache() = DefaultSpotCookie();
}

Orvex::Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial;
}

int RenderSettings::GetCurrentFogMode()
{
    return gCurrentFogMode;
}

RenderSettings* GetRenderSettingsPtr()
{
    return ObjectAsClass<RenderSettings>(GetGameManagerIfExists(ManagerContext::kRenderSettings));
}

RenderSettings& GetRenderSettings()
{
    // Dereferences without a check, so callers must know that the settings exist; others use
    // GetRenderSettingsPtr.
    return *GetRenderSettingsPtr();
}

// Registration ----------------------------------------------------------------------

static Object* ProduceRenderSettings(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<RenderSettings>(label, mode, __FILE__, __LINE__);
}

void RenderSettings::RegisterClass()
{
    RegisterDerivedClass<RenderSettings>(&ProduceRenderSettings);
    // Data stored under the field name m_Ambient is thereby read into m_AmbientLight.
    RegisterFieldRename("RenderSettings", "m_Ambient", "m_AmbientLight");
    Camera::s_GetRenderSettingsSkybox = &GetRenderSettingsSkybox;
    Glimmer::GetGlimmerSeams().getGlobalFogMode = &RenderSettings::GetCurrentFogMode;
}

void RenderSettings::InitializeClass()
{
    // Registration runs before any device exists (and in the data builder,
    // which has none); the class initialisation runs in the graphics
    // start-up, after the shell made the device. Without a device (a run
    // that never draws) there is nothing to upload them to.
    if (GetGfxDevicePtr() != nullptr)
        InitializeBuiltinTextures();
}

IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)
