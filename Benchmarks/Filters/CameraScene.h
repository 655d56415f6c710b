#pragma once

// The benchmarks' drawing set-up on the null device: the renderer tests'
// classes, a render manager whose current camera stands 10 units before the
// origin looking along +z, and a time manager on a manual clock.

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <utility>
#include <vector>

// A render manager whose current camera stands 10 units before the origin,
// and a time manager on a manual clock, on the null device.
class CameraScene
{
public:
    CameraScene()
    {
        InitializeRendererTests();
        m_PreviousDevice = SetGfxDevice(&m_Device);
        m_Clock.SetTime(1.0);
        m_RenderManager = Install<RenderManager>(ManagerContext::kRenderManager);
        m_Time = Install<TimeManager>(ManagerContext::kTimeManager);
        m_Time->AfterLoad(kAfterLoadDefault);
        m_Time->Update();
        m_Time->Update();
        m_CameraObject = MakeGameObject("Camera");
        GetTransform(*m_CameraObject).SetPosition(Vector3f(0.0F, 0.0F, -10.0F));
        m_Camera = static_cast<Camera*>(AddComponentUnchecked(*m_CameraObject, kClassIDCamera, nullptr, nullptr));
        m_RenderManager->SetCurrentCamera(m_Camera);
    }
    ~CameraScene()
    {
        m_RenderManager->SetCurrentCamera(nullptr);
        DestroyObjectImmediate(m_CameraObject, false);
        for (auto it = m_Installed.rbegin(); it != m_Installed.rend(); ++it)
        {
            GameManager* manager = GetGameManagerIfExists(it->first);
            SetGameManager(it->first, it->second);
            DestroySingleObject(manager);
        }
        SetGfxDevice(m_PreviousDevice);
    }
    CameraScene(const CameraScene&) = delete;
    CameraScene& operator=(const CameraScene&) = delete;

    void NextFrame()
    {
        m_Clock.Advance(1.0 / 60.0);
        m_Time->Update();
    }
    const Matrix4x4f& WorldToCamera() const { return m_Camera->GetWorldToCameraMatrix(); }

private:
    template <class T> T* Install(int slot)
    {
        m_Installed.emplace_back(slot, GetGameManagerIfExists(slot));
        T* manager = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManager(slot, manager);
        return manager;
    }

    GfxDeviceNull m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
    ManualPlatformClock m_Clock;
    ScopedPlatformClock m_ClockScope{m_Clock};
    RenderManager* m_RenderManager = nullptr;
    TimeManager* m_Time = nullptr;
    Orvex::GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<std::pair<int, GameManager*>> m_Installed;
};
