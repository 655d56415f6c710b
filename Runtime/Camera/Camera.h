#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/ImageFilter.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <memory>
#include <string>
#include <vector>

class RenderLoop;
class RenderTexture;
class Shader;
namespace Orvex
{
class Component;
class Material;
} // namespace Orvex

// A 32-bit layer mask stored as a record of its own.
struct BitField
{
    DECLARE_SERIALIZE(BitField)

    BitField() = default;
    explicit BitField(UInt32 bits) : m_Bits(bits) {}
    operator UInt32() const { return m_Bits; }

    UInt32 m_Bits = 0xFFFFFFFFu;
};

template <class TransferFunction> void BitField::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // Hidden in the inspector; differences are kept bit by bit.
    transfer.Transfer(m_Bits, "m_Bits", kHideInEditorMask | 0x400000);
}

// The component through which the scene is seen: its projection settings,
// the matrices derived from them and from the Transform, its normalized and
// pixel viewport, and its membership in the render manager's lists.
//
// Matrices are cached behind dirty flags; an explicitly set projection or
// world-to-camera matrix stays until it is reset. Camera space looks down -z
// and projections map depth to -1..1.
class Camera : public Behaviour
{
    DECLARE_OBJECT_CLASS(Camera, Behaviour, kClassIDCamera, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    enum ClearFlags
    {
        kSkybox = 1,
        kSolidColor = 2,
        kDepthOnly = 3,
        kDontClear = 4,
    };
    enum RenderingPath
    {
        kRenderingPathUsePlayerSettings = -1,
        kRenderingPathVertexLit = 0,
        kRenderingPathForward = 1,
        kRenderingPathDeferred = 2,
    };
    enum
    {
        kLayerCount = 32
    };
    // Bits of the render flags.
    enum
    {
        // Activate the render target and set the viewport.
        kRenderFlagSetRenderTarget = 2,
        // Prepare the image effects' intermediate textures.
        kRenderFlagPrepareImageFilters = 4,
    };
    // Bits of the depth-texture mode.
    enum
    {
        kDepthTexture = 1,
        kDepthNormalsTexture = 2,
    };

    Camera(MemLabel label, ObjectCreationMode mode);
    // Leaves the render manager.
    ~Camera() override;

    // Object
    void AfterLoad(AfterLoadMode mode) override;
    // Rendering path into -1..2; a perspective near of at least 0.01; far at
    // least near + 0.01.
    void CheckConsistency() override;
    void Reset() override;

    // Projection settings.
    void SetAspect(float aspect);
    // Back to the pixel rect's width / height.
    void ResetAspect();
    float GetAspect() const { return m_Aspect; }
    bool GetImplicitAspect() const { return m_ImplicitAspect; }
    // ResetAspect when the aspect follows the pixel rect.
    void UpdateImplicitAspect();
    void SetOrthographic(bool orthographic);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographicSize(float size);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetFov(float degrees);
    float GetFov() const { return m_FieldOfView; }
    void SetNear(float nearClip);
    float GetNear() const { return m_NearClip; }
    void SetFar(float farClip);
    float GetFar() const { return m_FarClip; }
    void SetDepth(float depth) { m_Depth = depth; }
    float GetDepth() const { return m_Depth; }
    void SetCullingMask(UInt32 mask) { m_CullingMask.m_Bits = mask; }
    UInt32 GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetClearFlags(UInt32 flags) { m_ClearFlags = flags; }
    UInt32 GetClearFlags() const { return m_ClearFlags; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetRenderingPathSetting(int path) { m_RenderingPath = path; }
    int GetRenderingPathSetting() const { return m_RenderingPath; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetHDR() const { return m_HDR; }
    void SetSortMode(int mode) { m_SortMode = mode; }
    int GetSortMode() const { return m_SortMode; }
    void SetOcclusionCulling(bool use) { m_OcclusionCulling = use; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistance(int layer, float distance) { m_LayerCullDistances[layer] = distance; }
    void SetTargetTexture(PPtr<RenderTexture> texture) { m_TargetTexture = texture; }
    PPtr<RenderTexture> GetTargetTexture() const { return m_TargetTexture; }
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }

    // Viewport: fractions of the target, and pixels of it.
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    // (0, 0, 0, 0) as the normalized rect when the target has no size.
    void SetScreenViewportRect(const Rectf& pixels);
    // The normalized rect over the target texture's size, or the render
    // manager's window rect without a texture; origin (0, 0), clipped to it.
    Rectf GetScreenViewportRect() const;
    // The size of the texture being rendered into when it is not the target
    // texture, else the pixel rect.
    Rectf GetCameraTargetRect() const;

    // Matrices.
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f GetClipToWorldMatrix() const;
    // Copied; the projection stops following the settings until reset.
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    bool IsImplicitProjectionMatrix() const { return m_ImplicitProjectionMatrix; }
    bool IsImplicitWorldToCameraMatrix() const { return m_ImplicitWorldToCameraMatrix; }
    // The projection the settings give for these planes; the cache is left
    // alone.
    Matrix4x4f GetImplicitProjectionMatrix(float nearClip, float farClip) const;
    Matrix4x4f GetImplicitProjectionMatrix(float nearClip) const
    {
        return GetImplicitProjectionMatrix(nearClip, m_FarClip);
    }
    // The stored planes for an implicit or skewed projection; else read back
    // from the projection's third and fourth rows.
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    // World to camera and world to clip change with the Transform.
    void TransformChanged();
    // All three matrices recompute on their next read.
    void MarkAllMatricesDirty();

    // False for a degenerate viewport, clip planes or projection.
    bool IsValidToRender() const;
    // The path actually used: the player's when -1; forward (1) and deferred
    // (2) resolve to forward only on a programmable device with the forward
    // path, else vertex lit.
    int GetRenderingPath() const;
    // The material of the game object's skybox component, else the render
    // settings' skybox material through the engine seam; null without one.
    Orvex::Material* GetSkyboxMaterial() const;
    // Culling. Cull: this camera culls itself, not forced, with its own
    // occlusion flag.
    void Cull();
    // Empties the visible list; an invalid camera stops there. Then
    // OnPreCull, the culling camera's parameters, the terrains' hook, and the
    // cull itself when this camera is active and enabled or force is set.
    void CustomCull(Camera& cullingCamera, bool force, bool useOcclusion);
    void CalculateCullingParameters(CullingParameters& out, bool useOcclusion) const;
    // The six planes of worldToClip; with an implicit view or force, near and
    // far come from the camera's position and forward direction instead.
    // Returns the base distance the layer distances add to.
    float CalculateFrustumPlanes(Plane* planes, const Matrix4x4f& worldToClip, float farDistance, bool force) const;
    // Planar: base + (the layer's distance, or far when it is 0).
    void CalculateFarCullDistances(float* distances, float base) const;
    Culler& GetCuller();
    VisibleNodes& GetVisibleNodes() { return m_VisibleNodes; }
    IntermediateRendererList& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    // Deletes the entries from firstIndex on and shrinks the list.
    void ClearIntermediateRenderers(size_t firstIndex = 0);
    // World position of the Transform; the origin without one.
    Vector3f GetPosition() const;

    // Point conversions through the pixel rect (screen: pixels from the
    // bottom-left; viewport: 0..1; z the distance in front of the camera).
    // The world forms report failure and give the zero vector.
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* ok = nullptr) const;
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToScreenPoint(const Vector3f& point) const;
    Vector3f ScreenToWorldPoint(const Vector3f& point, bool* ok = nullptr) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point) const;
    // From the near plane through the pixel; when a point cannot be
    // unprojected, from the camera's position along +z.
    void ScreenPointToRay(float x, float y, Vector3f& origin, Vector3f& direction) const;
    // The world width of the far plane across the pixel rect.
    float CalculateFarPlaneWorldSpaceLength() const;

    // Rendering. Render: velocity, current camera, depth textures, set-up,
    // the draw between OnPreRender and OnPostRender, then (while still
    // enabled) flares, OnRenderObject, image effects and the GUI layer, and
    // the clean-up. With an explicit replacement shader no message is sent
    // and none of the after-draw steps runs.
    void Render(int renderFlags, Shader* replacementShader, const std::string& replacementTag);
    // Target, viewport, matrices and built-in shader parameters.
    void SetupRender(int renderFlags);
    void DoRender(bool skipMessages, Shader* replacementShader, const std::string& replacementTag);
    void SetupBuiltinShaderParams();
    // Clears rect of the render in progress as the clear flags say;
    // skyboxFollows: a skybox will cover the colour.
    void Clear(const Rectf& rect, bool skyboxFollows);
    // The skybox material, when clearing with the skybox.
    void RenderSkybox();
    void RenderDepthTextures();
    // After-opaque image effects with no multisampling in force.
    bool NeedsOpaqueEffectTexture() const;
    // The effects work straight on the back buffer: no after-opaque texture,
    // no target texture, and multisampling in force or a clear that does not
    // fill the colour.
    bool RendersEffectsOnBackBuffer(bool opaqueEffectTexture) const;
    bool GetUsesHDR() const { return m_HDR && m_UsesHDR; }
    RenderLoop& GetRenderLoop() { return *m_RenderLoop; }
    // An image effect enters or leaves the render loop's chain.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(Orvex::Component* component, ImageFilterCallback callback);
    void SetReplacementShader(PPtr<Shader> shader, const std::string& tag)
    {
        m_ReplacementShader = shader;
        m_ReplacementTag = tag;
    }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    const Vector3f& GetVelocity() const { return m_Velocity; }

    // Legacy clear flags outside 1..4 mapped to the current values.
    static UInt32 ConvertLegacyClearFlags(UInt32 flags, bool hasSkybox);
    // Warnings when HDR cannot be granted.
    void CheckHDRSupport() const;

    static void RegisterClass();
    // The Transform-change handler.
    static void InitializeClass();

    // Seam of the render settings: their skybox material; null while there
    // are no render settings.
    static Orvex::Material* (*s_GetRenderSettingsSkybox)();
    // Seam of the scripting host: the loaded scripts' static "CullAllTerrains"
    // called with the culling mask; null while no script provides it.
    static void (*s_CullAllTerrains)(UInt32 cullingMask);
    // Seam of the GUI layer (class 92): draws the layer of this camera; null
    // while there is no GUI layer code.
    static void (*s_RenderGUILayer)(Behaviour& guiLayer, Camera& camera);

protected:
    // Behaviour
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void SetProjectionDirty();
    void RenderFlaresAndOnRenderObject();
    void RenderGUILayer();
    // Whether the texture was rendered (and made the active target).
    bool RenderDepthTexture(RenderTexture*& slot, int colorFormat, Shader* shader, const ColorRGBAf& clearColor,
                            const char* propertyName);
    // Back to the pool, and the slot emptied.
    static void ReleaseDepthTexture(RenderTexture*& slot);

    VisibleNodes m_VisibleNodes;
    ColorRGBAf m_BackGroundColor;
    UInt32 m_ClearFlags = kSkybox;
    Rectf m_NormalizedViewPortRect{0.0F, 0.0F, 1.0F, 1.0F};
    BitField m_CullingMask;
    float m_Depth = 0.0F;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_OrthographicSize = 100.0F;
    float m_FieldOfView = 60.0F;
    float m_NearClip = 0.3F;
    float m_FarClip = 1000.0F;
    int m_RenderingPath = kRenderingPathUsePlayerSettings;
    float m_LayerCullDistances[kLayerCount] = {};
    bool m_LayerCullSpherical = false;
    float m_Aspect = 1.0F;
    int m_SortMode = 0;
    std::unique_ptr<Culler> m_Culler;
    RenderLoop* m_RenderLoop = nullptr;
    IntermediateRendererList m_IntermediateRenderers;

    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable bool m_DirtyWorldToCameraMatrix = true;
    mutable bool m_DirtyProjectionMatrix = true;
    mutable bool m_DirtyWorldToClipMatrix = true;
    bool m_ImplicitWorldToCameraMatrix = true;
    bool m_ImplicitProjectionMatrix = true;
    bool m_ImplicitAspect = true;
    bool m_Orthographic = false;
    bool m_OcclusionCulling = true;
    PPtr<RenderTexture> m_TargetTexture;
    bool m_HDR = false;
    bool m_UsesHDR = false;
    RenderTexture* m_CurrentTargetTexture = nullptr;
    PPtr<Shader> m_ReplacementShader;
    std::string m_ReplacementTag;
    int m_DepthTextureMode = 0;
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
};

// The camera on the component's game object; null without either.
Camera* FindCameraOn(const Orvex::Component& component);

template <class TransferFunction> void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // Reference remapping has only the target texture to visit here.
    if (transfer.IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_TargetTexture, "m_TargetTexture");
        return;
    }
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", kDebugPropertyMask);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", kDebugPropertyMask);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", kDebugPropertyMask);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_HDR, "m_HDR");
}
