#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/ForeignPPtr.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Utilities/LinkedList.h"

class LightRegistry;
class Texture;

enum LightType
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    // Only ever baked into lightmaps, never lit in real time.
    kLightBakedOnly = 3,
};

// What the light texture is: how "_LightMatrix0" maps world space into it.
enum LightTextureKind
{
    kLightTextureSpot = 0,
    kLightTexturePoint = 1,
    kLightTextureDirectionalCookie = 2,
    kLightTextureNone = 3,
};

enum LightRenderMode
{
    kLightRenderModeAuto = 0,
    kLightRenderModeAlwaysPixel = 1,
    kLightRenderModeAlwaysVertex = 2,
};

enum LightmappingMode
{
    kLightmappingRealtimeOnly = 0,
    kLightmappingAuto = 1,
    kLightmappingBakedOnly = 2,
};

// A light's shadow type: none, hard or soft.
enum LightShadows
{
    kShadowsNone = 0,
    kShadowsHard = 1,
    kShadowsSoft = 2,
};

// A light's shadow map resolution: the quality level's, then low to very
// high.
enum LightShadowResolution
{
    kShadowResolutionFromQualitySettings = -1,
    kShadowResolutionLow = 0,
    kShadowResolutionVeryHigh = 3,
};

// A light's shadow settings (type 0: no shadows).
struct ShadowSettings
{
    static const char* GetTypeString() { return "ShadowSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    int m_Type = kShadowsNone;
    int m_Resolution = kShadowResolutionFromQualitySettings;
    float m_Strength = 1.0F;
    float m_Bias = 0.05F;
    float m_Softness = 4.0F;
    float m_SoftnessFade = 1.0F;
};

template <class TransferFunction> void ShadowSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Type, "m_Type", kDebugPropertyMask);
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_Strength, "m_Strength");
    transfer.Transfer(m_Bias, "m_Bias");
    transfer.Transfer(m_Softness, "m_Softness");
    transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
}

inline constexpr char kFlarePPtrName[] = "PPtr<Flare>";
// The lens flare asset: its class has no code in this engine, so the
// reference is kept by instance ID only.
typedef Orvex::ForeignPPtr<kFlarePPtrName> FlarePPtr;

// Where a light reaches the halo and flare managers. The managers fill the
// slots when they register; while a slot is empty the light keeps no halo or
// flare (an add answers "none"). Main thread only.
struct LightEffectSeams
{
    // A new halo handle; 0 means none.
    int (*addHalo)() = nullptr;
    void (*updateHalo)(int handle, const Vector3f& position, const ColorRGBA32& color, float size,
                       UInt32 layerMask) = nullptr;
    void (*deleteHalo)(int handle) = nullptr;
    // The flare asset the reference names, or null (also for an object of
    // another class).
    Object* (*resolveFlare)(InstanceID flare) = nullptr;
    // A new flare handle; -1 means none.
    int (*addFlare)() = nullptr;
    void (*updateFlare)(int handle, Object& flare, const Vector3f& position, bool directional, float brightness,
                        const ColorRGBAf& color, UInt32 layerMask, UInt32 ignoredLayers) = nullptr;
    void (*deleteFlare)(int handle) = nullptr;
};
LightEffectSeams& GetLightEffectSeams();

// The quadratic attenuation of a light of this range: 25 / range².
float AttenuationFactorFromRange(float range);

