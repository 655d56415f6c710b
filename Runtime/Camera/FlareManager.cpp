/*
 * Keeps the list of flare sources and, per camera, how visible each one currently is, then draws
 * them. A handle is an index into both the source list and every camera's fade list, so these
 * lists must stay equally long: AddFlare grows them together, AddCamera sizes a new one to match,
 * and DeleteFlare only marks a slot as free. RenderFlares first runs UpdateVisibility, which moves
 * the fades by viewport and ray tests, and then draws with the results.
 */
#include "Runtime/Camera/FlareManager.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BuiltinShaderMaterial.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/PropertySheet.h"

#include <algorithm>
#include <memory>

namespace
{
BuiltinShaderMaterial& FlareMaterial()
{
    static BuiltinShaderMaterial material("Internal-Flare.shader");
    return material;
}

bool IsInViewport(const Vector3f& point)
{
    return point.x > 0.0F && point.x < 1.0F && point.y > 0.0F && point.y < 1.0F;
}
} // namespace

FlareManager& FlareManager::Get()
{
    static std::unique_ptr<FlareManager> manager(new FlareManager());
    FlareMaterial().MakeIfMissing();
    return *manager;
}

Orvex::Material* FlareManager::GetFlareMaterial()
{
    return FlareMaterial().Get();
}

int FlareManager::AddFlare()
{
    for (size_t index = 0; index < m_Flares.size(); ++index)
    {
        if (m_Flares[index].used)
            continue;
        // Only the flag and the fades are reset. The other fields keep the previous source's
        // values until UpdateFlare, and the zero fade stops the new source from starting out
        // visible.
        m_Flares[index].used = true;
        for (auto& [camera, fades] : m_FadeValues)
            fades[index] = 0.0F;
        return int(index);
    }
    FlareEntry entry;
    entry.used = true;
    m_Flares.push_back(entry);
    // UpdateVisibility and RenderFlares index the fades by entry without a size check, so every
    // list has to grow here.
    for (auto& [camera, fades] : m_FadeValues)
        fades.push_back(0.0F);
    return int(m_Flares.size() - 1);
}

void FlareManager::UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness,
                               const ColorRGBAf& color, UInt32 layers, UInt32 ignoreLayers)
{
    if (handle < 0 || size_t(handle) >= m_Flares.size())
        return;
    FlareEntry& entry = m_Flares[size_t(handle)];
    // The ID is kept instead of the pointer; RenderFlares resolves it at each draw and skips the
    // entry when that yields null.
    entry.flare = flare != nullptr ? flare->GetInstanceID() : 0;
    entry.position = position;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.layers = layers;
    entry.ignoreLayers = ignoreLayers;
}

void FlareManager::DeleteFlare(int handle)
{
    // Erasing the entry would shift the later ones and make their handles point at the wrong
    // source.
    if (handle >= 0 && size_t(handle) < m_Flares.size())
        m_Flares[size_t(handle)].used = false;
}

void FlareManager::AddCamera(const Camera& camera)
{
    m_FadeValues[camera.GetInstanceID()].assign(m_Flares.size(), 0.0F);
}

void FlareManager::RemoveCamera(const Camera& camera)
{
    m_FadeValues.erase(camera.GetInstanceID());
}

const std::vector<float>* FlareManager::GetFades(const Camera& camera) const
{
    auto found = m_FadeValues.find(camera.GetInstanceID());
    return found != m_FadeValues.end() ? &found->second : nullptr;
}

std::vector<float>* FlareManager::GetFades(const Camera& camera)
{
    auto found = m_FadeValues.find(camera.GetInstanceID());
    return found != m_FadeValues.end() ? &found->second : nullptr;
}

