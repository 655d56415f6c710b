// A frame of 1 000 lit cubes through culling and the forward render loop on
// the OpenGL ES 2.0 device on Mesa, with 1, 4 and 8 lights (a directional
// main light, then point lights; pixel light count 1), beside its raw
// baseline in the same run: the same GL draws issued directly (the same
// cube buffer, programs and uniforms: each pass applied once, then one draw
// per cube for the base pass and one per cube and additional light for the
// additive pass), no culling, sorting, light selection or batching. Every
// iteration ends with glFinish, so the driver's work is counted.
//
// The loop's run also reports, per object, the pass set-ups (counted by the
// device), the draw calls and the instances drawn inside dynamic batches,
// which shows the batches merging: with only the directional light every
// cube has the same light set and the cubes of one material share batches.

#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ForwardLightSetup.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramCacheGLES20.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/Support/LitTestScene.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int kColumns = 40;
constexpr int kRows = 25;
constexpr int kMaxLights = 8;

// The ES 2 device, counting pass set-ups (every applied pass sets the depth
// state once).
class CountingDeviceGLES20 : public GfxDeviceGLES20
{
public:
    void SetDepthState(const DeviceDepthState* state) override
    {
        ++passSetUps;
        GfxDeviceGLES20::SetDepthState(state);
    }
    long passSetUps = 0;
};

struct Bench
{
    std::unique_ptr<CountingDeviceGLES20> device;
    std::unique_ptr<LitTestScene> scene;
    std::vector<MeshRenderer*> cubes;
    std::vector<Orvex::Material*> materials;

    Bench()
    {
        SetMainScreen(MainScreen());
        GetSurfaceHost() = SurfaceHost();
        int width = 0, height = 0, api = 0;
        if (!CreateWindowAndContext(nullptr, &width, &height, &api) || api != 2)
            return;
        LoadGlesApi();
        InitGLES20Caps(GetGraphicsCaps());
        device.reset(new CountingDeviceGLES20());
        ClearFixedFunctionPrograms(true);
        SetGfxDevice(device.get());
        scene = std::make_unique<LitTestScene>(std::string(), false);
        Camera& camera = scene->GetCamera();
        camera.GetGameObject().QueryTransform()->SetPosition(Vector3f(0.0F, 0.0F, -45.0F));
        camera.SetFov(60.0F);
        camera.SetFar(100.0F);
        const ColorRGBAf colors[4] = {
            {0.9F, 0.9F, 0.9F, 1.0F}, {0.9F, 0.6F, 0.3F, 1.0F}, {0.4F, 0.85F, 0.4F, 1.0F}, {0.5F, 0.6F, 0.9F, 1.0F}};
        for (const ColorRGBAf& color : colors)
            materials.push_back(scene->MakeMaterial(&scene->GetLitShader(), color));
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                cubes.push_back(scene->AddCube(Vector3f((float(column) - (kColumns - 1) * 0.5F) * 1.2F,
                                                        (float(row) - (kRows - 1) * 0.5F) * 1.2F, 0.0F),
                                               Vector3f(20.0F, 35.0F, 0.0F),
                                               materials[size_t(row * kColumns + column) % materials.size()]));
        scene->AddLight(kLightDirectional, Vector3f(0.0F, 0.0F, 0.0F), Vector3f(50.0F, -30.0F, 0.0F),
                        ColorRGBAf(1.0F, 0.95F, 0.9F, 1.0F), 0.6F, 10.0F);
        for (int index = 1; index < kMaxLights; ++index)
            scene->AddLight(kLightPoint, Vector3f(float(index % 4) * 12.0F - 18.0F, index < 4 ? 7.0F : -7.0F, -3.0F),
                            Vector3f(0.0F, 0.0F, 0.0F), ColorRGBAf(1.0F, 0.5F + 0.05F * float(index), 0.4F, 1.0F), 1.0F,
                            14.0F);
        device->SetViewport(0, 0, LitTestScene::kSize, LitTestScene::kSize);
        Renderer::UpdateAllRenderers();
    }

    // The first count lights active, the others not.
    void UseLights(int count)
    {
        const std::vector<Light*>& lights = scene->GetLights();
        for (int index = 0; index < int(lights.size()); ++index)
        {
            Orvex::GameObject& gameObject = lights[size_t(index)]->GetGameObject();
            if (index < count && !gameObject.IsActive())
                gameObject.Activate();
            else if (index >= count && gameObject.IsActive())
                gameObject.Deactivate(Orvex::kNormalDeactivate);
        }
    }

    void Frame()
    {
        Camera& camera = scene->GetCamera();
        camera.Cull();
        RunRenderLoop(camera.GetRenderLoop(), Camera::kRenderingPathForward, camera.GetVisibleNodes());
    }

