// The particle system renderer on the null device. Billboard, stretched and
// mesh (an eight-vertex cube) particles drawn through
// ParticleSystemRenderer::Render at 1 000, 5 000 and 20 000 particles, on the
// calling thread and with four job workers, beside, in the same run, the raw
// baseline: one bare loop writing the same number of billboard vertices
// (camera-space corners, colour, sheet coordinates) into an array. The
// distance sort of 20 000 particles beside std::sort of the same keys.
// Reported: vertices per second of both and their ratio.

#include "Benchmarks/Filters/CameraScene.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Tests/Support/CubeMeshes.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/Threads/JobScheduler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
struct QuadVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float uv[2];
    float tangent[4];
};
static_assert(sizeof(QuadVertex) == 52, "five packed channels");

void InitializeOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    InitializeRendererTests();
    ParticleSystem::InitializeClass();
    BuildMessageHandlerTables();
}

Vector3f Spread(std::size_t i)
{
    const float a = float(i) * 0.37F;
    return Vector3f(std::cos(a) * 4.0F, std::sin(a * 1.3F) * 3.0F, float(i % 97) * 0.1F);
}

void FillParticles(ParticleSystemParticles& particles, std::size_t count)
{
    particles.Resize(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        particles.position[i] = Spread(i);
        particles.velocity[i] = Vector3f(0.0F, 1.0F + float(i % 5), 0.5F);
        particles.animatedVelocity[i] = Vector3f(0.0F, 0.0F, 0.0F);
        particles.rotation[i] = float(i) * 0.1F;
        particles.angularVelocity[i] = 0.0F;
        particles.size[i] = 0.3F;
        particles.color[i] = ColorRGBA32(255, 200, 100, 255);
        particles.randomSeed[i] = 0.5F;
        particles.lifetime[i] = 1.0F;
        particles.startLifetime[i] = 2.0F;
    }
}

// What a billboard chunk holds, written plainly.
void BareQuadLoop(const ParticleSystemParticles& particles, const Matrix4x4f& view, QuadVertex* out)
{
    const std::size_t count = particles.Count();
    for (std::size_t i = 0; i < count; ++i)
    {
        const Vector3f c = view.MultiplyPoint3(particles.position[i]);
        const float h = particles.size[i] * 0.5F;
        const float s = std::sin(particles.rotation[i]) * h;
        const float k = std::cos(particles.rotation[i]) * h;
        const Vector3f corners[4] = {Vector3f(c.x - k - s, c.y - s + k, c.z), Vector3f(c.x + k - s, c.y + s + k, c.z),
                                     Vector3f(c.x + k + s, c.y + s - k, c.z), Vector3f(c.x - k + s, c.y - s - k, c.z)};
        const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int v = 0; v < 4; ++v)
        {
            QuadVertex& o = out[i * 4 + std::size_t(v)];
            o.position = corners[v];
            o.normal = Vector3f(0.0F, 0.0F, 1.0F);
            o.color = particles.color[i];
            o.uv[0] = uv[v][0];
            o.uv[1] = uv[v][1];
            o.tangent[0] = uv[v][0];
            o.tangent[1] = uv[v][1];
            o.tangent[2] = 0.0F;
            o.tangent[3] = 0.0F;
        }
    }
}

