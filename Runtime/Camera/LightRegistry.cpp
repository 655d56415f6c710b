/*
 * Keeps a linked list of lights, remembers the brightest eligible directional one as the main
 * light, and gathers per camera the lights that may touch its view. Adding, removing or updating a
 * light re-ranks the main light through one shared brightness measure. A collection runs from
 * BeginVisibleLights to EndVisibleLights, either at once into the registry's own array or as a job
 * that finds its input and output through file-level pointers. A threaded result may be read only
 * after WaitForThreadedCollection and before EndVisibleLights.
 */
#include "Runtime/Camera/LightRegistry.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Plane.h"

#include <algorithm>
#include <limits>

namespace
{
// The threaded collection's output and its input record: one collection at a
// time in the process. The output points at gThreadedStorage while a
// collection is open, null otherwise; the storage keeps its capacity.
std::vector<VisibleLightEntry> gThreadedStorage;
std::vector<VisibleLightEntry>* gThreadedVisibleLights = nullptr;
const ShadowCullData* gLightCullData = nullptr;

// Zero marks a light that cannot be the main light, since UpdateMainLight accepts only values
// above 0. White at intensity 1 gives 0.3 + 0.59 + 0.11 = 1, or 16 with shadows, so a shadowed
// white light at 0.1 (1.6) still beats an unshadowed one at 1.5.
float Brightness(const Light& light)
{
    if (light.GetType() != kLightDirectional || light.GetRenderMode() == kLightRenderModeAlwaysVertex ||
        light.GetEffectiveLightmapping() == kLightmappingBakedOnly)
        return 0.0F;
    const ColorRGBAf& color = light.GetColor();
    float brightness = (0.3F * color.r + 0.59F * color.g + 0.11F * color.b) * light.GetIntensity();
    if (light.GetShadows().m_Type != 0)
        brightness *= 16.0F;
    return brightness;
}
} // namespace

LightRegistry::LightRegistry() = default;

LightRegistry::~LightRegistry()
{
    // An open collection is closed: its job is waited for and the
    // process-wide array let go.
    if (m_Collecting)
        EndVisibleLights();
    m_VisibleLights.clear();
    m_VisibleLights.shrink_to_fit();
    // Unlinking the front node is what shortens the list and ends the loop. Clearing the back
    // pointer keeps a surviving light from pointing at a destroyed registry.
    while (!m_Lights.empty())
    {
        Light& light = *m_Lights.front();
        light.GetListNode().RemoveFromList();
        light.SetRegistry(nullptr);
    }
    m_MainLight = nullptr;
}

void LightRegistry::AddLight(Light& light)
{
    light.GetListNode().RemoveFromList();
    m_Lights.push_back(light.GetListNode());
    light.SetRegistry(this);
    UpdateMainLight(light);
}

void LightRegistry::RemoveLight(Light& light)
{
    light.GetListNode().RemoveFromList();
    light.SetRegistry(nullptr);
    // The light must already be unlinked here, because the recomputation walks the list and could
    // choose it again.
    if (m_MainLight == &light)
        RecomputeMainLight();
}

void LightRegistry::UpdateMainLight(Light& light)
{
    const float brightness = Brightness(light);
    // Only the winner's brightness is stored, so when it drops the runner-up is unknown. If the
    // main light falls from 2 to 0.5 while another stands at 1, only a full pass finds that other
    // light.
    if (m_MainLight == &light && brightness < m_MainLightBrightness)
    {
        RecomputeMainLight();
        return;
    }
    if ((m_MainLight == nullptr || brightness > m_MainLightBrightness) && brightness > 0.0F)
    {
        m_MainLight = &light;
        m_MainLightBrightness = brightness;
    }
}

void LightRegistry::RecomputeMainLight()
{
    // Resetting first lets UpdateMainLight rank from nothing and keeps its dimmed-light branch
    // from calling back into this method. With no eligible light the result stays null and 0.
    m_MainLight = nullptr;
    m_MainLightBrightness = 0.0F;
    for (ListNode<Light>& node : m_Lights)
        UpdateMainLight(*node);
}

