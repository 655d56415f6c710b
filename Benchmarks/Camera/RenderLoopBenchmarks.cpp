// RunRenderLoop over 1 000 and 10 000 visible renderers with two materials
// each (one opaque, one transparent) through the forward loop on the null
// device, beside the raw baseline of the same run: a bare loop computing the
// same distance keys into preallocated arrays of records of the entries' sort
// keys (the same records whatever the entries carry besides). Reported
// per frame: the ratio of the two times, the cost per renderer, and the
// allocations of the frames after the first: the heap calls (the malloc
// family, made while the loop runs) and the engine's own (AllocateWithLabel
// and ReallocateWithLabel on this thread), which the engine's thread block
// cache keeps from reaching malloc. Times are the thread's CPU time, so that
// other work on a shared machine counts in neither.

#include "Benchmarks/Support/AlternatingBaseline.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <map>
#include <vector>

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* p, size_t size);

namespace
{
std::atomic<bool> gCounting{false};
std::atomic<long> gHeapCalls{0};

void CountCall()
{
    if (gCounting.load(std::memory_order_relaxed))
        gHeapCalls.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" void* malloc(size_t size)
{
    CountCall();
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size)
{
    CountCall();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, size_t size)
{
    CountCall();
    return __libc_realloc(p, size);
}

namespace
{
// What the baseline writes per renderer and material: the entry's sort keys
// and node.
struct KeyRecord
{
    Orvex::Material* material;
    SInt16 queue;
    UInt16 subsetIndex;
    UInt16 materialIndex;
    UInt16 lightmapIndex;
    SInt32 staticBatchMeshID;
    float sortDistance;
    float viewDepth;
    VisibleNode* visibleNode;
    Shader* shader;
};

// One level of count visible renderers and its camera, built once per
// process and kept: a level loads once, its objects in file order.
// Rebuilding it on every call the benchmark library makes to size its
// iteration count would place each build's renderers in the blocks the
// build before it freed, in the block cache's last-in-first-out order,
// tens of kilobytes apart and out of the visible order, which no loaded
// level has.
struct RenderLoopScene
{
    explicit RenderLoopScene(int count)
    {
        opaque = Orvex::Material::CreateMaterial(nullptr, 0);
        transparent = Orvex::Material::CreateMaterial(nullptr, 0);
        opaque->SetCustomRenderQueue(2000);
        transparent->SetCustomRenderQueue(3000);
        const int side = int(std::ceil(std::sqrt(double(count))));
        for (int index = 0; index < count; ++index)
        {
            const float x = float(index % side) * 0.01F;
            const float z = float(index / side) * 0.01F + 5.0F;
            TestRenderer* renderer = fixture.Place("Box", Vector3f(x, 0.0F, z)).renderer;
            renderer->SetMaterialCount(2);
            renderer->SetMaterial(PPtr<Orvex::Material>(opaque), 0);
            renderer->SetMaterial(PPtr<Orvex::Material>(transparent), 1);
        }
        Renderer::UpdateAllRenderers();
        Orvex::GameObject* eye = MakeGameObject("Eye");
        fixture.Track(eye);
        camera = static_cast<Camera*>(AddComponentUnchecked(*eye, kClassIDCamera, nullptr, nullptr));
        camera->SetClearFlags(Camera::kSolidColor);
        camera->Cull();
    }

    SceneTestBase fixture;
    Orvex::Material* opaque = nullptr;
    Orvex::Material* transparent = nullptr;
    Camera* camera = nullptr;
};

GfxDeviceNull& BenchmarkDevice()
{
    static GfxDeviceNull* device = new GfxDeviceNull();
    return *device;
}

RenderLoopScene& GetRenderLoopScene(int count)
{
    static std::map<int, RenderLoopScene*> scenes;
    RenderLoopScene*& scene = scenes[count];
    if (scene == nullptr)
        scene = new RenderLoopScene(count);
    return *scene;
}

void BM_RunRenderLoop(benchmark::State& state)
{
    const int count = int(state.range(0));
    GfxDevice* previousDevice = SetGfxDevice(&BenchmarkDevice());
    {
        RenderLoopScene& scene = GetRenderLoopScene(count);
        Orvex::Material* opaque = scene.opaque;
        Orvex::Material* transparent = scene.transparent;
        Camera* camera = scene.camera;
        VisibleNodes& nodes = camera->GetVisibleNodes();
        RenderLoop& loop = camera->GetRenderLoop();

        // The first frame grows the lists; later frames reuse them.
        RunRenderLoop(loop, Camera::kRenderingPathForward, nodes);
        gHeapCalls = 0;
        const unsigned long engineStart = GetThreadEngineAllocationCount();
        gCounting = true;
        const double loopStart = AlternatingBaseline::ThreadCPUSeconds();
        for (auto _ : state)
        {
            RunRenderLoop(loop, Camera::kRenderingPathForward, nodes);
            benchmark::ClobberMemory();
        }
        const double loopSeconds = AlternatingBaseline::ThreadCPUSeconds() - loopStart;
        gCounting = false;
        const long heapCalls = gHeapCalls;
        const unsigned long engineAllocations = GetThreadEngineAllocationCount() - engineStart;

        // The raw baseline: the same keys into preallocated arrays of
        // records of the sort keys alone (the entry's keys and node, without
        // what the loop gathers from the renderer), the materials already
        // resolved.
        const Matrix4x4f view = camera->GetWorldToCameraMatrix();
        const Vector3f position = camera->GetPosition();
        std::vector<KeyRecord> opaqueKeys(nodes.size());
        std::vector<KeyRecord> transparentKeys(nodes.size());
        const float* m = view.GetPtr();
        const double start = AlternatingBaseline::ThreadCPUSeconds();
        for (benchmark::IterationCount pass = 0; pass < state.iterations(); ++pass)
        {
            for (size_t index = 0; index < nodes.size(); ++index)
            {
                const Vector3f c = nodes[index].transformInfo.worldAABB.GetCenter();
                const float z = c.x * m[2] + c.y * m[6] + c.z * m[10] + m[14];
                const float key = -SqrMagnitude(c - position);
                KeyRecord record{opaque, 2000, 0, 0, 255, 0, key, -z, &nodes[index], nullptr};
                opaqueKeys[index] = record;
                record.material = transparent;
                record.queue = 3000;
                record.materialIndex = 1;
                transparentKeys[index] = record;
            }
            benchmark::ClobberMemory();
        }
        const double baselineSeconds = AlternatingBaseline::ThreadCPUSeconds() - start;

        const double iterations = double(state.iterations());
        state.counters["visible"] = double(nodes.size());
        state.counters["entries"] = double(loop.GetOpaqueEntries().size() + loop.GetTransparentEntries().size());
        state.counters["heap_allocations_per_frame"] = double(heapCalls) / iterations;
        state.counters["engine_allocations_per_frame"] = double(engineAllocations) / iterations;
        state.counters["ns_per_renderer"] = loopSeconds * 1e9 / iterations / double(count);
        state.counters["baseline_ns_per_frame"] = baselineSeconds * 1e9 / iterations;
        state.counters["ratio_to_baseline"] = baselineSeconds > 0.0 ? loopSeconds / baselineSeconds : 0.0;
    }
    SetGfxDevice(previousDevice);
}
} // namespace

BENCHMARK(BM_RunRenderLoop)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
