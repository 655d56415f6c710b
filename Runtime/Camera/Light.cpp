/*
 * Turns a light's settings and Transform into the cached values that rendering reads, and keeps
 * its registry, halo and flare entries in step. UpdateTransformCache has to run first, because the
 * halo and flare updates send the cached position. UpdateLightTexture then derives texture, kind,
 * keyword and final colour, which the matrix, keyword and colour methods read as they stand, so a
 * new type, cookie or colour reaches them only after it has run. The vertex record is separate: it
 * is built on the first request after being invalidated.
 */
#include "Runtime/Camera/Light.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/StoredEnumRepair.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/LayerMask.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Utilities/LogAssert.h"
#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/ShaderKeywords.h"

#include <algorithm>
#include <cmath>

namespace
{
// A light's flare is never drawn over the layers of this mask.
constexpr UInt32 kFlareIgnoredLayers = 6;

// The light-kind keywords are the first five built-in keywords.
constexpr int kLightKeywordSpot = 0;
constexpr int kLightKeywordDirectional = 1;
constexpr int kLightKeywordDirectionalCookie = 2;
constexpr int kLightKeywordPoint = 3;
constexpr int kLightKeywordPointCookie = 4;

// These values matter beyond the first build: BuildVertexLightParams leaves position, direction,
// attenuation and angle alone for a baked-only light, so a light that has had no other type keeps
// the ones set here.
VertexLightParams InitialVertexLightParams()
{
    VertexLightParams params;
    params.position[3] = 1.0F;
    params.spotDirection[2] = 1.0F;
    params.spotDirection[3] = 1.0F;
    params.color[3] = 1.0F;
    params.unusedRange = 0.0F;
    params.quadAtten = 0.0F;
    params.spotAngle = 0.0F;
    params.type = kLightDirectional;
    return params;
}

int BuiltinVectorIndex(const char* name)
{
    // Starting at -1 gives the caller a value to test if the lookup writes no index.
    int index = -1;
    IsBuiltinVectorParamName(name, &index);
    return index;
}
} // namespace

LightEffectSeams& GetLightEffectSeams()
{
    static LightEffectSeams seams;
    return seams;
}

// A range of 10 gives 25 / 100 = 0.25. The result multiplies a squared distance, so no square root
// is needed.
float AttenuationFactorFromRange(float range)
{
    return 25.0F / (range * range);
}

Light::Light(MemLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_ListNode(this), m_VertexLight(InitialVertexLightParams())
{
    m_WorldToLightMatrix.SetIdentity();
    // The field defaults of 1 do not match the default angle of 30 degrees, so the cotangent and
    // secant are derived before anything can read them.
    RecomputeSpotCache();
}

Light::~Light()
{
    // A listed light leaves through its registry, so that the main light
    // never points at a destroyed light.
    if (m_Registry != nullptr && m_ListNode.IsInList())
        m_Registry->RemoveLight(*this);
    // Covers a node that is linked while m_Registry is null, which the branch above skips.
    m_ListNode.RemoveFromList();
}

void Light::Reset()
{
    Super::Reset();
    m_Shadows = ShadowSettings();
    m_Color = ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F);
    m_Intensity = 1.0F;
    m_Range = 10.0F;
    m_CookieSize = 10.0F;
    m_SpotAngle = 30.0F;
    m_Lightmapping = kLightmappingAuto;
    // Must follow the angle assignment, since the cache is derived from it. The final colour and
    // light texture are not touched here and follow at the next UpdateLightTexture.
    RecomputeSpotCache();
    m_RenderMode = kLightRenderModeAuto;
    m_DrawHalo = false;
    m_Type = kLightPoint;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    // The type is repaired before the cookie check below, which decides by type which cookies are
    // acceptable.
    RepairStoredEnum(m_Type, kLightSpot, kLightBakedOnly, kLightPoint, "m_Type", *this);
    RepairStoredEnum(m_RenderMode, kLightRenderModeAuto, kLightRenderModeAlwaysVertex, kLightRenderModeAuto,
                     "m_RenderMode", *this);
    RepairStoredEnum(m_Lightmapping, kLightmappingRealtimeOnly, kLightmappingBakedOnly, kLightmappingAuto,
                     "m_Lightmapping", *this);
    RepairStoredEnum(m_Shadows.m_Type, kShadowsNone, kShadowsSoft, kShadowsNone, "m_Shadows.m_Type", *this);
    RepairStoredEnum(m_Shadows.m_Resolution, kShadowResolutionFromQualitySettings, kShadowResolutionVeryHigh,
                     kShadowResolutionFromQualitySettings, "m_Shadows.m_Resolution", *this);
    if (Texture* cookie = m_Cookie)
    {
        const bool cube = IsDerivedFrom(cookie, kClassIDCubemap);
        // Picks the mismatch test by type: a point light drops a cookie that is not a cubemap, the
        // other types drop one that is. This drop is silent, while a spot cookie of, say, 256 by
        // 128 is dropped with an error.
        if (m_Type == kLightPoint ? !cube : cube)
        {
            m_Cookie = nullptr;
        }
        else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", GetInstanceID());
            m_Cookie = nullptr;
        }
    }
    m_Range = std::max(m_Range, 0.0F);
    // Keeps the half angle between 0.5 and 89.5 degrees, where sine and cosine are both above
    // zero, so the divisions in RecomputeSpotCache stay finite.
    m_SpotAngle = std::clamp(m_SpotAngle, 1.0F, 179.0F);
    m_CookieSize = std::max(m_CookieSize, 0.0F);
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0F, 10.0F);
    m_Shadows.m_Softness = std::clamp(m_Shadows.m_Softness, 1.0F, 8.0F);
    m_Shadows.m_SoftnessFade = std::clamp(m_Shadows.m_SoftnessFade, 0.1F, 5.0F);
}

