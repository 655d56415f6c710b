/*
 * Turns a camera's settings and its Transform into view, projection and clip matrices, pixel
 * viewports, culling parameters and point conversions. Setters only mark matrices dirty and the
 * getters rebuild them on demand, world-to-clip from the other two; a matrix set by hand stays in
 * force until its reset method is called. To cull, the camera sends OnPreCull, gathers its
 * parameters and lets its own Culler fill m_VisibleNodes. InitializeClass connects the class to
 * the engine: Transform messages dirty the view, and script behaviours add their image filters to
 * the camera's render loop.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderKeywords.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponentSeams.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>

// A hook that other code fills in; while it is null, GetSkyboxMaterial has no fallback and answers
// null for a camera without a skybox of its own.
Orvex::Material* (*Camera::s_GetRenderSettingsSkybox)() = nullptr;

namespace
{
const ColorRGBAf kDefaultBackgroundColor(49.0F / 255.0F, 77.0F / 255.0F, 121.0F / 255.0F, 5.0F / 255.0F);

// The size cameras measure their viewports against: the target texture's,
// else the render manager's window.
void GetTargetSize(PPtr<RenderTexture> target, float& width, float& height)
{
    if (RenderTexture* texture = target)
    {
        width = float(texture->GetDataWidth());
        height = float(texture->GetDataHeight());
        return;
    }
    const Rectf window = GetRenderManagerWindowRect();
    width = window.width;
    height = window.height;
}
} // namespace

Camera::Camera(MemLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_BackGroundColor(kDefaultBackgroundColor), m_RenderLoop(CreateRenderLoop(*this))
{
    m_VisibleNodes.reserve(200);
}

// The manager may already be gone at shutdown, hence the null check. The culler is flushed only if
// one was ever made: calling GetCuller here would create one just to flush it.
Camera::~Camera()
{
    ReleaseDepthTexture(m_DepthTexture);
    ReleaseDepthTexture(m_DepthNormalsTexture);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
    ClearIntermediateRenderers(0);
    if (m_Culler != nullptr)
        m_Culler->Flush();
    DeleteRenderLoop(m_RenderLoop);
}

void Camera::Reset()
{
    Super::Reset();
    m_NormalizedViewPortRect = Rectf(0.0F, 0.0F, 1.0F, 1.0F);
    m_BackGroundColor = kDefaultBackgroundColor;
    m_Depth = 0.0F;
    m_Aspect = 1.0F;
    m_NearClip = 0.3F;
    m_FarClip = 1000.0F;
    m_RenderingPath = kRenderingPathUsePlayerSettings;
    m_Orthographic = false;
    m_HDR = false;
    m_SortMode = 0;
    m_OrthographicSize = 100.0F;
    m_FieldOfView = 60.0F;
    m_ClearFlags = kSkybox;
    MarkAllMatricesDirty();
}

// The near clip is settled first because the far clip is bounded by it: a perspective camera
// loaded with near 0 and far 0 ends up with 0.01 and 0.02. An orthographic camera may keep a zero
// or negative near clip.
void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, int(kRenderingPathUsePlayerSettings), int(kRenderingPathDeferred));
    if (!m_Orthographic && m_NearClip < 0.01F)
        m_NearClip = 0.01F;
    if (m_FarClip < m_NearClip + 0.01F)
        m_FarClip = m_NearClip + 0.01F;
}

// Values already between kSkybox and kDontClear pass unchanged, so current data is not
// reinterpreted. For the rest hasSkybox wins over the table; in the table 0x4100, which is 0x4000
// and 256 together, counts as 0x4000, and an unknown value falls back to the skybox.
UInt32 Camera::ConvertLegacyClearFlags(UInt32 flags, bool hasSkybox)
{
    if (flags >= kSkybox && flags <= kDontClear)
        return flags;
    if (hasSkybox)
        return kSkybox;
    switch (flags)
    {
    case 256:
        return kDepthOnly;
    case 0x4000:
    case 0x4100:
        return kSolidColor;
    case 0:
        return kDontClear;
    default:
        return kSkybox;
    }
}

void Camera::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Only a camera already in the manager is taken out and added again; one being read from disk
    // is left to AddToManager.
    if ((mode & kAfterLoadFromDisk) == 0 && IsAddedToManager())
    {
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            // Re-sorts the camera by its depth and target.
            manager->RemoveCamera(this);
            manager->AddCamera(this);
        }
    }
    // Loading writes the fields directly, past the setters that would mark the matrices, so every
    // cached matrix has to be taken as stale here.
    MarkAllMatricesDirty();
    UpdateImplicitAspect();
    // No Skybox component (class 45) exists, so the skybox case never holds.
    m_ClearFlags = ConvertLegacyClearFlags(m_ClearFlags, false);
    if (m_HDR)
        CheckHDRSupport();
}

// Only warns; m_HDR keeps its value. The path tested is the resolved one, so a camera set to
// deferred also gets the antialiasing warning when GetRenderingPath turns it into forward.
void Camera::CheckHDRSupport() const
{
    const QualitySettings* quality = GetQualitySettingsIfExists();
    if (quality != nullptr && quality->GetCurrent().antiAliasing > 0 && GetRenderingPath() == kRenderingPathForward)
        WarningStringObject("HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera "
                            "will render without HDR buffers. Disable Antialiasing in the Quality settings if you "
                            "want to use HDR.",
                            GetInstanceID());
    const bool hdrFormat = IsDefaultHDRFormatSupported();
    if (!hdrFormat)
        WarningStringObject("HDR RenderTexture format is not supported on this platform. This camera will render "
                            "without HDR buffers.",
                            GetInstanceID());
}

// Resolves the stored choice to what the device can run. Deferred is never returned: it becomes
// forward when shaderCaps is at least 20 and the device is programmable, else vertex lit, just as
// forward does. Without player settings the default is forward.
int Camera::GetRenderingPath() const
{
    int path = m_RenderingPath;
    if (path == kRenderingPathUsePlayerSettings)
    {
        const PlayerSettings* settings = GetPlayerSettingsIfExists();
        path = settings != nullptr ? settings->GetRenderingPath() : kRenderingPathForward;
    }
    if (path == kRenderingPathForward || path == kRenderingPathDeferred)
    {
        const GraphicsCaps& caps = GetGraphicsCaps();
        return caps.shaderCaps >= 20 && caps.flagProgrammable ? kRenderingPathForward : kRenderingPathVertexLit;
    }
    return path;
}

// The game object's own skybox material takes precedence over the one from the render settings.
Orvex::Material* Camera::GetSkyboxMaterial() const
{
    if (GetGameObjectPtr() != nullptr)
        if (Orvex::Material* own = Skybox::GetMaterial(GetGameObject()))
            return own;
    return s_GetRenderSettingsSkybox != nullptr ? s_GetRenderSettingsSkybox() : nullptr;
}

// Manager membership ------------------------------------------------------------

void Camera::AddToManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(this);
    // The target or window may have changed size while the camera was out of the manager, so an
    // implicit aspect is measured again.
    UpdateImplicitAspect();
    // Position and velocity start afresh, so that neither carries over from an earlier stay in the
    // manager.
    if (Transform* transform = GetGameObject().QueryTransform())
        m_LastPosition = transform->GetPosition();
    m_Velocity = Vector3f(0.0F, 0.0F, 0.0F);
}

void Camera::RemoveFromManager()
{
    GetCuller().Flush();
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
}

void (*Camera::s_CullAllTerrains)(UInt32) = nullptr;

// Culling ----------------------------------------------------------------------------

Culler& Camera::GetCuller()
{
    // The culler is made on first use, so a camera that never culls has none.
    if (m_Culler == nullptr)
        m_Culler = std::make_unique<Culler>();
    return *m_Culler;
}

// The call inside needs its leading "::": without it the name would find this method instead of
// the free function that does the work.
void Camera::ClearIntermediateRenderers(size_t firstIndex)
{
    ::ClearIntermediateRenderers(m_IntermediateRenderers, firstIndex);
}

Vector3f Camera::GetPosition() const
{
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0F, 0.0F, 0.0F);
}

// Fills six planes facing inwards and returns base, the camera's position measured along its view
// direction. Near and far (4 and 5) are rebuilt from the view direction, so farDistance applies
// whatever the projection says. With the camera at z 10 looking along +z, near 0.3 and far 1000,
// base is 10 and the plane distances are -10.3 and 1010.
float Camera::CalculateFrustumPlanes(Plane* planes, const Matrix4x4f& worldToClip, float farDistance, bool force) const
{
    ExtractProjectionPlanes(worldToClip, planes);
    if (m_ImplicitWorldToCameraMatrix || force)
    {
        const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
        const Vector3f forward = NormalizeVector3(Vector3f(-cameraToWorld[8], -cameraToWorld[9], -cameraToWorld[10]));
        const Vector3f position = GetPosition();
        const float base = Dot(forward, position);
        planes[4] = Plane(forward, -base - m_NearClip);
        planes[5] = Plane(-forward, base + farDistance);
        return base;
    }
    // A custom view may not match the Transform's position, so base is recovered from the
    // extracted far plane: a distance of 1010 less farDistance 1000 gives 10. This relies on the
    // projection's far plane lying at farDistance.
    return planes[5].distance - farDistance;
}

// The results are far-plane distances, not lengths from the camera: with base 10 and far clip
// 1000, a layer distance of 50 gives 60, and a layer left at 0 uses the far clip and gives 1010.
void Camera::CalculateFarCullDistances(float* distances, float base) const
{
    for (int layer = 0; layer < kLayerCount; ++layer)
        distances[layer] = base + (m_LayerCullDistances[layer] != 0.0F ? m_LayerCullDistances[layer] : m_FarClip);
}

void Camera::CalculateCullingParameters(CullingParameters& out, bool useOcclusion) const
{
    const Matrix4x4f& worldToClip = GetWorldToClipMatrix();
    out.worldToClip = worldToClip;
    const Vector3f position = GetPosition();
    out.position = position;
    const float base = CalculateFrustumPlanes(out.cullingPlanes, worldToClip, m_FarClip, false);
    out.lodPosition = position;
    out.lodFieldOfView = m_FieldOfView;
    out.orthoSize = m_OrthographicSize;
    out.cameraPixelHeight = SaturatingTruncate(GetScreenViewportRect().height);
    out.cullingPlaneCount = 6;
    out.layerCull = kLayerCullNone;
    out.isOrthographic = m_Orthographic;
    out.lodMasks = nullptr;
    out.occlusionBuffer = nullptr;
    out.useOcclusionCulling = useOcclusion;
    out.cullingMask = m_CullingMask.m_Bits;
    // The two modes fill the same array with different quantities, and layerCull tells the culler
    // which. Spherical distances are the raw radii, where a 0 stays 0; planar ones include base
    // and have 0 replaced by the far clip.
    if (m_LayerCullSpherical)
    {
        std::copy(m_LayerCullDistances, m_LayerCullDistances + kLayerCount, out.layerFarCullDistances);
        out.layerCull = kLayerCullSpherical;
    }
    else
    {
        CalculateFarCullDistances(out.layerFarCullDistances, base);
        out.layerCull = kLayerCullPlanar;
    }
}

void Camera::Cull()
{
    CustomCull(*this, false, m_OcclusionCulling);
}

// Culls with the view of cullingCamera, but validity, the OnPreCull message, the culler and the
// resulting nodes are this camera's. The old nodes are cleared before the first exit, so a refused
// camera never keeps stale ones. force culls even when the camera is inactive or disabled.
void Camera::CustomCull(Camera& cullingCamera, bool force, bool useOcclusion)
{
    m_VisibleNodes.clear();
    if (!IsValidToRender())
        return;
    // Raised only after the early return and lowered at the end, so the two stay balanced; a new
    // return in between would have to lower it too.
    ++CullingDepthCounter();
    if (GetGameObjectPtr() != nullptr)
        GetGameObject().SendMessageWithArgument(kOnPreCull, MessageData());
    // Computed after OnPreCull, because a script may move the camera or change its projection in
    // that message.
    CullingParameters params;
    cullingCamera.CalculateCullingParameters(params, useOcclusion);
    if (params.cullingMask != 0 && s_CullAllTerrains != nullptr)
        s_CullAllTerrains(params.cullingMask);
    if ((IsActive() && GetEnabled()) || force)
        GetCuller().Cull(params, &m_IntermediateRenderers, m_VisibleNodes);
    --CullingDepthCounter();
}

// Projection settings -----------------------------------------------------------

void Camera::SetProjectionDirty()
{
    // World-to-clip contains the projection, and GetWorldToClipMatrix looks only at its own flag,
    // so marking the projection alone would leave a stale product in use.
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

// An aspect set by hand survives viewport and target changes, since UpdateImplicitAspect does
// nothing until ResetAspect turns the implicit aspect on again.
void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ImplicitAspect = false;
    SetProjectionDirty();
}

// Measured from the clamped pixel rectangle: a viewport covering the left half of a 1920 by 1080
// target gives 960 / 1080, about 0.89. An empty height gives 1 instead of dividing by zero.
void Camera::ResetAspect()
{
    const Rectf rect = GetScreenViewportRect();
    m_Aspect = rect.height != 0.0F ? rect.width / rect.height : 1.0F;
    m_ImplicitAspect = true;
    SetProjectionDirty();
}

void Camera::UpdateImplicitAspect()
{
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    SetProjectionDirty();
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    SetProjectionDirty();
}

void Camera::SetFov(float degrees)
{
    m_FieldOfView = degrees;
    SetProjectionDirty();
}

void Camera::SetNear(float nearClip)
{
    m_NearClip = nearClip;
    SetProjectionDirty();
}

void Camera::SetFar(float farClip)
{
    m_FarClip = farClip;
    SetProjectionDirty();
}

// Viewport ------------------------------------------------------------------------

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    UpdateImplicitAspect();
}

// Converts pixels to fractions of the target: (480, 0, 960, 1080) on 1920 by 1080 becomes (0.25,
// 0, 0.5, 1). A target without size gives an empty viewport, which IsValidToRender refuses.
void Camera::SetScreenViewportRect(const Rectf& pixels)
{
    float width = 0.0F;
    float height = 0.0F;
    GetTargetSize(m_TargetTexture, width, height);
    if (width > 0.0F && height > 0.0F)
        SetNormalizedViewportRect(
            Rectf(pixels.x / width, pixels.y / height, pixels.width / width, pixels.height / height));
    else
        SetNormalizedViewportRect(Rectf(0.0F, 0.0F, 0.0F, 0.0F));
}

// Both edges are found before clamping, so cutting one side leaves the other in place: x -0.25 and
// width 0.5 on 1000 pixels span -250 to 250 and give x 0, width 250. A viewport wholly outside
// gets size 0, never a negative one.
Rectf Camera::GetScreenViewportRect() const
{
    float width = 0.0F;
    float height = 0.0F;
    GetTargetSize(m_TargetTexture, width, height);
    const Rectf& viewport = m_NormalizedViewPortRect;
    float x = viewport.x * width;
    float y = viewport.y * height;
    float xMax = x + viewport.width * width;
    float yMax = y + viewport.height * height;
    x = std::max(x, 0.0F);
    y = std::max(y, 0.0F);
    xMax = std::min(xMax, width);
    yMax = std::min(yMax, height);
    return Rectf(x, y, std::max(xMax - x, 0.0F), std::max(yMax - y, 0.0F));
}

// While the camera renders into a texture other than its own target, the normalized viewport does
// not apply and the whole texture is used.
Rectf Camera::GetCameraTargetRect() const
{
    RenderTexture* target = m_TargetTexture;
    if (m_CurrentTargetTexture != nullptr && m_CurrentTargetTexture != target)
        return Rectf(0.0F, 0.0F, float(m_CurrentTargetTexture->GetDataWidth()),
                     float(m_CurrentTargetTexture->GetDataHeight()));
    return GetScreenViewportRect();
}

// Matrices ------------------------------------------------------------------------

Matrix4x4f Camera::GetImplicitProjectionMatrix(float nearClip, float farClip) const
{
    Matrix4x4f matrix;
    // m_OrthographicSize is half the view's height: size 100 with aspect 1.5 spans -150 to 150
    // across and -100 to 100 up. The clip distances are parameters, so another depth range can be
    // had without touching the cached matrix.
    if (m_Orthographic)
        matrix.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                        m_OrthographicSize, nearClip, farClip);
    else
        matrix.SetPerspective(m_FieldOfView, m_Aspect, nearClip, farClip);
    return matrix;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    // A custom matrix is returned as it is, even if the dirty flag is set; the flag then waits
    // until the projection is implicit again.
    if (m_DirtyProjectionMatrix && m_ImplicitProjectionMatrix)
    {
        m_ProjectionMatrix = GetImplicitProjectionMatrix(m_NearClip, m_FarClip);
        m_DirtyProjectionMatrix = false;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_DirtyWorldToCameraMatrix && m_ImplicitWorldToCameraMatrix)
    {
        // Camera space looks down -z; the Transform's scale never changes the
        // view.
        Matrix4x4f flip;
        // The flip is applied after world-to-local, so a point 5 units ahead of the Transform, at
        // local z 5, gets camera z -5.
        flip.SetScale(Vector3f(1.0F, 1.0F, -1.0F));
        Matrix4x4f worldToLocal;
        if (Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr)
            worldToLocal = transform->GetWorldToLocalMatrixNoScale();
        else
            worldToLocal.SetIdentity();
        MultiplyMatrices4x4(&flip, &worldToLocal, &m_WorldToCameraMatrix);
        m_DirtyWorldToCameraMatrix = false;
    }
    return m_WorldToCameraMatrix;
}

// Inverted afresh on every call, with no cache; code that needs it repeatedly should keep the
// result.
Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f result;
    InvertMatrix4x4Full(GetWorldToCameraMatrix().GetPtr(), result.GetPtr());
    return result;
}

// The view is applied first, then the projection. Both getters refresh their own matrix, so this
// flag must be set whenever either input changes.
const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    if (m_DirtyWorldToClipMatrix)
    {
        const Matrix4x4f& projection = GetProjectionMatrix();
        const Matrix4x4f& view = GetWorldToCameraMatrix();
        MultiplyMatrices4x4(&projection, &view, &m_WorldToClipMatrix);
        m_DirtyWorldToClipMatrix = false;
    }
    return m_WorldToClipMatrix;
}

Matrix4x4f Camera::GetClipToWorldMatrix() const
{
    Matrix4x4f result;
    InvertMatrix4x4Full(GetWorldToClipMatrix().GetPtr(), result.GetPtr());
    return result;
}

// The projection's dirty flag needs no clearing, as GetProjectionMatrix ignores it while the
// matrix is not implicit.
void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjectionMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjectionMatrix = true;
    SetProjectionDirty();
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCameraMatrix = false;
    m_DirtyWorldToClipMatrix = true;
}

// Marks the view dirty as well, since m_WorldToCameraMatrix still holds the custom matrix and must
// be rebuilt from the Transform.
void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCameraMatrix = true;
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::TransformChanged()
{
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

void Camera::MarkAllMatricesDirty()
{
    m_DirtyWorldToCameraMatrix = true;
    m_DirtyProjectionMatrix = true;
    m_DirtyWorldToClipMatrix = true;
}

namespace
{
// Any non-zero element of the upper 3x3 off its diagonal.
bool HasSkewedProjection(const Matrix4x4f& matrix)
{
    // Skewed matrices include off-centre and oblique ones. An oblique clip plane has no single
    // distance along the view axis, so for these the callers below answer with the stored clip
    // value.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (row != column && matrix.Get(row, column) != 0.0F)
                return true;
    return false;
}
} // namespace

// Reads the near distance out of a custom projection: the sum of rows 3 and 2 is the near plane,
// and dividing by its normal's length gives the distance. For near 1 and far 3, row 2 is (0, 0,
// -2, -3) and row 3 is (0, 0, -1, 0), so 3 / 3 gives 1.
float Camera::GetProjectionNear() const
{
    const Matrix4x4f& projection = GetProjectionMatrix();
    if (m_ImplicitProjectionMatrix || HasSkewedProjection(projection))
        return m_NearClip;
    const MatrixRow r2 = GetMatrixRow(projection, 2);
    const MatrixRow r3 = GetMatrixRow(projection, 3);
    return -(r3.w + r2.w) / Magnitude(Vector3f(r3.x + r2.x, r3.y + r2.y, r3.z + r2.z));
}

// The far plane is row 3 minus row 2: with the same near 1 and far 3 that is (0, 0, 1, 3), and 3 /
// 1 gives 3.
float Camera::GetProjectionFar() const
{
    const Matrix4x4f& projection = GetProjectionMatrix();
    if (m_ImplicitProjectionMatrix || HasSkewedProjection(projection))
        return m_FarClip;
    const MatrixRow r2 = GetMatrixRow(projection, 2);
    const MatrixRow r3 = GetMatrixRow(projection, 3);
    return (r3.w - r2.w) / Magnitude(Vector3f(r3.x - r2.x, r3.y - r2.y, r3.z - r2.z));
}

// Conversions ---------------------------------------------------------------------------

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* ok) const
{
    Vector3f out;
    const bool projected = CameraProject(point, GetCameraToWorldMatrix(), GetWorldToClipMatrix(),
                                         RectfToRectInt(GetScreenViewportRect()), out);
    // ok may be null; a caller that must tell a failed projection from a real point has to pass
    // it.
    if (ok != nullptr)
        *ok = projected;
    return out;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(point));
}

// Needs a viewport of non-zero size, as it divides by the width and height. With the rectangle
// (480, 0, 960, 1080), x 960 becomes 0.5; z, the depth, passes through unchanged.
Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf rect = GetScreenViewportRect();
    return Vector3f((point.x - rect.x) / rect.width, (point.y - rect.y) / rect.height, point.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& point) const
{
    const Rectf rect = GetScreenViewportRect();
    return Vector3f(point.x * rect.width + rect.x, point.y * rect.height + rect.y, point.z);
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point, bool* ok) const
{
    Vector3f out;
    const bool unprojected = CameraUnProject(point, GetCameraToWorldMatrix(), GetClipToWorldMatrix(),
                                             RectfToRectInt(GetScreenViewportRect()), out);
    if (ok != nullptr)
        *ok = unprojected;
    return out;
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(point));
}

// The ray runs through two points under the same pixel, one at the near clip and one a unit
// deeper, which serves perspective and orthographic cameras alike. The origin therefore lies on
// the near plane, not at the camera. If either point fails, the ray starts at the camera and
// points along world +z.
void Camera::ScreenPointToRay(float x, float y, Vector3f& origin, Vector3f& direction) const
{
    bool nearOk = false;
    bool farOk = false;
    const Vector3f a = ScreenToWorldPoint(Vector3f(x, y, m_NearClip), &nearOk);
    const Vector3f b = ScreenToWorldPoint(Vector3f(x, y, m_NearClip + 1.0F), &farOk);
    if (nearOk && farOk)
    {
        origin = a;
        direction = NormalizeVector3(b - a);
        return;
    }
    origin = GetPosition();
    direction = Vector3f(0.0F, 0.0F, 1.0F);
}

// The length of the viewport's lower edge at the far clip distance; an orthographic camera of size
// 100 and aspect 1.5 gives 300 at any far clip.
float Camera::CalculateFarPlaneWorldSpaceLength() const
{
    const Rectf rect = GetScreenViewportRect();
    const Vector3f left = ScreenToWorldPoint(Vector3f(rect.x, rect.y, m_FarClip));
    const Vector3f right = ScreenToWorldPoint(Vector3f(rect.x + rect.width, rect.y, m_FarClip));
    return Magnitude(right - left);
}

// Refuses an empty viewport, one wholly off the target, and a projection that would be degenerate.
// Merely touching an edge counts as off: x -0.5 with width 0.5 ends at 0 and is refused. Only a
// perspective camera needs a near clip above 0.
bool Camera::IsValidToRender() const
{
    const Rectf& viewport = m_NormalizedViewPortRect;
    if (viewport.width <= 0.00001F || viewport.height <= 0.00001F)
        return false;
    if (viewport.x >= 1.0F || viewport.x + viewport.width <= 0.0F)
        return false;
    if (viewport.y >= 1.0F || viewport.y + viewport.height <= 0.0F)
        return false;
    if (m_NearClip >= m_FarClip)
        return false;
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 0.000001F;
    return m_NearClip > 0.0F && std::fabs(m_FieldOfView) >= 0.000001F;
}

void Camera::AddImageFilter(const ImageFilter& filter)
{
    m_RenderLoop->GetImageFilters().AddImageFilter(filter);
}

// Names the filter by component and callback, so both must be the ones it was added with.
void Camera::RemoveImageFilter(Orvex::Component* component, ImageFilterCallback callback)
{
    m_RenderLoop->GetImageFilters().RemoveImageFilter(component, callback);
}

namespace
{
// A script behaviour's image effect: its OnRenderImage (source, destination).
void RenderScriptImageFilter(Orvex::Component* component, RenderTexture* source, RenderTexture* destination)
{
    // The cast is unchecked: this callback may only be paired with a MonoBehaviour, as the
    // addImageFilter hook below does.
    static_cast<MonoBehaviour*>(component)->RenderImageFilter(source, destination);
}

} // namespace

// Registration ----------------------------------------------------------------------

static Object* ProduceCamera(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<Camera>(label, mode, __FILE__, __LINE__);
}

void Camera::RegisterClass()
{
    RegisterDerivedClass<Camera>(&ProduceCamera);
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
}

// Fills function hooks through which engine and script code reach cameras and cullers. Both script
// hooks do nothing when the behaviour's game object has no camera.
void Camera::InitializeClass()
{
    GetEngineSeams().flushCuller = &Culler::FlushAll;
    RegisterRenderKeywords();
    ScriptComponentSeams& seams = GetScriptComponentSeams();
    seams.addImageFilter = [](MonoBehaviour& behaviour, bool transformsToLDR, bool afterOpaque)
    {
        if (Camera* camera = FindCameraOn(behaviour))
            camera->AddImageFilter(ImageFilter{&behaviour, &RenderScriptImageFilter, transformsToLDR, afterOpaque});
    };
    seams.removeImageFilter = [](MonoBehaviour& behaviour)
    {
        if (Camera* camera = FindCameraOn(behaviour))
            camera->RemoveImageFilter(&behaviour, &RenderScriptImageFilter);
    };
    // Without this registration a moved camera would keep its old view matrix. The change mask is
    // ignored, so even a change of scale alone marks the view dirty.
    RegisterMessageCallback(
        kClassIDCamera, kOnTransformChanged,
        [](Object* receiver, int, MessageData&) { static_cast<Camera*>(receiver)->TransformChanged(); },
        kOnTransformChanged.parameterType);
}

IMPLEMENT_OBJECT_SERIALIZE(Camera)

Camera* FindCameraOn(const Orvex::Component& component)
{
    // A component may not be attached to a game object yet; that gives null, the same answer as
    // for a game object without a camera.
    if (component.GetGameObjectPtr() == nullptr)
        return nullptr;
    return static_cast<Camera*>(component.GetGameObject().FindComponent(kClassIDCamera));
}