// A real-time light. While it is enabled on an active game object it sits in
// the active-light list of the level's light registry (inside the render
// settings). It caches its Transform (world-to-light matrix without scale and
// world position: refreshed when it is added and when the Transform
// changes, never per frame), the light texture and shader keyword its kind
// needs, the record the fixed-function path hands to the device, and its
// handles in the halo and flare managers.
class Light : public Behaviour
{
    DECLARE_OBJECT_CLASS(Light, Behaviour, kClassIDLight, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    Light(MemLabel label, ObjectCreationMode mode);
    // Leaves the active-light list first.
    ~Light() override;

    // Object
    // Re-ranks, halo and flare only when not read from a file and the light
    // is enabled and active; the vertex record and light texture always.
    void AfterLoad(AfterLoadMode mode) override;
    // Drops cookies of the wrong kind, clamps the numbers and gives a stored
    // type, render mode, lightmapping mode, shadow type or shadow resolution
    // out of its range the default (with an error).
    void CheckConsistency() override;
    // A white point light; the cookie, flare and baked flag stay.
    void Reset() override;

    // The Transform-change message: caches and texture only while added; the
    // vertex record is invalidated in every case.
    void OnTransformChanged();

    // Light texture, kind and keyword by type and cookie (a baked-only light
    // keeps its own), final colour, spot cache, then halo and flare.
    void UpdateLightTexture();
    // The light's matrix bound as "_LightMatrix0" by light texture kind;
    // kind 3 writes nothing.
    void CalculateLightMatrix(Matrix4x4f& out) const;
    // Clears keywords 0 to 4 of the global set and sets this light's.
    void SetLightKeyword() const;
    // "_LightColor0" = final colour × scale; "_LightTexture0" = the light
    // texture when it resolves.
    void ApplyColorAndTexture(float scale) const;
    // Builds the vertex record when it is not valid.
    const VertexLightParams& GetVertexLightParams();
    // Hands the vertex record to the device's fixed-function light index.
    void SetupVertexLight(int index);
    void UpdateHalo();
    void UpdateFlare();

    // 2 for a baked-only light; m_Lightmapping when the bake used the light,
    // else 0.
    int GetEffectiveLightmapping() const;
    // A spot needs range and angle of at least 0.001, a point light a range
    // of at least 1e-8; other types always have an effect.
    bool HasEffect() const;
    // 1 / (1 + d × 25 / range²) for a squared distance d.
    float AttenuateSquaredDistance(float squaredDistance) const;

    // Settings.
    int GetType() const { return m_Type; }
    void SetType(int type) { m_Type = type; }
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    float GetIntensity() const { return m_Intensity; }
    void SetIntensity(float intensity) { m_Intensity = intensity; }
    float GetRange() const { return m_Range; }
    void SetRange(float range) { m_Range = range; }
    float GetSpotAngle() const { return m_SpotAngle; }
    void SetSpotAngle(float degrees) { m_SpotAngle = degrees; }
    float GetCookieSize() const { return m_CookieSize; }
    void SetCookieSize(float size) { m_CookieSize = size; }
    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    int GetLightmapping() const { return m_Lightmapping; }
    void SetLightmapping(int mode) { m_Lightmapping = mode; }
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    void SetActuallyLightmapped(bool baked) { m_ActuallyLightmapped = baked; }
    UInt32 GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(UInt32 mask) { m_CullingMask.m_Bits = mask; }
    const ShadowSettings& GetShadows() const { return m_Shadows; }
    ShadowSettings& GetShadows() { return m_Shadows; }
    bool GetDrawHalo() const { return m_DrawHalo; }
    void SetDrawHalo(bool draw) { m_DrawHalo = draw; }
    PPtr<Texture> GetCookie() const { return m_Cookie; }
    void SetCookie(PPtr<Texture> cookie) { m_Cookie = cookie; }
    InstanceID GetFlare() const { return m_Flare.GetInstanceID(); }
    void SetFlare(InstanceID flare) { m_Flare.SetInstanceID(flare); }

    // Derived state.
    const ColorRGBAf& GetFinalColor() const { return m_FinalColor; }
    const Matrix4x4f& GetWorldToLightMatrix() const { return m_WorldToLightMatrix; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    float GetSpotCotangent() const { return m_SpotCotangent; }
    float GetSpotSecant() const { return m_SpotSecant; }
    PPtr<Texture> GetLightTexture() const { return m_LightTexture; }
    int GetLightTextureKind() const { return m_LightTextureKind; }
    int GetLightKeyword() const { return m_LightKeyword; }
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }
    bool IsVertexLightValid() const { return m_VertexLightValid; }
    void InvalidateVertexLight() { m_VertexLightValid = false; }

    // The element that links the light into its registry's list.
    ListNode<Light>& GetListNode() { return m_ListNode; }
    // The registry whose list holds the light; null while unlinked.
    LightRegistry* GetRegistry() const { return m_Registry; }
    void SetRegistry(LightRegistry* registry) { m_Registry = registry; }

    // Refreshes the world-to-light matrix and world position from the
    // Transform.
    void UpdateTransformCache();

    static void RegisterClass();
    // The Transform-change handler.
    static void InitializeClass();

protected:
    // Behaviour: caches, registry, halo and flare / unlink and release.
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void RecomputeSpotCache();
    void BuildVertexLightParams();
    bool IsEnabledAndActive() const;
    // The render settings' halo and flare strengths (0.5 and 1 without them).
    static float GetHaloStrength();
    static float GetFlareStrength();

    ListNode<Light> m_ListNode;
    LightRegistry* m_Registry = nullptr;
    Matrix4x4f m_WorldToLightMatrix;
    Vector3f m_WorldPosition;
    ShadowSettings m_Shadows;
    ColorRGBAf m_Color{1.0F, 1.0F, 1.0F, 1.0F};
    ColorRGBAf m_FinalColor{1.0F, 1.0F, 1.0F, 1.0F};
    FlarePPtr m_Flare;
    PPtr<Texture> m_Cookie;
    BitField m_CullingMask;
    float m_Intensity = 1.0F;
    float m_Range = 10.0F;
    float m_SpotAngle = 30.0F;
    float m_CookieSize = 10.0F;
    float m_SpotCotangent = 1.0F;
    float m_SpotSecant = 1.0F;
    int m_RenderMode = kLightRenderModeAuto;
    int m_Lightmapping = kLightmappingAuto;
    int m_Type = kLightPoint;
    bool m_DrawHalo = false;
    bool m_ActuallyLightmapped = false;
    PPtr<Texture> m_LightTexture;
    int m_LightTextureKind = kLightTexturePoint;
    int m_LightKeyword = 1;
    int m_HaloHandle = 0;
    int m_FlareHandle = -1;
    VertexLightParams m_VertexLight;
    bool m_VertexLightValid = false;
};

template <class TransferFunction> void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Cookie, "m_Cookie");
        transfer.Transfer(m_Flare, "m_Flare");
        return;
    }
    transfer.Transfer(m_Type, "m_Type", kDebugPropertyMask);
    transfer.Transfer(m_Color, "m_Color", kDebugPropertyMask);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", kDebugPropertyMask);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", kDebugPropertyMask);
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", kDebugPropertyMask);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped");
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
}
