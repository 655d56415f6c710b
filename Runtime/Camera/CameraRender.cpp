// Camera: rendering a culled camera (target, matrices, built-in shader
// parameters, clear, the render loop, the after-draw steps) and its depth
// textures.

#include "Runtime/Camera/Camera.h"

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/GrabTextures.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/ShaderKeywords.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

#include <cmath>
#include <numbers>

void (*Camera::s_RenderGUILayer)(Behaviour&, Camera&) = nullptr;

namespace
{
// Colour formats and the depth format of the depth textures.
const int kDepthColorFormat = 1;
const int kDepthNormalsColorFormat = 0;
const int kDepthBufferFormat = 1;
// GetTempBuffer's read-write mode: linear, never sRGB.
const int kTempBufferReadWrite = 1;

// Indices of the built-in parameters the camera writes (fixed tables).
struct CameraParamIndices
{
    // An index stays at -1 until GetParamIndices resolves its name, and SetVector and SetMatrix
    // drop writes to a negative index.
    int worldSpaceCameraPos = -1;
    int projectionParams = -1;
    int screenParams = -1;
    int zBufferParams = -1;
    int time = -1;
    int sinTime = -1;
    int cosTime = -1;
    int piTime = -1;
    int colorSpaceGrey = -1;
    int worldToCamera = -1;
    int cameraToWorld = -1;
};

const CameraParamIndices& GetParamIndices()
{
    // The names are looked up once, on the first call, and every later call returns the same
    // table, so setting up a camera costs no string lookups for these parameters.
    static const CameraParamIndices indices = []
    {
        CameraParamIndices result;
        IsBuiltinVectorParamName("_WorldSpaceCameraPos", &result.worldSpaceCameraPos);
        IsBuiltinVectorParamName("_ProjectionParams", &result.projectionParams);
        IsBuiltinVectorParamName("_ScreenParams", &result.screenParams);
        IsBuiltinVectorParamName("_ZBufferParams", &result.zBufferParams);
        IsBuiltinVectorParamName("_Time", &result.time);
        IsBuiltinVectorParamName("_SinTime", &result.sinTime);
        IsBuiltinVectorParamName("_CosTime", &result.cosTime);
        IsBuiltinVectorParamName("_PiTime", &result.piTime);
        IsBuiltinVectorParamName("orvex_ColorSpaceGrey", &result.colorSpaceGrey);
        IsBuiltinOtherMatrixParamName("_WorldToCamera", &result.worldToCamera);
        IsBuiltinOtherMatrixParamName("_CameraToWorld", &result.cameraToWorld);
        return result;
    }();
    return indices;
}

void SetVector(BuiltinShaderParams& params, int index, const Vector4f& value)
{
    // An unresolved name must not reach the array, where -1 would write in front of its first
    // element.
    if (index >= 0)
        params.vectors[index] = value;
}

void SetMatrix(BuiltinShaderParams& params, int index, const Matrix4x4f& value)
{
    if (index >= 0)
        params.matrices[index] = value;
}

const QualitySetting* GetCurrentQuality()
{
    // Null while there are no quality settings. Callers must allow for it: multisampling and soft
    // particles then count as off, and HDR is not held back by antialiasing.
    const QualitySettings* quality = GetQualitySettingsIfExists();
    return quality != nullptr ? &quality->GetCurrent() : nullptr;
}

// The device has multisampled framebuffers and the quality level asks for
// more than one sample.
bool IsMultisamplingInForce()
{
    const QualitySetting* quality = GetCurrentQuality();
    return GetGraphicsCaps().hasMultiSample && quality != nullptr && quality->antiAliasing > 1;
}

// A shader the script mapper knows by name, when the device can run it.
Shader* FindSupportedShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapperIfExists();
    // The cast turns an object that is not a shader into null, so a missing mapper, an unknown
    // name and an unsupported shader all look alike to the caller, and RenderDepthTexture skips
    // its pass for each of them.
    Shader* shader = mapper != nullptr ? dynamic_cast<Shader*>(mapper->FindShader(name)) : nullptr;
    return shader != nullptr && shader->IsSupported() ? shader : nullptr;
}

