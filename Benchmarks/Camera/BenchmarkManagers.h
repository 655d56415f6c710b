#pragma once

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

// Boots the object model through the renderer tests' support and installs a
// render manager with a 480 × 320 window and default render settings, which
// the light benchmarks destroy when they are done.
struct BenchmarkRenderManagers
{
    RenderManager* manager;
    RenderSettings* settings;

    void Destroy()
    {
        SetGameManager(ManagerContext::kRenderSettings, nullptr);
        DestroySingleObject(settings);
        SetGameManager(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(manager);
    }
};

inline BenchmarkRenderManagers InstallBenchmarkRenderManagers()
{
    InitializeRendererTests();
    RenderManager* manager =
        static_cast<RenderManager*>(Object::Produce(kClassIDRenderManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManager(ManagerContext::kRenderManager, manager);
    manager->SetWindowRect(Rectf(0.0F, 0.0F, 480.0F, 320.0F));
    RenderSettings* settings =
        static_cast<RenderSettings*>(Object::Produce(kClassIDRenderSettings, 0, kMemBaseObject, kCreateObjectDefault));
    settings->Reset();
    SetGameManager(ManagerContext::kRenderSettings, settings);
    return {manager, settings};
}