bool Light::IsEnabledAndActive() const
{
    return GetEnabled() && GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
}

void Light::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // A light read from a file skips this step; AddToManager refreshes the Transform cache when
    // the light is added.
    if ((mode & kAfterLoadFromDisk) == 0 && IsEnabledAndActive())
    {
        UpdateTransformCache();
        if (m_Registry != nullptr)
            m_Registry->UpdateMainLight(*this);
    }
    m_VertexLightValid = false;
    UpdateLightTexture();
}

void Light::AddToManager()
{
    UpdateTransformCache();
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->GetLightRegistry().AddLight(*this);
    UpdateHalo();
    UpdateFlare();
}

void Light::RemoveFromManager()
{
    // Uses the registry that holds the light instead of asking the render settings again, so
    // removal does not depend on them still being there.
    if (m_Registry != nullptr && m_ListNode.IsInList())
        m_Registry->RemoveLight(*this);
    const LightEffectSeams& seams = GetLightEffectSeams();
    // No halo is handle 0 but no flare is -1, so the two tests differ. Each handle is forgotten
    // even when its delete slot is empty, and the next update then asks for a new one.
    if (m_HaloHandle != 0)
    {
        if (seams.deleteHalo != nullptr)
            seams.deleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        if (seams.deleteFlare != nullptr)
            seams.deleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

void Light::OnTransformChanged()
{
    // A light that is not added may keep a stale cache, because AddToManager refreshes it. Adding
    // does not invalidate the vertex record, so that happens outside the condition.
    if (IsAddedToManager())
    {
        UpdateTransformCache();
        UpdateLightTexture();
    }
    m_VertexLightValid = false;
}

void Light::UpdateTransformCache()
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    // With the scale left out, light-space distances stay in world units, which
    // CalculateLightMatrix relies on when it divides by the range. Without a Transform both old
    // values stay.
    m_WorldToLightMatrix = transform->GetWorldToLocalMatrixNoScale();
    m_WorldPosition = transform->GetPosition();
}

void Light::RecomputeSpotCache()
{
    // The half angle in radians, in this order of operations.
    const float halfAngle = m_SpotAngle * 0.5F / 360.0F * 2.0F * 3.1415927F;
    // For 30 degrees the half angle is 0.2618 radians, which gives a cotangent of about 3.732 and
    // a secant of about 1.035.
    m_SpotCotangent = std::cos(halfAngle) / std::sin(halfAngle);
    m_SpotSecant = 1.0F / std::cos(halfAngle);
}

void Light::UpdateLightTexture()
{
    Texture* cookie = m_Cookie;
    switch (m_Type)
    {
    case kLightSpot:
    {
        Texture* texture = cookie;
        // Without a cookie the scene's default spot cookie is used. Without render settings the
        // texture is null, yet kind and keyword remain those of a spot.
        if (texture == nullptr)
        {
            const RenderSettings* settings = GetRenderSettingsPtr();
            texture = settings != nullptr ? settings->GetDefaultSpotCookie() : nullptr;
        }
        m_LightTexture = texture;
        m_LightTextureKind = kLightTextureSpot;
        m_LightKeyword = kLightKeywordSpot;
        break;
    }
    case kLightDirectional:
        m_LightTexture = cookie;
        // A plain directional light has no texture to map into, and kind none makes
        // CalculateLightMatrix leave its output alone.
        m_LightTextureKind = cookie != nullptr ? kLightTextureDirectionalCookie : kLightTextureNone;
        m_LightKeyword = cookie != nullptr ? kLightKeywordDirectionalCookie : kLightKeywordDirectional;
        break;
    case kLightPoint:
        // The cookie takes the place of the attenuation texture. Both share one kind and so one
        // matrix; only the keyword tells the two cases apart.
        m_LightTexture = cookie != nullptr ? cookie : static_cast<Texture*>(GetAttenuationTexture());
        m_LightTextureKind = kLightTexturePoint;
        m_LightKeyword = cookie != nullptr ? kLightKeywordPointCookie : kLightKeywordPoint;
        break;
    default:
        // A baked-only light keeps its texture, kind and keyword.
        break;
    }

    // The colour is converted before the intensity is applied, because a colour space conversion
    // need not be linear and the other order could give another result. Nothing clamps the
    // product: an active red of 0.8 at intensity 2 becomes 1.6.
    const ColorRGBAf active = ConvertColorToActiveSpace(m_Color);
    m_FinalColor =
        ColorRGBAf(active.r * m_Intensity, active.g * m_Intensity, active.b * m_Intensity, active.a * m_Intensity);
    RecomputeSpotCache();
    UpdateHalo();
    // Runs after the final colour is set, because the flare is sent that colour.
    UpdateFlare();
}

void Light::CalculateLightMatrix(Matrix4x4f& out) const
{
    const float inverseRange = 1.0F / m_Range;
    Matrix4x4f scale;
    switch (m_LightTextureKind)
    {
    case kLightTexturePoint:
        // A point at the full range lands at length 1: with range 10, light-space (0, 0, 5)
        // becomes (0, 0, 0.5).
        scale.SetScale(Vector3f(inverseRange, inverseRange, inverseRange));
        out = scale * m_WorldToLightMatrix;
        break;
    case kLightTextureDirectionalCookie:
    {
        const float inverseSize = 1.0F / m_CookieSize;
        Matrix4x4f translate;
        translate.SetTranslate(Vector3f(0.5F, 0.5F, 0.0F));
        scale.SetScale(Vector3f(inverseSize, inverseSize, 0.0F));
        // Applied from right to left: into light space, divided by the cookie size, then shifted
        // by a half. With size 10, x from -5 to 5 maps to 0 to 1, so one cookie is centred on the
        // light's axis. Depth is flattened to 0.
        out = translate * scale * m_WorldToLightMatrix;
        break;
    }
    case kLightTextureSpot:
    {
        // w becomes the depth times twice the tangent of the half angle.
        Matrix4x4f projection;
        projection.SetIdentity();
        // At 30 degrees this entry is 2 / 3.732, about 0.536. The cone's edge at depth z lies at x
        // = 0.268 z, so dividing by w gives 0.5 at any depth. The identity's 1 in the last entry
        // must go, or w would not be proportional to depth.
        projection.Get(3, 2) = 2.0F / m_SpotCotangent;
        projection.Get(3, 3) = 0.0F;
        scale.SetScale(Vector3f(inverseRange, inverseRange, inverseRange));
        out = projection * scale * m_WorldToLightMatrix;
        break;
    }
    default:
        break;
    }
}

void Light::SetLightKeyword() const
{
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    // All five are cleared first, otherwise the keyword of the light set up before would stay on
    // beside this one. The loop needs the five constants to be consecutive.
    for (int keyword = kLightKeywordSpot; keyword <= kLightKeywordPointCookie; ++keyword)
        keywords.Disable(keyword);
    keywords.Enable(m_LightKeyword);
}

void Light::ApplyColorAndTexture(float scale) const
{
    // Looked up once, on the first call, and reused by all lights. A negative index skips the
    // colour write.
    static const int lightColorIndex = BuiltinVectorIndex("_LightColor0");
    if (GfxDevice* device = GetGfxDevicePtr(); device != nullptr && lightColorIndex >= 0)
        device->GetBuiltinParamValues().vectors[lightColorIndex] =
            Vector4f(m_FinalColor.r * scale, m_FinalColor.g * scale, m_FinalColor.b * scale, m_FinalColor.a * scale);
    Texture* texture = m_LightTexture;
    Glimmer::PropertySheet* sheet = Glimmer::GetGlobalProperties();
    // Without a texture nothing is bound and the sheet keeps its earlier entry; a directional
    // light without a cookie is such a case.
    if (texture != nullptr && sheet != nullptr)
    {
        static const FastPropertyName lightTextureName("_LightTexture0");
        sheet->SetTexture(lightTextureName, texture);
    }
}

void Light::BuildVertexLightParams()
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    // The direction is read from the Transform at build time, while the position below comes from
    // the cache. Without a Transform the light points along world +z.
    const Vector3f forward =
        transform != nullptr ? transform->TransformDirection(Vector3f(0.0F, 0.0F, 1.0F)) : Vector3f(0.0F, 0.0F, 1.0F);
    VertexLightParams& params = m_VertexLight;
    auto set4 = [](float* out, float x, float y, float z, float w)
    {
        out[0] = x;
        out[1] = y;
        out[2] = z;
        out[3] = w;
    };
    switch (m_Type)
    {
    case kLightSpot:
        // The fourth component separates the kinds: 1 marks a point in the world, 0 in the
        // directional case marks a direction.
        set4(params.position, m_WorldPosition.x, m_WorldPosition.y, m_WorldPosition.z, 1.0F);
        set4(params.spotDirection, forward.x, forward.y, forward.z, 0.0F);
        params.quadAtten = AttenuationFactorFromRange(m_Range);
        params.spotAngle = m_SpotAngle;
        break;
    case kLightDirectional:
        set4(params.position, forward.x, forward.y, forward.z, 0.0F);
        set4(params.spotDirection, 1.0F, 0.0F, 0.0F, 0.0F);
        params.quadAtten = 0.0F;
        // Only a spot light hands over its real angle; directional and point lights both carry -1.
        params.spotAngle = -1.0F;
        break;
    case kLightPoint:
        set4(params.position, m_WorldPosition.x, m_WorldPosition.y, m_WorldPosition.z, 1.0F);
        set4(params.spotDirection, 1.0F, 0.0F, 0.0F, 0.0F);
        params.quadAtten = AttenuationFactorFromRange(m_Range);
        params.spotAngle = -1.0F;
        break;
    // Position, direction, attenuation and angle keep what an earlier build left. Colour, range
    // and type are still written below.
    case kLightBakedOnly:
        break;
    default:
        ErrorStringObject("Unsupported light type", GetInstanceID());
        break;
    }
    set4(params.color, m_FinalColor.r, m_FinalColor.g, m_FinalColor.b, m_FinalColor.a);
    params.unusedRange = m_Range;
    params.type = m_Type;
}