void FlareManager::UpdateVisibility(const Camera& camera)
{
    std::vector<float>* fades = GetFades(camera);
    if (fades == nullptr)
        return;
    // While the world is not running, the full 3.0 is the step, so a fade reaches 0 or 1 in one
    // call. In play, a delta of 0.02 gives 0.06: about 17 frames to fade in and 34 to fade out.
    // Without a time manager the step is 0 and fades stand still.
    float step = kFadeSpeed;
    if (IsWorldRunning())
    {
        const TimeManager* time = GetTimeManagerIfExists();
        step = kFadeSpeed * (time != nullptr ? time->GetDeltaTime() : 0.0F);
    }
    const Vector3f cameraPosition = camera.GetPosition();
    GameManager* physics = GetGameManagerForHooks(ManagerContext::kPhysicsManager);

    for (size_t index = 0; index < m_Flares.size(); ++index)
    {
        const FlareEntry& entry = m_Flares[index];
        // A source whose own layer is among the ignored ones is passed over with its fade
        // unchanged. A new entry has all bits set in both masks, so it is passed over too until
        // UpdateFlare.
        if (!entry.used || (entry.layers & ~entry.ignoreLayers) == 0)
            continue;
        float target = 1.0F;
        Vector3f viewport;
        if (entry.directional)
        {
            // A directional source has no place, so a point from the camera against its direction
            // is projected instead, and the far plane is not tested.
            viewport = camera.WorldToViewportPoint(cameraPosition - entry.position);
        }
        else
        {
            viewport = camera.WorldToViewportPoint(entry.position);
            if (viewport.z >= camera.GetFar())
                target = 0.0F;
        }
        if (!IsInViewport(viewport))
            target = 0.0F;
        // Only a source on screen is worth a ray.
        if (target > 0.0F && physics != nullptr)
        {
            // RaycastAny gets the layers that do block, the inverse of the ignored ones.
            const int layerMask = int(~entry.ignoreLayers);
            bool hit;
            if (entry.directional)
            {
                hit = physics->RaycastAny(Ray(cameraPosition, -entry.position), kDirectionalRayLength, layerMask);
            }
            else
            {
                const Vector3f toSource = entry.position - cameraPosition;
                // The ray's length is the distance to the source, so that a collider behind it
                // does not hide it.
                hit = physics->RaycastAny(Ray(cameraPosition, toSource), Magnitude(toSource), layerMask);
            }
            if (hit)
                target = 0.0F;
        }
        // Both moves are clamped at their limit, so a large step cannot overshoot 0 or 1.
        float& fade = (*fades)[index];
        if (target > fade)
            fade = std::min(fade + step, 1.0F);
        else if (target < fade)
            fade = std::max(fade - step * 0.5F, 0.0F);
    }
}

void FlareManager::RenderFlares()
{
    Orvex::Material* material = GetFlareMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (shader == nullptr || camera == nullptr)
        return;

    // A near plane at 0.3 gives 0.6. The distance does not change the apparent size, because
    // Flare::Render scales sprites by depth.
    const float spriteDistance = 2.0F * camera->GetNear();
    UpdateVisibility(*camera);
    // Null for a camera that was never added or has been removed; such a camera draws no flares.
    const std::vector<float>* fades = GetFades(*camera);
    if (fades == nullptr)
        return;

    GfxDevice& device = GetGfxDevice();
    CameraSpaceDrawScope cameraSpace(device);
    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    const Texture* lastTexture = nullptr;
    const ChannelBinding* binding = nullptr;
    for (size_t index = 0; index < m_Flares.size(); ++index)
    {
        const FlareEntry& entry = m_Flares[index];
        const float fade = (*fades)[index];
        if (!entry.used || fade <= 0.0F)
            continue;
        PPtr<Flare> reference;
        reference.SetInstanceID(entry.flare);
        Flare* flare = reference;
        if (flare == nullptr)
            continue;
        // A directional source sits just beyond the near plane, opposite its
        // direction; the rotation alone takes it into camera space.
        const Vector3f viewPosition = entry.directional
                                          ? worldToCamera.MultiplyVector3(-entry.position * spriteDistance)
                                          : worldToCamera.MultiplyPoint3(entry.position);
        Texture* texture = flare->GetTexture();
        if (texture == nullptr)
            continue;
        // Neighbouring entries with the same texture share one pass setup. The texture is set
        // before the pass is applied, so that the pass picks it up.
        if (texture != lastTexture)
        {
            if (Glimmer::PropertySheet* sheet = Glimmer::GetGlobalProperties())
                sheet->SetTexture(FastPropertyName("_FlareTexture"), texture);
            binding = material->SetPassWithShader(0, shader, 0);
            lastTexture = texture;
        }
        // After a failed pass setup the binding stays null, and following flares with the same
        // texture are skipped without another try.
        if (binding != nullptr)
            flare->Render(viewPosition, fade * entry.brightness, entry.color, *binding);
    }
}
