// The camera-facing strips on the null device. A 1000-point world-space line
// drawn through LineRenderer::Render (the point copy, the chunk, the strip
// and the draw) beside, in the same run, the raw baseline: one plain loop
// that computes the same vertices (camera transform, side offset, colour
// blend) into an array. A 500-point trail's end-of-frame update (one point
// recorded, one expired) and draw, beside the same plain loop over 500
// points. Reported: points per second of both and their ratio.

#include "Benchmarks/Filters/CameraScene.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
Vector3f SpiralPoint(int i)
{
    const float angle = float(i) * 0.05F;
    return Vector3f(std::cos(angle) * 3.0F, std::sin(angle) * 3.0F, float(i) * 0.01F);
}

// The vertices of the strip, written plainly: what the line's draw computes,
// without the renderer around it.
void BareStripLoop(const std::vector<Vector3f>& points, const Matrix4x4f& worldToCamera, StripVertex* out)
{
    const int count = int(points.size());
    const ColorRGBAf start(1.0F, 0.0F, 0.0F, 1.0F);
    const ColorRGBAf end(0.0F, 0.0F, 1.0F, 1.0F);
    Vector3f next = worldToCamera.MultiplyPoint3(points[0]);
    Vector3f direction = next - worldToCamera.MultiplyPoint3(points[1]);
    for (int i = 0; i < count; ++i)
    {
        const float t = float(i) / float(count - 1);
        const Vector3f center = next;
        if (i + 1 < count)
        {
            next = worldToCamera.MultiplyPoint3(points[size_t(i) + 1]);
            direction = center - next;
        }
        const Vector2f offset = CalculateSideOffset(center, direction, (t * 0.1F + (1.0F - t) * 0.4F) * 0.5F);
        const ColorRGBA32 color = ColorRGBA32::FromColorRGBAf(Lerp(start, end, t));
        out[2 * i] =
            StripVertex{Vector3f(center.x - offset.x, center.y - offset.y, center.z), color, Vector2f(t, 1.0F)};
        out[2 * i + 1] =
            StripVertex{Vector3f(center.x + offset.x, center.y + offset.y, center.z), color, Vector2f(t, 0.0F)};
    }
}

void ReportAgainstBaseline(benchmark::State& state, int points, double seconds, const std::vector<Vector3f>& world,
                           const Matrix4x4f& worldToCamera)
{
    std::vector<StripVertex> vertices(world.size() * 2);
    const auto start = std::chrono::steady_clock::now();
    for (benchmark::IterationCount pass = 0; pass < state.iterations(); ++pass)
    {
        BareStripLoop(world, worldToCamera, vertices.data());
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    const double baseline = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double total = double(points) * double(state.iterations());
    state.counters["points_per_s"] = seconds > 0.0 ? total / seconds : 0.0;
    state.counters["baseline_points_per_s"] = baseline > 0.0 ? total / baseline : 0.0;
    state.counters["ratio_to_baseline"] = baseline > 0.0 ? seconds / baseline : 0.0;
}

void BM_LineRendererRender(benchmark::State& state)
{
    const int count = int(state.range(0));
    CameraScene scene;
    Orvex::GameObject* gameObject = MakeGameObject("Line");
    LineRenderer* line =
        static_cast<LineRenderer*>(AddComponentUnchecked(*gameObject, kClassIDLineRenderer, nullptr, nullptr));
    std::vector<Vector3f> world;
    line->SetVertexCount(count);
    for (int i = 0; i < count; ++i)
    {
        world.push_back(SpiralPoint(i));
        line->SetPosition(i, world.back());
    }
    line->SetWidth(0.4F, 0.1F);
    line->SetColors(ColorRGBAf(1.0F, 0.0F, 0.0F, 1.0F), ColorRGBAf(0.0F, 0.0F, 1.0F, 1.0F));
    const ChannelBinding channels;

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        line->Render(0, &channels);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ReportAgainstBaseline(state, count, seconds, world, scene.WorldToCamera());
    DestroyObjectImmediate(gameObject, false);
}

void BM_TrailRendererUpdateAndRender(benchmark::State& state)
{
    const int count = int(state.range(0));
    CameraScene scene;
    Orvex::GameObject* gameObject = MakeGameObject("Trail");
    TrailRenderer* trail =
        static_cast<TrailRenderer*>(AddComponentUnchecked(*gameObject, kClassIDTrailRenderer, nullptr, nullptr));
    Transform& transform = GetTransform(*gameObject);
    trail->SetMinVertexDistance(0.0F);
    // One point a frame lives count frames minus a little: the trail keeps
    // count points, recording one and expiring one per frame.
    trail->SetTime((float(count) - 0.5F) / 60.0F);
    int frame = 0;
    for (; frame < count; ++frame)
    {
        scene.NextFrame();
        transform.SetPosition(SpiralPoint(frame));
        trail->UpdateRenderer();
    }
    const ChannelBinding channels;

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        scene.NextFrame();
        transform.SetPosition(SpiralPoint(frame++));
        trail->UpdateRenderer();
        trail->Render(0, &channels);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["trail_points"] = double(trail->GetPoints().size());
    std::vector<Vector3f> world(trail->GetPoints().begin(), trail->GetPoints().end());
    ReportAgainstBaseline(state, count, seconds, world, scene.WorldToCamera());
    DestroyObjectImmediate(gameObject, false);
}
} // namespace

BENCHMARK(BM_LineRendererRender)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrailRendererUpdateAndRender)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