void SendCameraMessage(Camera& camera, MessageIdentifier& message)
{
    // A camera without a game object has nobody to receive the message, so nothing is sent.
    if (camera.GetGameObjectPtr() != nullptr)
        camera.GetGameObject().SendMessageWithArgument(message, MessageData());
}

} // namespace

bool Camera::NeedsOpaqueEffectTexture() const
{
    // Reads the render loop without a null check, so the camera must own one before any set-up or
    // render.
    return m_RenderLoop->GetImageFilters().HasAfterOpaqueFilters() && !IsMultisamplingInForce();
}

bool Camera::RendersEffectsOnBackBuffer(bool opaqueEffectTexture) const
{
    if (opaqueEffectTexture || static_cast<RenderTexture*>(m_TargetTexture) != nullptr)
        return false;
    // Without a target texture and with multisampling off, a depth-only camera gives true here and
    // a solid-colour camera gives false.
    return IsMultisamplingInForce() || (m_ClearFlags != kSkybox && m_ClearFlags != kSolidColor);
}

void Camera::Render(int renderFlags, Shader* replacementShader, const std::string& replacementTag)
{
    if (!IsValidToRender())
        return;
    const bool explicitShader = replacementShader != nullptr;
    Shader* shader = replacementShader;
    const std::string* tag = &replacementTag;
    if (!explicitShader)
    {
        // The stored replacement shader changes only what is drawn: explicitShader stays false, so
        // messages, image effects and the GUI layer still run, while flares and OnRenderObject are
        // left out below.
        shader = m_ReplacementShader;
        tag = &m_ReplacementTag;
    }
    // Raised for the whole render. Both ways out after this point have to lower it again exactly
    // once.
    ++CullingDepthCounter();

    const Vector3f position = GetPosition();
    const TimeManager* time = GetTimeManagerIfExists();
    // Distance moved since the previous render times the inverse frame time: 0.5 units at an
    // inverse of 60 gives 30 units per second. Without a time manager the velocity is zero.
    m_Velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0F);
    m_LastPosition = position;
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(this);

    // Has to precede the main set-up, because each depth pass calls SetupRender itself and changes
    // the active target, the current target texture and the device matrices.
    RenderDepthTextures();
    // Image effects are not prepared for an explicit shader, since RenderImageEffects is skipped
    // for it below.
    SetupRender(renderFlags | (explicitShader ? 0 : kRenderFlagPrepareImageFilters));
    // Taken while the camera certainly exists. After DoRender the ID is looked up again, and no
    // member may be touched before that lookup succeeds.
    const InstanceID id = GetInstanceID();
    DoRender(explicitShader, shader, *tag);
    if (Object::IDToPointer(id) == nullptr)
    {
        // Destroyed at once by its OnPostRender: its destruction released
        // what the render held; only the render's own state is left.
        --CullingDepthCounter();
        Glimmer::ReleaseGrabTextures();
        return;
    }

    // Read after the draw, so a target texture assigned by a script during OnPostRender is the one
    // the effects receive.
    RenderTexture* target = m_TargetTexture;
    if (GetEnabled())
    {
        if (shader == nullptr)
            RenderFlaresAndOnRenderObject();
        if (!explicitShader)
            m_RenderLoop->RenderImageEffects(target, false);
    }
    else
    {
        // Disabled during its own render: the final phase that would return
        // the effects' targets does not run, so they go back here.
        m_RenderLoop->GetImageFilters().ReleaseTargets();
    }
    // The intermediate texture of the effects is no longer the destination. With the camera's own
    // target back in place, GetCameraTargetRect returns the pixel rect again for the GUI layer.
    m_CurrentTargetTexture = target;
    // Enabled is asked again because the OnRenderObject callbacks and image effects above may have
    // switched the camera off.
    if (GetEnabled() && !explicitShader)
        RenderGUILayer();

    --CullingDepthCounter();
    ClearIntermediateRenderers(0);
    m_RenderLoop->CleanupAfterRendering();
    // Depth textures live until here so that the main draw and the effects can still sample them.
    ReleaseDepthTexture(m_DepthTexture);
    ReleaseDepthTexture(m_DepthNormalsTexture);
}

