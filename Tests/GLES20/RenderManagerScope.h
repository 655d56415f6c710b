#pragma once

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Misc/ScreenManager.h"

// A render manager with a 64 x 48 window in the surface's lower-left corner,
// installed as the level's while the scope lives; back-buffer rects flip
// against the same height. The previous manager comes back at the end.
class RenderManagerScope
{
public:
    RenderManagerScope()
    {
        m_PreviousManager = GetGameManagerIfExists(ManagerContext::kRenderManager);
        m_Manager = static_cast<RenderManager*>(
            Object::Produce(kClassIDRenderManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManager(ManagerContext::kRenderManager, m_Manager);
        if (GetScreenManagerPtr() == nullptr)
        {
            InitScreenManager();
            m_OwnsScreenManager = true;
        }
        GetScreenManager().SetCurrentSize(64, 48);
        m_Manager->SetWindowRect(Rectf(0.0F, 0.0F, 64.0F, 48.0F));
    }
    ~RenderManagerScope()
    {
        DestroySingleObject(m_Manager);
        SetGameManager(ManagerContext::kRenderManager, m_PreviousManager);
        if (m_OwnsScreenManager)
            ReleaseScreenManager();
    }
    RenderManagerScope(const RenderManagerScope&) = delete;
    RenderManagerScope& operator=(const RenderManagerScope&) = delete;

    RenderManager& Get() { return *m_Manager; }

private:
    RenderManager* m_Manager = nullptr;
    GameManager* m_PreviousManager = nullptr;
    bool m_OwnsScreenManager = false;
};
