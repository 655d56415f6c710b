// One camera's cull of the scene of renderers (a square grid of unit boxes,
// about a quarter of them in view) beside the raw baseline of the same run: a
// bare loop of IntersectAABBPlanes over the same boxes and planes. Reported
// per cull: the ratio of the two times and the heap blocks the cull holds
// while it runs (counted through the memory manager from inside the cull's
// callback, where its index lists are live). The lists come from the stack up
// to 496 nodes.

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/Intersection.h"
#include "Benchmarks/Support/BenchmarkObjectModel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// A renderer on no game object that only owns a node: the cull never draws.
class BenchRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(BenchRenderer, Renderer, ClassID(215), false)

public:
    BenchRenderer(MemLabel label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}
    void Render(int, const ChannelBinding*) override {}
};

int LiveHeapBlocks()
{
    MemoryManager& manager = GetMemoryManager();
    int blocks = 0;
    for (int index = 0; index < manager.GetAllocatorCount(); ++index)
        blocks += manager.GetAllocatorAt(index)->GetAllocationCount();
    return blocks;
}

struct Grid
{
    explicit Grid(int nodeCount)
    {
        static bool initialized = false;
        if (!initialized)
        {
            InitializeObjectModelForBenchmarks();
            initialized = true;
        }
        scene = static_cast<Orvex::Scene*>(Object::Produce(kClassIDScene, 0, kMemBaseObject, kCreateObjectDefault));
        renderers.resize(size_t(nodeCount));
        const int side = int(std::ceil(std::sqrt(double(nodeCount))));
        for (int index = 0; index < nodeCount; ++index)
        {
            // Boxes 2 apart on x and z, centred on the origin.
            const float x = float(index % side) * 2.0F - float(side);
            const float z = float(index / side) * 2.0F - float(side);
            const AABB box(Vector3f(x, 0.0F, z), Vector3f(0.5F, 0.5F, 0.5F));
            boxes.push_back(box);
            Object* made =
                ConstructObjectWithLabel<BenchRenderer>(kMemBaseObject, kCreateObjectDefault, __FILE__, __LINE__);
            BenchRenderer* renderer = static_cast<BenchRenderer*>(made);
            renderers[size_t(index)] = renderer;
            renderer->SetSceneHandle(scene->AddRendererNode(renderer, 0, box));
        }
        // The quarter x < 0, z < 0 of the grid.
        const float half = float(side);
        params.cullingPlanes[0] = Plane(Vector3f(1, 0, 0), half + 1.0F);
        params.cullingPlanes[1] = Plane(Vector3f(-1, 0, 0), -0.6F);
        params.cullingPlanes[2] = Plane(Vector3f(0, 1, 0), 10.0F);
        params.cullingPlanes[3] = Plane(Vector3f(0, -1, 0), 10.0F);
        params.cullingPlanes[4] = Plane(Vector3f(0, 0, -1), -0.6F);
        params.cullingPlanes[5] = Plane(Vector3f(0, 0, 1), half + 1.0F);
        params.cullingPlaneCount = 6;
    }
    // The renderers leave from the last node down (no node moves), then the
    // scene goes.
    ~Grid()
    {
        for (size_t index = renderers.size(); index-- > 0;)
        {
            scene->RemoveRenderer(SceneHandle(index));
            renderers[index]->SetSceneHandle(kInvalidSceneHandle);
        }
        DestroySingleObject(scene);
        for (BenchRenderer* renderer : renderers)
            DeleteObjectWithLabel(renderer);
    }

    Orvex::Scene* scene = nullptr;
    std::vector<BenchRenderer*> renderers;
    std::vector<AABB> boxes;
    CullingParameters params;
};

int gBlocksBefore = 0;
int gBlocksDuringCull = 0;
int gKept = 0;

bool CountKept(Culler*, SceneNode&, AABB&)
{
    ++gKept;
    return true;
}

bool MeasureHeldBlocks(Culler*, SceneNode&, AABB&)
{
    gBlocksDuringCull = LiveHeapBlocks() - gBlocksBefore;
    return true;
}

int BareLoop(const Grid& grid)
{
    int inside = 0;
    for (const AABB& box : grid.boxes)
        inside += IntersectAABBPlanes(box, grid.params.cullingPlanes, grid.params.cullingPlaneCount) ? 1 : 0;
    return inside;
}

void BM_CullScene(benchmark::State& state)
{
    Grid grid(int(state.range(0)));

    // Heap blocks held during one cull, outside the timed loop.
    CullingParameters probe = grid.params;
    gBlocksBefore = LiveHeapBlocks();
    gBlocksDuringCull = -1;
    grid.scene->CullScene(probe, &MeasureHeldBlocks, nullptr, nullptr);

    gKept = 0;
    const auto cullStart = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        CullingParameters params = grid.params;
        grid.scene->CullScene(params, &CountKept, nullptr, nullptr);
    }
    const double cullSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - cullStart).count();
    const double keptPerCull = double(gKept) / double(state.iterations());

    // The raw baseline, same boxes and planes, same number of passes.
    int sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (benchmark::IterationCount pass = 0; pass < state.iterations(); ++pass)
    {
        sink += BareLoop(grid);
        benchmark::ClobberMemory();
    }
    const double baselineSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(sink);

    state.counters["in_view"] = keptPerCull;
    state.counters["baseline_ns_per_cull"] = baselineSeconds * 1e9 / double(state.iterations());
    state.counters["ratio_to_baseline"] = baselineSeconds > 0.0 ? cullSeconds / baselineSeconds : 0.0;
    state.counters["heap_blocks_per_cull"] = gBlocksDuringCull;
    state.counters["nodes"] = double(state.range(0));
}

void BM_BareIntersectLoop(benchmark::State& state)
{
    Grid grid(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(BareLoop(grid));
}
} // namespace

BENCHMARK(BM_CullScene)->Arg(496)->Arg(497)->Arg(10000);
BENCHMARK(BM_BareIntersectLoop)->Arg(496)->Arg(497)->Arg(10000);

BENCHMARK_MAIN();
