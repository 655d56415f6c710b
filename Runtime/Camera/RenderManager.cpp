/*
 * Keeps cameras in two lists ordered by depth, one for those with a target texture and one for the
 * rest, and drives culling and rendering over them. RenderCameraList is the loop both share: while
 * it runs, m_InsideRenderOrCull turns AddCamera and RemoveCamera into requests on the pending
 * lists, and ApplyPendingCameraChanges replays them once the flag is down. InitializeClass hooks
 * the frame steps and some small queries into the player loop, script, shader and render texture
 * code. Those hooks look the manager up at call time, so they can be installed before one exists.
 */
#include "Runtime/Camera/RenderManager.h"

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponentSeams.h"

#include <algorithm>

namespace
{
// Matches by instance ID rather than by pointer, so an entry whose camera no longer resolves can
// still be taken out. An ID that is not in the list changes nothing.
void RemoveID(RenderManager::CameraContainer& list, InstanceID id)
{
    list.remove_if([id](const PPtr<Camera>& entry) { return entry.GetInstanceID() == id; });
}

PPtr<Camera> MakeReference(Camera* camera)
{
    return PPtr<Camera>(camera);
}
} // namespace

RenderManager::RenderManager(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

RenderManager::~RenderManager() = default;

void RenderManager::AddCamera(Camera* camera)
{
    const PPtr<Camera> reference = MakeReference(camera);
    const InstanceID id = reference.GetInstanceID();
    if (m_InsideRenderOrCull)
    {
        // The latest request wins: adding cancels a waiting removal. A camera asked for twice
        // waits twice, but the replay leaves one entry, since the second AddCamera takes out what
        // the first put in.
        RemoveID(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(reference);
        return;
    }
    // Taken out of both lists first, so adding a camera again moves it to where its present target
    // texture and depth put it. With depths 0, 1, 2 listed, a new camera of depth 1 stops the
    // search at 2 and the order becomes 0, 1, new, 2.
    RemoveID(m_CamerasToAdd, id);
    RemoveID(m_CamerasToRemove, id);
    RemoveID(m_Cameras, id);
    RemoveID(m_OffscreenCameras, id);
    if (camera == nullptr)
        return;

    const bool offscreen = static_cast<RenderTexture*>(camera->GetTargetTexture()) != nullptr;
    CameraContainer& target = offscreen ? m_OffscreenCameras : m_Cameras;
    // Before the first camera of greater depth; unresolved entries are
    // passed over.
    auto position = std::find_if(target.begin(), target.end(),
                                 [camera](const PPtr<Camera>& entry)
                                 {
                                     const Camera* other = entry;
                                     return other != nullptr && other->GetDepth() > camera->GetDepth();
                                 });
    // When no listed camera is deeper, position is the end and the camera is appended.
    target.insert(position, reference);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    const PPtr<Camera> reference = MakeReference(camera);
    const InstanceID id = reference.GetInstanceID();
    // Clearing the ID from both pending lists keeps a camera from waiting for an addition and a
    // removal at once.
    RemoveID(m_CamerasToAdd, id);
    RemoveID(m_CamerasToRemove, id);
    if (m_InsideRenderOrCull)
    {
        // The running loop may stand on this very entry; erasing it now would invalidate the
        // loop's iterator.
        m_CamerasToRemove.push_back(reference);
    }
    else
    {
        RemoveID(m_Cameras, id);
        RemoveID(m_OffscreenCameras, id);
    }
    // Comes after the erasing, so outside a loop the front entry is a camera that stays. A front
    // entry that does not resolve gives null as well.
    if (camera == m_CurrentCamera)
        m_CurrentCamera = m_Cameras.empty() ? nullptr : static_cast<Camera*>(m_Cameras.front());
}

void RenderManager::ApplyPendingCameraChanges()
{
    // Each call edits the pending lists: work on copies.
    const CameraContainer removals = m_CamerasToRemove;
    // Needs m_InsideRenderOrCull to be false: otherwise RemoveCamera and AddCamera would just
    // queue their cameras again, and the clear after each loop would lose the requests.
    for (const PPtr<Camera>& entry : removals)
        if (Camera* camera = entry)
            RemoveCamera(camera);
    // What is left here are entries whose camera no longer resolves, which the loop passed over.
    m_CamerasToRemove.clear();
    const CameraContainer additions = m_CamerasToAdd;
    for (const PPtr<Camera>& entry : additions)
        if (Camera* camera = entry)
            AddCamera(camera);
    m_CamerasToAdd.clear();
}

void RenderManager::RenderCameraList(CameraContainer& cameras, bool sceneCameraRender)
{
    static const std::string kNoTag;
    // Changes to the lists wait in the pending lists meanwhile, so the list
    // stays as it is.
    m_InsideRenderOrCull = true;
    for (const PPtr<Camera>& entry : cameras)
    {
        // Begin and end surround an entry even when its camera is null or disabled. The scene is
        // looked up again for the end, as the camera's callbacks have run in between.
        if (sceneCameraRender)
            if (Orvex::Scene* scene = Orvex::GetScenePtr())
                scene->BeginCameraRender();
        Camera* camera = entry;
        // Set before culling, so that code called from Cull and Render finds the camera it works
        // for. It is not put back afterwards: the last entry's camera stays current, even a null
        // one, unless a waiting removal replaces it.
        m_CurrentCamera = camera;
        if (camera != nullptr && camera->GetEnabled())
        {
            camera->Cull();
            // OnPreCull may have disabled it, or destroyed it: resolved anew.
            camera = entry;
            if (camera != nullptr && camera->GetEnabled())
                camera->Render(Camera::kRenderFlagSetRenderTarget, nullptr, kNoTag);
        }
        if (sceneCameraRender)
            if (Orvex::Scene* scene = Orvex::GetScenePtr())
                scene->EndCameraRender();
    }
    m_InsideRenderOrCull = false;
    ApplyPendingCameraChanges();
}

void RenderManager::RenderOffscreenCameras()
{
    const RectInt viewport = m_CurrentViewPort;
    RenderCameraList(m_OffscreenCameras, false);
    m_CurrentViewPort = viewport;
}

void RenderManager::RenderCameras()
{
    RenderCameraList(m_Cameras, true);
    // A removal asked while an off-screen camera held the scene's lock waits
    // for an end of camera render, which only on-screen cameras run: without
    // one it would wait for ever while the node still names its renderer.
    Orvex::Scene* scene = Orvex::GetScenePtr();
    if (scene != nullptr && !scene->IsLocked() && !scene->GetPendingRemovals().empty())
        scene->EndCameraRender();
}

void RenderManager::AddRenderable(Renderable* renderable, int queue)
{
    // Inserted after the entries of an equal key.
    m_Renderables.emplace(queue, renderable);
}

void RenderManager::RemoveRenderable(Renderable* renderable)
{
    // The map is keyed by queue, so finding a renderable takes a walk over the whole map; one
    // added under queues 1000 and 3000 loses both entries.
    std::erase_if(m_Renderables, [renderable](const auto& entry) { return entry.second == renderable; });
}

void RenderManager::RenderOnRenderObjectCallbacks()
{
    if (m_OnRenderObjectCallbacks.empty())
        return;
    // Each behaviour goes back to the list just before it is handled, so it
    // may leave the list (or others may) meanwhile.
    List<ListNode<MonoBehaviour>> pending;
    // With the waiting nodes moved to a local list, a behaviour that joins during the calls lands
    // in the member list and is first called in the next run. The loop ends because linking a node
    // into the member list takes it out of pending.
    pending.swap(m_OnRenderObjectCallbacks);
    while (!pending.empty())
    {
        ListNode<MonoBehaviour>& node = pending.front();
        m_OnRenderObjectCallbacks.push_back(node);
        node->CallRenderObject();
    }
}

void RenderManager::SetWindowRect(const Rectf& window)
{
    // Stored before the cameras update, so one that asks for the window rect meanwhile gets the
    // new value.
    m_WindowRect = window;
    for (const PPtr<Camera>& entry : m_Cameras)
        if (Camera* camera = entry)
            camera->UpdateImplicitAspect();
}

static Object* ProduceRenderManager(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<RenderManager>(label, mode, __FILE__, __LINE__);
}

void RenderManager::RegisterClass()
{
    RegisterDerivedClass<RenderManager>(&ProduceRenderManager);
}

namespace
{
void RenderOffscreenCamerasStep()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RenderOffscreenCameras();
}

void RenderCamerasStep()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RenderCameras();
}

// What a grab pass reads of the camera being drawn.
bool GetCurrentCameraForGrab(Glimmer::GrabCameraInfo& out)
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    // On false, out has not been written, so the caller must not read it.
    if (camera == nullptr)
        return false;
    out.hdr = camera->GetUsesHDR();
    // The two rectangles have different sources: this one is the manager's current viewport in
    // whole numbers, pixelRect is the camera's own viewport rect in floats.
    const RectInt& viewport = manager->GetCurrentViewPort();
    out.screenViewport[0] = float(viewport.x);
    out.screenViewport[1] = float(viewport.y);
    out.screenViewport[2] = float(viewport.width);
    out.screenViewport[3] = float(viewport.height);
    const Rectf pixels = camera->GetScreenViewportRect();
    out.pixelRect[0] = pixels.x;
    out.pixelRect[1] = pixels.y;
    out.pixelRect[2] = pixels.width;
    out.pixelRect[3] = pixels.height;
    out.projection = camera->GetProjectionMatrix();
    out.intermediate = camera->GetCurrentTargetTexture();
    out.target = camera->GetTargetTexture();
    return true;
}
} // namespace