const VertexLightParams& Light::GetVertexLightParams()
{
    // A changed setting shows in the record only once the flag has been cleared, by AfterLoad, a
    // Transform change or InvalidateVertexLight. The returned reference is to the member itself,
    // so a later rebuild changes what its holder sees.
    if (!m_VertexLightValid)
    {
        BuildVertexLightParams();
        m_VertexLightValid = true;
    }
    return m_VertexLight;
}

void Light::SetupVertexLight(int index)
{
    const VertexLightParams& params = GetVertexLightParams();
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetLight(index, params);
}

float Light::GetHaloStrength()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetHaloStrength() : 0.5F;
}

float Light::GetFlareStrength()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetFlareStrength() : 1.0F;
}

void Light::UpdateHalo()
{
    const LightEffectSeams& seams = GetLightEffectSeams();
    if (m_DrawHalo && IsEnabledAndActive())
    {
        // The handle is requested on the first update that needs it. If the add answers 0, the
        // next update tries again.
        if (m_HaloHandle == 0 && seams.addHalo != nullptr)
            m_HaloHandle = seams.addHalo();
        if (m_HaloHandle == 0 || seams.updateHalo == nullptr)
            return;
        const float strength = GetHaloStrength();
        // The halo starts from the stored colour, not the final one, so it skips the colour space
        // conversion. Alpha enters twice: with strength 0.5, intensity 1 and alpha 0.5 the factor
        // is 0.25 and the halo's alpha 0.125. Strength also scales the size, so range 10 gives 5.
        const float factor = strength * m_Intensity * m_Color.a;
        const ColorRGBA32 color = ColorRGBA32::FromColorRGBAf(
            ColorRGBAf(m_Color.r * factor, m_Color.g * factor, m_Color.b * factor, m_Color.a * factor));
        seams.updateHalo(m_HaloHandle, m_WorldPosition, color, strength * m_Range,
                         LayerMaskOf(GetGameObject().GetLayer()));
        return;
    }
    // Reached when the halo is switched off or the light is no longer enabled and active.
    if (m_HaloHandle != 0)
    {
        if (seams.deleteHalo != nullptr)
            seams.deleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

void Light::UpdateFlare()
{
    const LightEffectSeams& seams = GetLightEffectSeams();
    Object* flare = nullptr;
    // The reference is resolved again on each update, so an asset that no longer resolves leads to
    // the deletion below.
    if (m_Flare.GetInstanceID() != 0 && seams.resolveFlare != nullptr)
    {
        flare = seams.resolveFlare(m_Flare.GetInstanceID());
    }
    if (flare != nullptr && IsEnabledAndActive())
    {
        const bool directional = m_Type == kLightDirectional;
        // A directional light has no meaningful place, so it sends its direction in the position
        // argument, with the flag telling them apart.
        Vector3f position = m_WorldPosition;
        if (directional)
        {
            Transform* transform = GetGameObject().QueryTransform();
            position = transform != nullptr ? transform->TransformDirection(Vector3f(0.0F, 0.0F, 1.0F))
                                            : Vector3f(0.0F, 0.0F, 1.0F);
        }
        if (m_FlareHandle == -1 && seams.addFlare != nullptr)
            m_FlareHandle = seams.addFlare();
        // The final colour already contains the intensity, so the brightness argument carries the
        // flare strength alone.
        if (m_FlareHandle != -1 && seams.updateFlare != nullptr)
            seams.updateFlare(m_FlareHandle, *flare, position, directional, GetFlareStrength(), m_FinalColor,
                              LayerMaskOf(GetGameObject().GetLayer()), kFlareIgnoredLayers);
        return;
    }
    if (m_FlareHandle != -1)
    {
        if (seams.deleteFlare != nullptr)
            seams.deleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

int Light::GetEffectiveLightmapping() const
{
    // The type outranks the stored mode. For the other types the mode counts only after a bake has
    // used the light, so one set to baked-only still reports real-time until then.
    if (m_Type == kLightBakedOnly)
        return kLightmappingBakedOnly;
    return m_ActuallyLightmapped ? m_Lightmapping : kLightmappingRealtimeOnly;
}

bool Light::HasEffect() const
{
    // CheckConsistency lets a range of 0 through, so it is here that such a spot or point light is
    // ruled out.
    if (m_Type == kLightSpot)
        return m_Range >= 0.001F && m_SpotAngle >= 0.001F;
    if (m_Type == kLightPoint)
        return m_Range >= 0.00000001F;
    return true;
}

float Light::AttenuateSquaredDistance(float squaredDistance) const
{
    // The value is 1 at the light and falls without reaching zero at the range. With range 10, a
    // distance of 5 gives 1 / (1 + 25 × 0.25), about 0.138, and a distance of 10 still gives 1 /
    // 26.
    return 1.0F / (1.0F + squaredDistance * AttenuationFactorFromRange(m_Range));
}

// Registration ----------------------------------------------------------------------

static Object* ProduceLight(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<Light>(label, mode, __FILE__, __LINE__);
}

void Light::RegisterClass()
{
    RegisterDerivedClass<Light>(&ProduceLight);
}

void Light::InitializeClass()
{
    // The cast relies on the callback being registered under the light's own class ID.
    RegisterMessageCallback(
        kClassIDLight, kOnTransformChanged,
        [](Object* receiver, int, MessageData&) { static_cast<Light*>(receiver)->OnTransformChanged(); },
        kOnTransformChanged.parameterType);
}

IMPLEMENT_OBJECT_SERIALIZE(Light)