void Camera::RenderFlaresAndOnRenderObject()
{
    if (GetGameObjectPtr() != nullptr)
    {
        // The lookup matches the exact class ID, which is what makes the static cast valid. The
        // flare layer decides about flares only; the OnRenderObject callbacks below run with or
        // without it.
        const Behaviour* flareLayer =
            static_cast<const Behaviour*>(GetGameObject().FindComponentExactClassID(kClassIDFlareLayer));
        if (flareLayer != nullptr && flareLayer->GetEnabled())
            FlareManager::Get().RenderFlares();
    }
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RenderOnRenderObjectCallbacks();
}

void Camera::RenderGUILayer()
{
    if (s_RenderGUILayer == nullptr || GetGameObjectPtr() == nullptr)
        return;
    Orvex::GameObject& gameObject = GetGameObject();
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
    {
        if (gameObject.GetComponentClassIDAtIndex(index) != kClassIDGUILayer)
            continue;
        Behaviour* layer = static_cast<Behaviour*>(gameObject.GetComponentPtrAtIndex(index));
        if (layer != nullptr && layer->GetEnabled())
            s_RenderGUILayer(*layer, *this);
        // The search ends at the first GUI layer, even a disabled one, so a second layer on the
        // same object is not drawn.
        return;
    }
}

void Camera::SetupRender(int renderFlags)
{
    GfxDevice& device = GetGfxDevice();
    const bool opaqueEffectTexture = NeedsOpaqueEffectTexture();
    ImageFilters& filters = m_RenderLoop->GetImageFilters();
    // Must come before GetFirstTarget below, which asks the same filter chain for the texture to
    // render into.
    if ((renderFlags & kRenderFlagPrepareImageFilters) != 0)
        filters.Prepare(opaqueEffectTexture, GetUsesHDR());

    if (RendersEffectsOnBackBuffer(opaqueEffectTexture))
    {
        m_CurrentTargetTexture = nullptr;
    }
    else
    {
        // With no intermediate texture from the effects, the camera draws straight into its target
        // texture, or into the back buffer when that is null too.
        m_CurrentTargetTexture = filters.GetFirstTarget();
        if (m_CurrentTargetTexture == nullptr)
            m_CurrentTargetTexture = m_TargetTexture;
    }

    const RectInt pixelRect = RectfToRectInt(GetScreenViewportRect());
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentViewPort(pixelRect);

    // Without this flag the active target and viewport are left alone. RenderDepthTexture depends
    // on that: it activates its own texture and then calls here with flags of 0.
    if ((renderFlags & kRenderFlagSetRenderTarget) != 0)
    {
        RectInt viewport = pixelRect;
        if (m_CurrentTargetTexture != nullptr)
        {
            RenderTexture::SetActive(m_CurrentTargetTexture);
            // An intermediate texture is covered from its own origin, so the camera's offset
            // within the final target must not be applied to it.
            viewport = RectfToRectInt(GetCameraTargetRect());
        }
        else
        {
            RenderTexture::SetActive(nullptr);
        }
        // Only the back buffer is flipped.
        FlipRectForDevice(device, viewport);
        device.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    }

    device.SetProjectionMatrix(GetProjectionMatrix().GetPtr(), m_Orthographic);
    device.SetViewMatrix(GetWorldToCameraMatrix().GetPtr());
    SetupBuiltinShaderParams();

    // After step 2 above has read the previous value.
    const QualitySetting* quality = GetCurrentQuality();
    // HDR needs a supported default format and a quality level with antialiasing at 0. GetUsesHDR
    // combines this with the camera's own setting, and the next set-up that prepares the filters
    // reads the result.
    m_UsesHDR = IsDefaultHDRFormatSupported() && (quality == nullptr || quality->antiAliasing == 0);
}

