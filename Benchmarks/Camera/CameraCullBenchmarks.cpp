// Camera::Cull over a grid of test renderers (one camera, no
// OnWillRenderObject receivers) beside the raw baseline of the same run: a
// bare loop of the same AABB-plane tests over the renderers' world boxes plus
// a copy of as many TransformInfo records as the cull finds visible.
// Reported per cull: the ratio of the two times and the visible count.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
void BM_CameraCull(benchmark::State& state)
{
    const int count = int(state.range(0));
    SceneTestBase fixture;
    const int side = int(std::ceil(std::sqrt(double(count))));
    std::vector<TestRenderer*> renderers;
    for (int index = 0; index < count; ++index)
    {
        // Boxes 2 apart on x and z; the camera at the origin looks down +z
        // and sees about half of them.
        const float x = float(index % side) * 2.0F - float(side);
        const float z = float(index / side) * 2.0F + 1.0F;
        renderers.push_back(fixture.Place("Box", Vector3f(x, 0.0F, z)).renderer);
    }
    Renderer::UpdateAllRenderers();
    Orvex::GameObject* eye = MakeGameObject("Eye");
    fixture.Track(eye);
    Camera* camera = static_cast<Camera*>(AddComponentUnchecked(*eye, kClassIDCamera, nullptr, nullptr));
    camera->SetFar(float(side) * 2.0F);

    size_t visible = 0;
    const auto cullStart = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        camera->Cull();
        visible = camera->GetVisibleNodes().size();
        benchmark::ClobberMemory();
    }
    const double cullSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - cullStart).count();

    // The raw baseline: the same plane tests over the same boxes, then a copy
    // of as many placement records.
    CullingParameters params;
    camera->CalculateCullingParameters(params, false);
    std::vector<AABB> boxes;
    std::vector<TransformInfo> infos;
    for (TestRenderer* renderer : renderers)
    {
        boxes.push_back(renderer->GetTransformInfo().worldAABB);
        infos.push_back(renderer->GetTransformInfo());
    }
    std::vector<TransformInfo> copies;
    copies.reserve(infos.size());
    size_t sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (benchmark::IterationCount pass = 0; pass < state.iterations(); ++pass)
    {
        copies.clear();
        for (size_t index = 0; index < boxes.size(); ++index)
            if (IntersectAABBPlanes(boxes[index], params.cullingPlanes, params.cullingPlaneCount))
                copies.push_back(infos[index]);
        sink += copies.size();
        benchmark::ClobberMemory();
    }
    const double baselineSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(sink);

    state.counters["visible"] = double(visible);
    state.counters["baseline_visible"] = double(copies.size());
    state.counters["baseline_ns_per_cull"] = baselineSeconds * 1e9 / double(state.iterations());
    state.counters["ratio_to_baseline"] = baselineSeconds > 0.0 ? cullSeconds / baselineSeconds : 0.0;
}
} // namespace

BENCHMARK(BM_CameraCull)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
