// The forward light selection of one camera's frame: 1000 objects in a grid,
// each reached by one or two clusters of 1, 4 or 8 point lights, plus a
// directional main light.
// Beside it in the same run, the raw baseline: a bare loop that scores the
// same lights by distance attenuation, sorts them and writes a light set of
// the same size into a preallocated array. Reported per frame: the ratio of
// the two times, the bytes of light sets written, and how often the light
// buffers grew after the first frame (the selection allocates nothing per
// light: it should be 0).

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/ForwardLightSetup.h"
#include "Runtime/Camera/GrowableByteBuffer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Benchmarks/Camera/BenchmarkManagers.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
const int kObjectCount = 1000;

// Only what selection reads of a renderer: its layer.
class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelBinding*) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvex::Material> GetMaterial(int) const override { return PPtr<Orvex::Material>(); }
};

struct BareScored
{
    Light* light;
    float score;
};

void BM_SelectForwardLights(benchmark::State& state)
{
    const int lightsPerObject = int(state.range(0));
    BenchmarkRenderManagers managers = InstallBenchmarkRenderManagers();
    RenderSettings* settings = managers.settings;

    // Objects on a 40 × 25 grid 4 apart in front of the camera; lights in
    // clusters of lightsPerObject at the centre of every 8 × 8 block of
    // cells, range 20: every object is reached by its own cluster, those near
    // a block's edge by the neighbour's too.
    std::vector<Orvex::GameObject*> gameObjects;
    auto makeLight = [&](int type, const Vector3f& position, float intensity)
    {
        Orvex::GameObject* gameObject = MakeGameObject("Light", false);
        GetTransform(*gameObject).SetPosition(position);
        Light* light = static_cast<Light*>(AddComponentUnchecked(*gameObject, kClassIDLight, nullptr, nullptr));
        light->Reset();
        light->SetType(type);
        light->SetRange(20.0F);
        light->SetIntensity(intensity);
        gameObject->Activate();
        light->UpdateLightTexture();
        gameObjects.push_back(gameObject);
        return light;
    };
    makeLight(kLightDirectional, Vector3f(0.0F, 10.0F, 0.0F), 1.0F);
    for (int blockZ = 0; blockZ < 4; ++blockZ)
        for (int blockX = 0; blockX < 5; ++blockX)
            for (int index = 0; index < lightsPerObject; ++index)
                makeLight(kLightPoint,
                          Vector3f(float(blockX) * 32.0F - 80.0F + 14.0F, float(index), float(blockZ) * 32.0F + 14.0F),
                          1.0F + 0.1F * float(index));

    std::vector<BenchRenderer> renderers(kObjectCount);
    std::vector<VisibleNode> nodes(kObjectCount);
    for (int index = 0; index < kObjectCount; ++index)
    {
        VisibleNode& node = nodes[size_t(index)];
        const Vector3f position(float(index % 40) * 4.0F - 80.0F, 0.0F, float(index / 40) * 4.0F);
        node.transformInfo.worldMatrix.SetTranslate(position);
        node.transformInfo.localAABB = AABB(Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.5F, 0.5F, 0.5F));
        node.transformInfo.worldAABB = AABB(position, Vector3f(0.5F, 0.5F, 0.5F));
        node.renderer = &renderers[size_t(index)];
    }

    Orvex::GameObject* eye = MakeGameObject("Eye");
    GetTransform(*eye).SetPosition(Vector3f(0.0F, 20.0F, -40.0F));
    Camera* camera = static_cast<Camera*>(AddComponentUnchecked(*eye, kClassIDCamera, nullptr, nullptr));
    camera->SetFar(500.0F);
    ShadowCullData cullData;
    CalculateShadowCullData(*camera, camera->GetPosition(), cullData);
    LightRegistry& registry = settings->GetLightRegistry();
    registry.BeginVisibleLights(cullData, false);

    const ColorRGBAf ambient(0.2F, 0.2F, 0.2F, 1.0F);
    GrowableByteBuffer sets(8192);
    GrowableByteBuffer scratch(8192);
    size_t capacity = 0;
    long growths = -1;
    size_t bytesPerFrame = 0;
    const auto selectStart = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        sets.Clear();
        scratch.Clear();
        for (const VisibleNode& node : nodes)
            registry.SelectForwardLights(node, false, false, false, 1, false, ambient, sets, scratch);
        benchmark::ClobberMemory();
        if (sets.GetCapacity() + scratch.GetCapacity() != capacity)
        {
            capacity = sets.GetCapacity() + scratch.GetCapacity();
            ++growths;
        }
        bytesPerFrame = sets.GetSize();
    }
    const double selectSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - selectStart).count();

    // The raw baseline: score, sort and write a block of the same size.
    const std::vector<VisibleLightEntry>& visible = registry.GetVisibleLights();
    std::vector<BareScored> bareScored(visible.size());
    std::vector<unsigned char> bareSets(bytesPerFrame + 64);
    const auto start = std::chrono::steady_clock::now();
    for (benchmark::IterationCount pass = 0; pass < state.iterations(); ++pass)
    {
        size_t written = 0;
        for (const VisibleNode& node : nodes)
        {
            int count = 0;
            for (const VisibleLightEntry& entry : visible)
            {
                const Light& light = *entry.light;
                const Vector3f offset = node.transformInfo.worldAABB.GetCenter() - light.GetWorldPosition();
                const float distanceSquared = SqrMagnitude(offset);
                if (light.GetType() == kLightPoint && distanceSquared > light.GetRange() * light.GetRange())
                    continue;
                bareScored[size_t(count++)] = {entry.light, light.AttenuateSquaredDistance(distanceSquared)};
            }
            std::sort(bareScored.begin(), bareScored.begin() + count,
                      [](const BareScored& a, const BareScored& b) { return a.score > b.score; });
            const size_t size = sizeof(ObjectLightSet) + size_t(count) * sizeof(Light*);
            if (written + size > bareSets.size())
                written = 0;
            ObjectLightSet& set = *reinterpret_cast<ObjectLightSet*>(bareSets.data() + written);
            std::fill(set.sh, set.sh + kSHFloatCount, 0.0F);
            set.sh[0] = ambient.r;
            set.additionalCount = std::min(count, 1);
            set.vertexCount = count - set.additionalCount;
            for (int index = 0; index < count; ++index)
                set.GetLights()[index] = bareScored[size_t(index)].light;
            written += size;
        }
        benchmark::ClobberMemory();
    }
    const double baselineSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const double iterations = double(state.iterations());
    state.counters["ns_per_object"] = selectSeconds * 1e9 / iterations / kObjectCount;
    state.counters["baseline_ns_per_object"] = baselineSeconds * 1e9 / iterations / kObjectCount;
    state.counters["ratio_to_baseline"] = baselineSeconds > 0.0 ? selectSeconds / baselineSeconds : 0.0;
    state.counters["light_set_bytes_per_frame"] = double(bytesPerFrame);
    state.counters["buffer_growths_after_first_frame"] = double(std::max(0L, growths));

    registry.EndVisibleLights();
    DestroyObjectImmediate(eye, true);
    for (Orvex::GameObject* gameObject : gameObjects)
        DestroyObjectImmediate(gameObject, true);
    managers.Destroy();
}
} // namespace

BENCHMARK(BM_SelectForwardLights)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
