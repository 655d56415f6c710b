// One camera's visible-light collection over 1000 point and spot lights
// beside the raw baseline of the same run: a bare loop of the same
// sphere-frustum tests over the lights' positions and radii, appending an
// entry per light. Reported per collection: the ratio of the two times and
// the lights in view.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Benchmarks/Camera/BenchmarkManagers.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
void BM_CollectVisibleLights(benchmark::State& state)
{
    const int count = int(state.range(0));
    BenchmarkRenderManagers managers = InstallBenchmarkRenderManagers();
    RenderSettings* settings = managers.settings;

    // Lights on a grid 4 apart in front of the camera (which looks along +z
    // from the origin, far plane 200), alternately point and spot, range 3;
    // a third of them off to the side, out of view.
    std::vector<Orvex::GameObject*> objects;
    for (int index = 0; index < count; ++index)
    {
        Orvex::GameObject* gameObject = MakeGameObject("Light", false);
        const float x = float(index % 30) * 4.0F - 60.0F + (index % 3 == 0 ? 400.0F : 0.0F);
        const float z = float(index / 30) * 4.0F + 5.0F;
        GetTransform(*gameObject).SetPosition(Vector3f(x, 0.0F, z));
        Light* light = static_cast<Light*>(AddComponentUnchecked(*gameObject, kClassIDLight, nullptr, nullptr));
        light->Reset();
        light->SetType(index % 2 == 0 ? kLightPoint : kLightSpot);
        light->SetRange(3.0F);
        gameObject->Activate();
        light->UpdateLightTexture();
        objects.push_back(gameObject);
    }
    Orvex::GameObject* eye = MakeGameObject("Eye");
    Camera* camera = static_cast<Camera*>(AddComponentUnchecked(*eye, kClassIDCamera, nullptr, nullptr));
    camera->SetFar(200.0F);
    ShadowCullData cullData;
    CalculateShadowCullData(*camera, Vector3f(0.0F, 0.0F, 0.0F), cullData);
    LightRegistry& registry = settings->GetLightRegistry();

    std::vector<VisibleLightEntry> entries;
    entries.reserve(size_t(count));
    const auto collectStart = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        entries.clear();
        registry.CollectVisibleLights(cullData, entries);
        benchmark::ClobberMemory();
    }
    const double collectSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - collectStart).count();
    int inView = 0;
    for (const VisibleLightEntry& entry : entries)
        inView += entry.inView;

    // The raw baseline: the same sphere tests over the same spheres.
    std::vector<Vector3f> centres;
    std::vector<float> radii;
    std::vector<Light*> lights;
    for (ListNode<Light>& node : registry.GetLights())
    {
        Light& light = *node;
        centres.push_back(light.GetWorldPosition());
        radii.push_back(light.GetType() == kLightSpot ? light.GetRange() * light.GetSpotSecant() : light.GetRange());
        lights.push_back(&light);
    }
    std::vector<VisibleLightEntry> bare;
    bare.reserve(size_t(count));
    const auto start = std::chrono::steady_clock::now();
    for (benchmark::IterationCount pass = 0; pass < state.iterations(); ++pass)
    {
        bare.clear();
        for (size_t index = 0; index < centres.size(); ++index)
        {
            VisibleLightEntry entry;
            entry.light = lights[index];
            entry.inView = IntersectSphereFrustum(centres[index], radii[index], cullData.cameraCullPlanes) ? 1 : 0;
            bare.push_back(entry);
        }
        benchmark::ClobberMemory();
    }
    const double baselineSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int bareInView = 0;
    for (const VisibleLightEntry& entry : bare)
        bareInView += entry.inView;

    state.counters["in_view"] = double(inView);
    state.counters["baseline_in_view"] = double(bareInView);
    state.counters["baseline_ns_per_collection"] = baselineSeconds * 1e9 / double(state.iterations());
    state.counters["ratio_to_baseline"] = baselineSeconds > 0.0 ? collectSeconds / baselineSeconds : 0.0;

    DestroyObjectImmediate(eye, true);
    for (Orvex::GameObject* gameObject : objects)
        DestroyObjectImmediate(gameObject, true);
    managers.Destroy();
}
} // namespace

BENCHMARK(BM_CollectVisibleLights)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