// range(0): render mode, range(1): particles, range(2): job workers.
void BM_ParticleRendererRender(benchmark::State& state)
{
    InitializeOnce();
    const int mode = int(state.range(0));
    const std::size_t count = std::size_t(state.range(1));
    const int workers = int(state.range(2));
    if (workers > 0)
        CreateJobScheduler(workers);
    {
        CameraScene scene;
        ParticleSystem::GetUpdateList().clear();
        Orvex::GameObject* gameObject = MakeGameObject("Particles");
        auto* system = static_cast<ParticleSystem*>(
            AddComponentUnchecked(*gameObject, kClassIDParticleSystem, nullptr, nullptr));
        auto* renderer = static_cast<ParticleSystemRenderer*>(
            AddComponentUnchecked(*gameObject, kClassIDParticleSystemRenderer, nullptr, nullptr));
        system->GetSettings().moveWithTransform = false;
        Mesh* cube = MakeDrawableCubeMesh();
        renderer->SetRenderMode(mode);
        renderer->SetMesh(PPtr<Mesh>(cube));
        renderer->AfterLoad(kAfterLoadFromDisk);
        FillParticles(system->GetParticles(), count);
        GetGfxDevice().SetViewMatrix(scene.WorldToCamera().GetPtr());
        const ChannelBinding channels;

        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
            renderer->Render(0, &channels);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        std::vector<QuadVertex> vertices(count * 4);
        const auto baseStart = std::chrono::steady_clock::now();
        for (benchmark::IterationCount pass = 0; pass < state.iterations(); ++pass)
        {
            BareQuadLoop(system->GetParticles(), scene.WorldToCamera(), vertices.data());
            benchmark::DoNotOptimize(vertices.data());
            benchmark::ClobberMemory();
        }
        const double baseline = std::chrono::duration<double>(std::chrono::steady_clock::now() - baseStart).count();
        // Vertices written per draw: four per quad, the cube's eight per mesh
        // particle.
        const double drawn = double(count) * (mode == ParticleSystemRenderer::kMesh ? 8.0 : 4.0);
        const double baseVertices = double(count) * 4.0;
        const double iterations = double(state.iterations());
        state.counters["vertices_per_s"] = seconds > 0.0 ? drawn * iterations / seconds : 0.0;
        state.counters["baseline_vertices_per_s"] = baseline > 0.0 ? baseVertices * iterations / baseline : 0.0;
        state.counters["ratio_to_baseline"] =
            seconds > 0.0 && baseline > 0.0 ? (baseVertices / baseline) / (drawn / seconds) : 0.0;
        ParticleSystem::GetUpdateList().clear();
        DestroyObjectImmediate(gameObject, false);
        DestroySingleObject(cube);
    }
    if (workers > 0)
        DestroyJobScheduler();
}

void RenderArgs(benchmark::internal::Benchmark* b)
{
    for (int mode : {0, 1, 4})
        for (int count : {1000, 5000, 20000})
            for (int workers : {0, 4})
                b->Args({mode, count, workers});
}

// The distance sort of 20 000 particles, each pass from the same unsorted
// set, beside std::sort of the same keys (the copy of the keys timed too).
void BM_DistanceSort(benchmark::State& state)
{
    InitializeOnce();
    const std::size_t count = std::size_t(state.range(0));
    ParticleSystemParticles source;
    FillParticles(source, count);
    Matrix4x4f toCamera;
    toCamera.SetTranslate(Vector3f(0.0F, 0.0F, 10.0F));
    ParticleSystemParticles work;
    work.Resize(count);

    double seconds = 0.0;
    for (auto _ : state)
    {
        work.CopyFrom(source, 0);
        const auto start = std::chrono::steady_clock::now();
        ParticleSystemRenderer::SortParticles(toCamera, work, 1);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::vector<int> keys(count);
    for (std::size_t i = 0; i < count; ++i)
        keys[i] = int(toCamera.MultiplyPoint3(source.position[i]).z * 40000.0F);
    std::vector<int> sorted(count);
    double baseline = 0.0;
    for (benchmark::IterationCount pass = 0; pass < state.iterations(); ++pass)
    {
        sorted = keys;
        const auto start = std::chrono::steady_clock::now();
        std::sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
        baseline += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["sort_us"] = seconds * 1e6 / double(state.iterations());
    state.counters["std_sort_us"] = baseline * 1e6 / double(state.iterations());
    state.counters["ratio_to_baseline"] = baseline > 0.0 ? seconds / baseline : 0.0;
}
} // namespace

BENCHMARK(BM_ParticleRendererRender)->Apply(RenderArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DistanceSort)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