    // Additional lights of each cube as the loop selected them (a run of
    // the forward loop over the opaque list).
    std::vector<int> AdditionalLightCounts()
    {
        Frame();
        RenderLoop& loop = scene->GetCamera().GetRenderLoop();
        ForwardRenderLoop& forward = loop.GetForwardLoop();
        LightRegistry& registry = scene->GetRenderSettings().GetLightRegistry();
        registry.BeginVisibleLights(loop.GetShadowCullData(), false);
        forward.Run(loop, loop.GetOpaqueEntries(), true, false);
        registry.EndVisibleLights();
        std::vector<int> counts;
        for (size_t index = 0; index < loop.GetOpaqueEntries().size(); ++index)
            counts.push_back(forward.GetLightSet(int(index)).additionalCount);
        glFinish();
        return counts;
    }
};

// Kept to the end of the process: its camera's culler leaves a process-wide
// set that static destruction may already have taken down.
Bench& GetBench()
{
    static Bench* bench = new Bench();
    return *bench;
}

void BM_ForwardLoopFrame1000Cubes(benchmark::State& state)
{
    Bench& bench = GetBench();
    if (bench.scene == nullptr)
    {
        state.SkipWithError("no ES 2 context");
        return;
    }
    bench.UseLights(int(state.range(0)));
    bench.Frame();
    glFinish();
    long setUps = 0, draws = 0, batched = 0, frames = 0;
    for (auto _ : state)
    {
        const long before = bench.device->passSetUps;
        bench.device->ResetFrameStats();
        bench.Frame();
        glFinish();
        const GfxDeviceStats stats = bench.device->GetFrameStats();
        setUps += bench.device->passSetUps - before;
        draws += stats.drawCalls;
        batched += stats.batchedDrawCalls;
        ++frames;
    }
    const double objects = double(frames) * double(bench.cubes.size());
    state.counters["setups/object"] = double(setUps) / objects;
    state.counters["draws/object"] = double(draws) / objects;
    state.counters["batched/object"] = double(batched) / objects;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(bench.cubes.size()));
}
BENCHMARK(BM_ForwardLoopFrame1000Cubes)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// Raw baseline: the same draws straight to the device.
void BM_RawDirectDraws1000Cubes(benchmark::State& state)
{
    Bench& bench = GetBench();
    if (bench.scene == nullptr)
    {
        state.SkipWithError("no ES 2 context");
        return;
    }
    bench.UseLights(int(state.range(0)));
    const std::vector<int> additional = bench.AdditionalLightCounts();
    const RenderObjectEntries& entries = bench.scene->GetCamera().GetRenderLoop().GetOpaqueEntries();
    const Light& light = *bench.scene->GetLights()[1];
    Shader* shader = &bench.scene->GetLitShader();
    long draws = 0, frames = 0;
    for (auto _ : state)
    {
        bench.device->ResetFrameStats();
        const Matrix4x4f& view = bench.scene->GetCamera().GetWorldToCameraMatrix();
        bench.device->SetViewMatrix(view.GetPtr());
        Orvex::Material* material = nullptr;
        const ChannelBinding* base = nullptr;
        for (size_t index = 0; index < entries.size(); ++index)
        {
            const RenderObjectEntry& entry = entries[index];
            if (entry.material != material)
            {
                material = entry.material;
                base = material->SetPassWithShader(0, shader, 0);
            }
            const TransformInfo& info = entry.visibleNode->transformInfo;
            bench.device->SetWorldMatrixAndType(info.worldMatrix.GetPtr(), int(info.transformType));
            entry.visibleNode->renderer->Render(entry.subsetIndex, base);
        }
        material = nullptr;
        for (size_t index = 0; index < entries.size(); ++index)
        {
            if (additional[index] == 0)
                continue;
            const RenderObjectEntry& entry = entries[index];
            SetupForwardAddLight(light, 1.0F);
            const ChannelBinding* add = entry.material->SetPassWithShader(1, shader, 0);
            const TransformInfo& info = entry.visibleNode->transformInfo;
            for (int count = 0; count < additional[index]; ++count)
            {
                bench.device->SetWorldMatrixAndType(info.worldMatrix.GetPtr(), int(info.transformType));
                entry.visibleNode->renderer->Render(entry.subsetIndex, add);
            }
        }
        glFinish();
        draws += bench.device->GetFrameStats().drawCalls;
        ++frames;
    }
    state.counters["draws/object"] = double(draws) / (double(frames) * double(entries.size()));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(entries.size()));
}
BENCHMARK(BM_RawDirectDraws1000Cubes)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