void Camera::SetupBuiltinShaderParams()
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParams& params = device.GetBuiltinParamValues();
    const CameraParamIndices& indices = GetParamIndices();

    // One walk up the hierarchy gives the position and both matrices.
    Matrix4x4f worldToLocal;
    Matrix4x4f localToWorld;
    Vector3f position(0.0F, 0.0F, 0.0F);
    // Both matrices come from position and rotation alone, so the Transform's scale has no effect.
    // They also ignore a world-to-camera matrix set by hand, which reaches the device through
    // SetViewMatrix instead.
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    if (transform != nullptr)
    {
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        worldToLocal.SetTRInverse(position, rotation);
        localToWorld.SetTR(position, rotation);
    }
    else
    {
        worldToLocal.SetIdentity();
        localToWorld.SetIdentity();
    }
    SetVector(params, indices.worldSpaceCameraPos, Vector4f(position.x, position.y, position.z, 0.0F));
    SetMatrix(params, indices.worldToCamera, worldToLocal);
    SetMatrix(params, indices.cameraToWorld, localToWorld);
    if (Glimmer::PropertySheet* global = Glimmer::GetGlobalProperties())
    {
        // A scale of -1 on y combined with the camera's placement. The result is stored by name
        // among the global properties, not in an indexed slot.
        Matrix4x4f mirror;
        mirror.SetScale(Vector3f(1.0F, -1.0F, 1.0F));
        Matrix4x4f reflection;
        MultiplyMatrices4x4(&localToWorld, &mirror, &reflection);
        global->SetMatrix(FastPropertyName("_Reflection"), reflection);
    }

    const TimeManager* time = GetTimeManagerIfExists();
    const float t = time != nullptr ? float(time->GetTimeSinceLevelLoad()) : 0.0F;
    const float pi = std::numbers::pi_v<float>;
    // At t = 10 this gives (0.5, 10, 20, 30).
    SetVector(params, indices.time, Vector4f(t / 20.0F, t, t * 2.0F, t * 3.0F));
    SetVector(params, indices.sinTime,
              Vector4f(std::sin(t / 8.0F), std::sin(t / 4.0F), std::sin(t / 2.0F), std::sin(t)));
    SetVector(params, indices.cosTime,
              Vector4f(std::cos(t / 8.0F), std::cos(t / 4.0F), std::cos(t / 2.0F), std::cos(t)));
    // Each component wraps at pi, so the values stay small however long the level runs: t = 4
    // gives about (0.858, 1.717, 2.575, 0.292).
    SetVector(params, indices.piTime,
              Vector4f(std::fmod(t, pi), std::fmod(t * 2.0F, pi), std::fmod(t * 3.0F, pi), std::fmod(t * 4.0F, pi)));

    // Taken from the projection in use, so a custom projection matrix gets depth parameters that
    // agree with it.
    const float nearPlane = GetProjectionNear();
    const float farPlane = GetProjectionFar();
    SetVector(params, indices.projectionParams,
              Vector4f(device.GetInvertProjectionMatrix() ? -1.0F : 1.0F, nearPlane, farPlane, 1.0F / farPlane));
    const Rectf pixels = GetScreenViewportRect();
    // The last two components are one plus the size of a pixel: an 800 by 600 rect gives (800,
    // 600, 1.00125, 1.00167).
    SetVector(params, indices.screenParams,
              Vector4f(pixels.width, pixels.height, 1.0F + 1.0F / pixels.width, 1.0F + 1.0F / pixels.height));
    // With near 0.3 and far 1000 the ratio is about 3333.33, giving roughly (-3332.33, 3333.33,
    // -3.33233, 3.33333). For a depth d in 0..1, 1 / (x * d + y) is then near / far at 0 and 1 at
    // the far plane.
    const double ratio = double(farPlane) / double(nearPlane);
    SetVector(params, indices.zBufferParams,
              Vector4f(float(1.0 - ratio), float(ratio), float((1.0 - ratio) / double(farPlane)),
                       float(ratio / double(farPlane))));
    const float grey = GetActiveColorSpace() == kLinearColorSpace ? GammaToLinearSpace(0.5F) : 0.5F;
    // Only the colour follows the colour space; alpha stays 0.5 in both.
    SetVector(params, indices.colorSpaceGrey, Vector4f(grey, grey, grey, 0.5F));
}

