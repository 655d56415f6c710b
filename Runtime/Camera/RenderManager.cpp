#include "Runtime/Camera/RenderManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/ScreenManager.h"

#include <algorithm>

namespace
{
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
        RemoveID(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(reference);
        return;
    }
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
    target.insert(position, reference);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    const PPtr<Camera> reference = MakeReference(camera);
    const InstanceID id = reference.GetInstanceID();
    RemoveID(m_CamerasToAdd, id);
    RemoveID(m_CamerasToRemove, id);
    if (m_InsideRenderOrCull)
    {
        m_CamerasToRemove.push_back(reference);
    }
    else
    {
        RemoveID(m_Cameras, id);
        RemoveID(m_OffscreenCameras, id);
    }
    if (camera == m_CurrentCamera)
        m_CurrentCamera = m_Cameras.empty() ? nullptr : static_cast<Camera*>(m_Cameras.front());
}

void RenderManager::ApplyPendingCameraChanges()
{
    // Each call edits the pending lists: work on copies.
    const CameraContainer removals = m_CamerasToRemove;
    for (const PPtr<Camera>& entry : removals)
        if (Camera* camera = entry)
            RemoveCamera(camera);
    m_CamerasToRemove.clear();
    const CameraContainer additions = m_CamerasToAdd;
    for (const PPtr<Camera>& entry : additions)
        if (Camera* camera = entry)
            AddCamera(camera);
    m_CamerasToAdd.clear();
}

void RenderManager::SetWindowRect(const Rectf& window)
{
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

void RenderManager::InitializeClass()
{
    SetWindowRectReceiver(
        [](const Rectf& rect)
        {
            if (RenderManager* manager = GetRenderManagerPtr())
                manager->SetWindowRect(rect);
        });
    RenderTextureSeams& seams = GetRenderTextureSeams();
    seams.getWindowRect = []
    {
        RenderManager* manager = GetRenderManagerPtr();
        return manager != nullptr ? manager->GetWindowRect() : Rectf(0.0F, 0.0F, 128.0F, 128.0F);
    };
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
    return static_cast<RenderManager&>(GetGameManager(ManagerContext::kRenderManager));
}

RenderManager* GetRenderManagerPtr()
{
    return static_cast<RenderManager*>(GetGameManagerIfExists(ManagerContext::kRenderManager));
}
