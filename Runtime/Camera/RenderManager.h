#pragma once

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include "Runtime/Utilities/LinkedList.h"

#include <list>

class Camera;
class MonoBehaviour;

// Holds the cameras in drawing order: those that render into textures, and
// the on-screen ones. Cameras are kept by instance ID and resolved when used;
// entries that no longer resolve are passed over. Changes asked while a
// camera loop runs wait in the pending lists until the loop ends. Also keeps
// the window rect cameras measure their viewports against and the camera
// being culled or rendered. Main thread only.
class RenderManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(RenderManager, GlobalGameManager, kClassIDRenderManager, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::list<PPtr<Camera>> CameraContainer;

    RenderManager(MemLabel label, ObjectCreationMode mode);
    ~RenderManager() override;

    // Inserts before the first camera of greater depth in the list its target
    // texture selects (equal depths keep the order of adding).
    void AddCamera(Camera* camera);
    // Null stands for instance ID 0. Removing the current camera makes the
    // first on-screen camera current.
    void RemoveCamera(Camera* camera);
    // The removals, then the additions asked during a camera loop.
    void ApplyPendingCameraChanges();

    // Once a frame: every off-screen camera culls and renders, in order; the
    // current viewport is put back afterwards.
    void RenderOffscreenCameras();
    // Once a frame (and per screenshot pass): every on-screen camera between
    // the scene's begin and end of a camera render, culled and, when still
    // enabled, rendered. Removals from the scene still waiting afterwards
    // (asked during an off-screen camera's callbacks) are applied then.
    void RenderCameras();

    // Drawn by the render loops when they reach queue; equal queues keep the
    // order of adding.
    void AddRenderable(Renderable* renderable, int queue);
    // Every entry of renderable.
    void RemoveRenderable(Renderable* renderable);
    const RenderableMap& GetRenderables() const { return m_Renderables; }

    // The script behaviours with OnRenderObject; a behaviour's own node
    // links it, and unlinking the node leaves the list.
    void AddOnRenderObject(ListNode<MonoBehaviour>& node) { m_OnRenderObjectCallbacks.push_back(node); }
    // After a camera draws: each behaviour in order gets its pending Start,
    // then OnRenderObject; behaviours may leave the list meanwhile.
    void RenderOnRenderObjectCallbacks();

    // Re-derives the implicit aspect of every on-screen camera.
    void SetWindowRect(const Rectf& window);
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    const RectInt& GetCurrentViewPort() const { return m_CurrentViewPort; }
    void SetCurrentViewPort(const RectInt& viewport) { m_CurrentViewPort = viewport; }
    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }
    // True while a camera loop runs (the render loops of the drawing code set
    // it).
    void SetInsideRenderOrCull(bool inside) { m_InsideRenderOrCull = inside; }
    bool IsInsideRenderOrCull() const { return m_InsideRenderOrCull; }

    const CameraContainer& GetOnscreenCameras() const { return m_Cameras; }
    const CameraContainer& GetOffscreenCameras() const { return m_OffscreenCameras; }
    const CameraContainer& GetCamerasToAdd() const { return m_CamerasToAdd; }
    const CameraContainer& GetCamerasToRemove() const { return m_CamerasToRemove; }

    static void RegisterClass();
    // Connects the window-rect receiver and the render textures' seams.
    static void InitializeClass();

private:
    void RenderCameraList(CameraContainer& cameras, bool sceneCameraRender);

    Camera* m_CurrentCamera = nullptr;
    CameraContainer m_Cameras;
    CameraContainer m_OffscreenCameras;
    CameraContainer m_CamerasToAdd;
    CameraContainer m_CamerasToRemove;
    bool m_InsideRenderOrCull = false;
    Rectf m_WindowRect{0.0F, 0.0F, 128.0F, 128.0F};
    RectInt m_CurrentViewPort{0, 0, 128, 128};
    RenderableMap m_Renderables;
    List<ListNode<MonoBehaviour>> m_OnRenderObjectCallbacks;
};

template <class TransferFunction> void RenderManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

RenderManager& GetRenderManager();
RenderManager* GetRenderManagerPtr();