void RenderManager::InitializeClass()
{
    PlayerLoopSeams& loop = GetPlayerLoopSeams();
    loop.renderOffscreenCameras = &RenderOffscreenCamerasStep;
    loop.renderCameras = &RenderCamerasStep;
    GetScriptComponentSeams().addToRenderObjectList = [](MonoBehaviour& behaviour)
    {
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->AddOnRenderObject(behaviour.GetRenderObjectNode());
    };
    Glimmer::GetGlimmerSeams().getCurrentCamera = &GetCurrentCameraForGrab;
    SetWindowRectReceiver(
        [](const Rectf& rect)
        {
            if (RenderManager* manager = GetRenderManagerPtr())
                manager->SetWindowRect(rect);
        });
    RenderTextureSeams& seams = GetRenderTextureSeams();
    // Without a manager the answer is the 128 by 128 rect that a new manager also starts with.
    seams.getWindowRect = []
    {
        RenderManager* manager = GetRenderManagerPtr();
        return manager != nullptr ? manager->GetWindowRect() : Rectf(0.0F, 0.0F, 128.0F, 128.0F);
    };
    // The rect is the manager's current viewport; the current camera only has to exist. On false,
    // rect keeps the caller's value.
    seams.getCurrentCameraPixelRect = [](Rectf& rect)
    {
        RenderManager* manager = GetRenderManagerPtr();
        if (manager == nullptr || manager->GetCurrentCamera() == nullptr)
            return false;
        const RectInt& viewport = manager->GetCurrentViewPort();
        rect = Rectf(float(viewport.x), float(viewport.y), float(viewport.width), float(viewport.height));
        return true;
    };
}

IMPLEMENT_OBJECT_SERIALIZE(RenderManager)

RenderManager& GetRenderManager()
{
    // The cast is unchecked and relies on the kRenderManager slot holding a RenderManager. Code
    // that may run without a manager uses GetRenderManagerPtr and tests for null.
    return static_cast<RenderManager&>(GetGameManager(ManagerContext::kRenderManager));
}

RenderManager* GetRenderManagerPtr()
{
    return static_cast<RenderManager*>(GetGameManagerIfExists(ManagerContext::kRenderManager));
}