// Appends without clearing, so callers empty the array first. Lights outside the view are appended
// too, with inView 0, so readers must test that flag. In a threaded collection this runs on the
// job, so the light list must not change until the job has been waited for.
void LightRegistry::CollectVisibleLights(const ShadowCullData& cullData, std::vector<VisibleLightEntry>& out)
{
    const float infinity = std::numeric_limits<float>::infinity();
    Plane cameraPlane;
    cameraPlane.SetNormalAndPosition(cullData.viewDir, cullData.eyePos);
    // Without a camera the far distance is infinite and the far test below rejects no spot light.
    const float farClip = cullData.camera != nullptr ? cullData.camera->GetFar() : infinity;

    for (ListNode<Light>& node : m_Lights)
    {
        Light& light = *node.GetData();
        if (light.GetEffectiveLightmapping() == kLightmappingBakedOnly || light.GetCullingMask() == 0)
            continue;
        VisibleLightEntry entry;
        entry.light = &light;
        if (light.GetType() == kLightDirectional)
        {
            entry.inView = 1;
            entry.viewDepth = -infinity;
            entry.boundsCenter = Vector3f(0.0F, 0.0F, 0.0F);
            entry.boundsExtent = Vector3f(infinity, infinity, infinity);
            out.push_back(entry);
            continue;
        }

        // A point light needs only its position; a spot light its whole
        // matrix for the cone's corners.
        Transform* transform = light.GetGameObject().QueryTransform();
        // A light without a transform is treated as standing at the origin, unrotated.
        Matrix4x4f localToWorld = Matrix4x4f::identity;
        Vector3f position(0.0F, 0.0F, 0.0F);
        if (transform != nullptr)
        {
            if (light.GetType() == kLightSpot)
            {
                localToWorld = transform->GetLocalToWorldMatrixNoScale();
                position = localToWorld.GetPosition();
            }
            else
                position = transform->GetPosition();
        }
        // The sphere for a spot light is widened by its secant: range 10 with secant 1.2 gives
        // radius 12.
        float radius = light.GetRange();
        if (light.GetType() == kLightSpot)
            radius *= light.GetSpotSecant();
        entry.inView = IntersectSphereFrustum(position, radius, cullData.cameraCullPlanes) ? 1 : 0;
        entry.viewDepth = cameraPlane.GetDistanceToPoint(position);
        if (light.GetType() == kLightSpot)
        {
            Vector3f corners[5];
            CalculateSpotLightCorners(light, localToWorld, corners);
            float nearest = cameraPlane.GetDistanceToPoint(corners[0]);
            Vector3f minimum = corners[0];
            Vector3f maximum = corners[0];
            for (int index = 1; index < 5; ++index)
            {
                nearest = std::min(nearest, cameraPlane.GetDistanceToPoint(corners[index]));
                minimum = Vector3f(std::min(minimum.x, corners[index].x), std::min(minimum.y, corners[index].y),
                                   std::min(minimum.z, corners[index].z));
                maximum = Vector3f(std::max(maximum.x, corners[index].x), std::max(maximum.y, corners[index].y),
                                   std::max(maximum.z, corners[index].z));
            }
            // The corners and the sphere each give a nearest depth, and the larger is the tighter
            // bound. With the light at depth 120, radius 30 and nearest corner 95, the result is
            // max(95, 90) = 95, so a far plane at 92 drops a light that the sphere alone would
            // keep.
            nearest = std::max(nearest, entry.viewDepth - radius);
            if (nearest > farClip)
                entry.inView = 0;
            entry.boundsCenter = (minimum + maximum) * 0.5F;
            entry.boundsExtent = (maximum - minimum) * 0.5F;
        }
        else
        {
            entry.boundsCenter = position;
            entry.boundsExtent = Vector3f(radius, radius, radius);
        }
        out.push_back(entry);
    }
}

// Only the registry arrives as the argument. Both file-level pointers must be set before the job
// is submitted or called directly.
void* LightRegistry::CollectJob(void* userData)
{
    LightRegistry* registry = static_cast<LightRegistry*>(userData);
    registry->CollectVisibleLights(*gLightCullData, *gThreadedVisibleLights);
    return nullptr;
}

void LightRegistry::BeginVisibleLights(const ShadowCullData& cullData, bool threaded)
{
    m_Threaded = threaded;
    m_Collecting = true;
    gLightCullData = &cullData;
    if (!threaded)
    {
        m_VisibleLights.clear();
        CollectVisibleLights(cullData, m_VisibleLights);
        // Set by the inline path only; a threaded collection is known to be complete by waiting
        // for it.
        m_Collected = true;
        return;
    }
    // A collection left open is finished before its array is reused.
    WaitForThreadedCollection();
    gThreadedStorage.clear();
    gThreadedVisibleLights = &gThreadedStorage;
    JobScheduler* scheduler = GetJobScheduler();
    m_JobGroup = scheduler != nullptr ? scheduler->BeginGroup(1) : -1;
    // The -1 test comes first, so a null scheduler is never dereferenced.
    if (m_JobGroup == -1 || !scheduler->SubmitJob(m_JobGroup, &LightRegistry::CollectJob, this, nullptr))
    {
        // Without a scheduler (or a group) the job runs here.
        if (m_JobGroup != -1)
            scheduler->WaitForGroup(m_JobGroup);
        // With no group recorded, later waits return at once, as the collection is complete when
        // CollectJob returns.
        m_JobGroup = -1;
        CollectJob(this);
    }
}

// Can be called repeatedly: the group is forgotten after the first wait.
void LightRegistry::WaitForThreadedCollection()
{
    if (m_JobGroup == -1)
        return;
    if (JobScheduler* scheduler = GetJobScheduler())
        scheduler->WaitForGroup(m_JobGroup);
    m_JobGroup = -1;
}

void LightRegistry::EndVisibleLights()
{
    // The job writes the array until its group is done: wait before freeing.
    WaitForThreadedCollection();
    m_Threaded = false;
    // The job dereferences both pointers, so they are cleared only after the wait. The threaded
    // storage keeps its entries until the next threaded BeginVisibleLights empties it.
    gLightCullData = nullptr;
    gThreadedVisibleLights = nullptr;
    m_Collecting = false;
    m_Collected = false;
    // The capacity stays for the next camera render.
    m_VisibleLights.clear();
}

// Non-null as soon as the collection opens, so the pointer alone does not show that the job has
// finished.
const std::vector<VisibleLightEntry>* LightRegistry::GetThreadedVisibleLights()
{
    return gThreadedVisibleLights;
}
