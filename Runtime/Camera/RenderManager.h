#pragma once

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <list>

class Camera;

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
    Camera* m_CurrentCamera = nullptr;
    CameraContainer m_Cameras;
    CameraContainer m_OffscreenCameras;
    CameraContainer m_CamerasToAdd;
    CameraContainer m_CamerasToRemove;
    bool m_InsideRenderOrCull = false;
    Rectf m_WindowRect{0.0F, 0.0F, 128.0F, 128.0F};
    RectInt m_CurrentViewPort{0, 0, 128, 128};
};

template <class TransferFunction> void RenderManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

RenderManager& GetRenderManager();
RenderManager* GetRenderManagerPtr();