void Camera::DoRender(bool skipMessages, Shader* replacementShader, const std::string& replacementTag)
{
    // Checked before the first message, so an invalid camera sends neither OnPreRender nor
    // OnPostRender.
    if (!IsValidToRender())
        return;
    GfxDevice& device = GetGfxDevice();
    {
        // Until the render loop has finished with the visible list, a
        // script must not free a renderer (or light) that it points at; the
        // delayed Destroy still works.
        ImmediateDestructionGuard guard;
        if (!skipMessages)
            SendCameraMessage(*this, kOnPreRender);

        // A render texture decides for itself whether writes are converted to sRGB; the back
        // buffer follows the project's colour space. The setting covers the clear alone and is
        // switched off right after it.
        RenderTexture* active = device.GetActiveRenderTexture();
        device.SetSRGBWrite(active != nullptr ? active->GetSRGBReadWrite()
                                              : GetActiveColorSpace() == kLinearColorSpace);
        // Only the skybox clear reads whether a skybox follows.
        Clear(GetCameraTargetRect(),
              m_ClearFlags == kSkybox && replacementShader == nullptr && GetSkyboxMaterial() != nullptr);
        device.SetSRGBWrite(false);

        if (replacementShader != nullptr)
        {
            if (const auto replacement = GetRenderLoopHooks().replacement)
                replacement(*this, m_VisibleNodes, replacementShader, replacementTag);
        }
        else
        {
            RunRenderLoop(*m_RenderLoop, GetRenderingPath(), m_VisibleNodes);
        }
    }
    device.SetNormalizationBackface(kNormalizationDisabled, false);
    // Sent after the guard's scope has closed, so a script may destroy the camera at once here. It
    // has to stay the last step, with no member used after it.
    if (!skipMessages)
        SendCameraMessage(*this, kOnPostRender);
}

void Camera::Clear(const Rectf& rect, bool skyboxFollows)
{
    UInt32 flags = kGfxClearAll;
    switch (m_ClearFlags)
    {
    case kDepthOnly:
        flags = kGfxClearDepth | kGfxClearStencil;
        break;
    case kDontClear:
        return;
    case kSkybox:
        // The skybox covers the colour later.
        if (skyboxFollows)
            flags = kGfxClearDepth | kGfxClearStencil;
        // Without a skybox to cover it, the colour is cleared to the background colour as well.
        break;
    // Solid colour and any value outside the named flags keep the full clear.
    default:
        break;
    }
    GfxDevice& device = GetGfxDevice();
    const UInt64 start = GetGfxTicks();
    RectInt pixels = RectfToRectInt(rect);
    FlipRectForDevice(device, pixels);
    // The scissor confines the clear to this camera's rect. Without it, a camera covering half the
    // target would wipe what others drew in the other half. It is lifted again so that later draws
    // are not clipped.
    device.SetScissorRect(pixels.x, pixels.y, pixels.width, pixels.height);
    device.Clear(flags, ConvertColorToActiveSpace(m_BackGroundColor), 1.0F, 0);
    device.DisableScissor();
    device.GetFrameStats().clearTicks += GetGfxTicks() - start;
}

void Camera::RenderSkybox()
{
    if (m_ClearFlags != kSkybox)
        return;
    // When there is no material nothing is drawn, and Clear has then already filled the colour.
    if (Orvex::Material* material = GetSkyboxMaterial())
        RenderSkyboxMaterial(material, *this);
}

void Camera::RenderDepthTextures()
{
    static CachedShaderKeyword softParticlesKeyword("SOFTPARTICLES_ON");
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    const int softParticles = softParticlesKeyword.Get();
    // The keyword is global, so it is switched off before any early return; otherwise a camera
    // without a depth texture would inherit the state left by the camera rendered before it.
    keywords.Disable(softParticles);
    const int mode = m_DepthTextureMode;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (mode == 0 || !RenderTexture::IsEnabled() || caps.shaderCaps < 20 || !caps.hasDepthTextures)
        return;
    const QualitySetting* quality = GetCurrentQuality();
    if (quality != nullptr && quality->softParticles && (mode & kDepthTexture) != 0)
        keywords.Enable(softParticles);
    if (!IsValidToRender())
        return;

    bool rendered = false;
    // The |= operator does not short-circuit, so asking for both textures renders both, whatever
    // the first pass returned.
    if ((mode & kDepthTexture) != 0)
        rendered |=
            RenderDepthTexture(m_DepthTexture, kDepthColorFormat, FindSupportedShader("Hidden/Camera-DepthTexture"),
                               ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F), "_CameraDepthTexture");
    if ((mode & kDepthNormalsTexture) != 0)
        rendered |= RenderDepthTexture(m_DepthNormalsTexture, kDepthNormalsColorFormat,
                                       FindSupportedShader("Hidden/Camera-DepthNormalTexture"),
                                       ColorRGBAf(0.5F, 0.5F, 1.0F, 1.0F), "_CameraDepthNormalsTexture");
    // A successful pass leaves its own texture active, so the device is pointed back to the
    // default target before the main set-up.
    if (rendered)
        RenderTexture::SetActive(nullptr);
}

bool Camera::RenderDepthTexture(RenderTexture*& slot, int colorFormat, Shader* shader, const ColorRGBAf& clearColor,
                                const char* propertyName)
{
    if (shader == nullptr)
        return false;
    // A texture still held from an earlier pass goes back to the pool first; overwriting the slot
    // would lose the only pointer to it kept here.
    ReleaseDepthTexture(slot);
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    if (pool == nullptr)
        return false;
    slot = pool->GetTempBuffer(-1, -1, kDepthBufferFormat, colorFormat, false, false, kTempBufferReadWrite);
    if (slot == nullptr)
        return false;

    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(slot);
    device.Clear(kGfxClearAll, clearColor, 1.0F, 0);
    // Supplies the camera's matrices and shader parameters while the depth texture stays active.
    SetupRender(0);
    ++CullingDepthCounter();
    // Draws the visible list that was already culled for the main pass, so no second cull takes
    // place. The string is the tag handed to the replacement loop.
    if (const auto replacement = GetRenderLoopHooks().replacement)
        replacement(*this, m_VisibleNodes, shader, "RenderType");
    --CullingDepthCounter();
    device.SetNormalizationBackface(kNormalizationDisabled, false);
    // Published under its shader name only after the pass has filled it.
    RenderTexture::SetGlobalProperty(slot, propertyName);
    return true;
}

void Camera::ReleaseDepthTexture(RenderTexture*& slot)
{
    if (slot == nullptr)
        return;
    // The slot is a reference to the camera's own member, so emptying it below clears the member
    // itself.
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->ReleaseTempBuffer(slot);
    // Emptied: the next render's release, or the camera's destruction, must
    // not give it back a second time.
    slot = nullptr;
}
