// MeshRenderer::RenderMultiple over 1000 small meshes (24 vertices, 36
// indices, positions, normals and uv) collected with a three-channel pass, on
// the null device: the runs become dynamic batches, whose vertices the device
// transforms into its streaming buffer. Beside it in the same run, the raw
// baseline: TransformVerticesStrided alone over the same vertices with the
// same matrices into one buffer. Reported: vertices per second of both, their
// ratio, and the draw calls (batches) per instance.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Mesh/VertexTransform.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
// Measures what batched mesh rendering costs over the bare vertex transform inside it. One
// function builds a scene of small meshes, draws it once for the batch counts, times repeated
// draws, then times the transform alone on the same vertices and matrices for the same number of
// passes. The null device is installed before the scene is built and replaced only after
// everything is gone. The instance array links the halves: the renderer draws from it, and the
// baseline takes its matrices.
constexpr int kVerticesPerMesh = 24;

// 24 vertices (6 faces of 4), 12 triangles.
Mesh* MakeSmallMesh(int seed)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uvs;
    std::vector<UInt16> indices;
    for (int i = 0; i < kVerticesPerMesh; ++i)
    {
        // Six rows of four points, with z depending on the seed so that neighbouring meshes
        // differ: vertex 23 lies at (3, 5, seed % 7).
        positions.push_back(Vector3f(float(i % 4), float(i / 4), float(seed % 7)));
        normals.push_back(Vector3f(0.0F, 0.0F, 1.0F));
        uvs.push_back(Vector2f(float(i) / 24.0F, 0.5F));
    }
    for (UInt16 face = 0; face < 6; ++face)
    {
        const UInt16 base = UInt16(face * 4);
        // Each group of four becomes two triangles sharing the line from base to base + 2. The
        // last face, base 20, gives 20, 21, 22 and 20, 22, 23, which uses the last vertex.
        indices.insert(indices.end(),
                       {base, UInt16(base + 1), UInt16(base + 2), base, UInt16(base + 2), UInt16(base + 3)});
    }
    mesh->SetVertices(positions.data(), kVerticesPerMesh);
    mesh->SetNormals(normals.data(), kVerticesPerMesh);
    mesh->SetUVChannel(0, uvs.data(), kVerticesPerMesh);
    mesh->SetSubMeshIndices16(indices.data(), int(indices.size()), 0, false);
    return mesh;
}

void BM_MeshRendererDynamicBatches(benchmark::State& state)
{
    const int count = int(state.range(0));
    GfxDeviceNull device;
    // The device is a local, so the global pointer to it must be replaced before this function
    // returns.
    GfxDevice* previous = SetGfxDevice(&device);
    std::vector<Mesh*> meshes;
    std::vector<BatchInstanceData> instances;
    {
        // The inner block ends the fixture, which tracks the game objects, before the meshes their
        // renderers refer to are destroyed and before the old device comes back.
        SceneTestBase fixture;
        for (int index = 0; index < count; ++index)
        {
            Orvex::GameObject* gameObject = MakeGameObject("Small");
            fixture.Track(gameObject);
            // Places the objects in rows of 40; index 999 lands at (39, 24, 0).
            gameObject->QueryTransform()->SetLocalPosition(Vector3f(float(index % 40), float(index / 40), 0.0F));
            MeshRenderer* renderer =
                static_cast<MeshRenderer*>(AddComponentUnchecked(*gameObject, kClassIDMeshRenderer, nullptr, nullptr));
            meshes.push_back(MakeSmallMesh(index));
            renderer->SetSharedMesh(meshes.back());
            BatchInstanceData instance;
            // One call supplies both the matrix, through its argument, and the transform type, as
            // its result. They are captured once, so moving an object later would not change what
            // is drawn here.
            instance.transformType = gameObject->QueryTransform()->GetLocalToWorldMatrix(instance.matrix);
            instance.renderer = renderer;
            instances.push_back(instance);
        }
        ChannelBinding channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelNormal, kVertexCompNormal);
        channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);

        // The counters are reset, one draw is made and the results are read before the timed loop.
        // Read after it, they would cover every pass and no longer give a figure per instance.
        // This draw also serves as an untimed warm-up.
        device.ResetFrameStats();
        MeshRenderer::RenderMultiple(instances.data(), count, channels);
        const int batches = device.GetFrameStats().batches;
        const int batchedDraws = device.GetFrameStats().batchedDrawCalls;

        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            MeshRenderer::RenderMultiple(instances.data(), count, channels);
            benchmark::ClobberMemory();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        // The raw baseline: the strided transform alone, same vertices and
        // matrices, into one packed buffer (position, normal, uv: 32 bytes).
        std::vector<VertexBufferData> sources;
        sources.resize(size_t(count));
        for (int index = 0; index < count; ++index)
        {
            UInt32 missing = 0;
            // The stream pointers and strides are collected before the baseline clock starts, so
            // it covers the transform only.
            meshes[size_t(index)]->FillVertexBufferData(sources[size_t(index)],
                                                        meshes[size_t(index)]->GetAvailableChannels(), missing);
        }
        // For 1000 meshes this is 1000 * 24 * 32 = 768000 bytes, reused by each pass.
        std::vector<UInt8> destination(size_t(count) * kVerticesPerMesh * 32);
        const auto baselineStart = std::chrono::steady_clock::now();
        // The state's own loop can run only once per benchmark call, so the baseline counts up to
        // the same number of iterations and keeps its own clock.
        for (benchmark::IterationCount pass = 0; pass < state.iterations(); ++pass)
        {
            UInt8* out = destination.data();
            for (int index = 0; index < count; ++index)
            {
                const VertexBufferData& data = sources[size_t(index)];
                // The null arguments are the streams not in use: colour, second uv and tangent.
                // One stride serves all the inputs, which works because position, normal and uv
                // are interleaved in the same vertex record.
                TransformVerticesStrided(
                    data.channels[kShaderChannelVertex].data, data.channels[kShaderChannelNormal].data, nullptr,
                    data.channels[kShaderChannelTexCoord0].data, nullptr, nullptr, out, instances[size_t(index)].matrix,
                    kVerticesPerMesh, data.channels[kShaderChannelVertex].stride);
                // Moves past this mesh's 768 bytes, so the next one is written directly behind it.
                out += kVerticesPerMesh * 32;
            }
            benchmark::ClobberMemory();
        }
        const double baselineSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - baselineStart).count();

        // Multiplying as doubles keeps the total from overflowing an int: 24000 vertices pass that
        // limit after about 89000 iterations.
        const double vertices = double(count) * kVerticesPerMesh * double(state.iterations());
        state.counters["vertices_per_s"] = seconds > 0.0 ? vertices / seconds : 0.0;
        state.counters["baseline_vertices_per_s"] = baselineSeconds > 0.0 ? vertices / baselineSeconds : 0.0;
        // Time over time, so 2.0 means rendering takes twice as long as the bare transform. A
        // baseline of zero seconds reports 0 and avoids the division.
        state.counters["ratio_to_baseline"] = baselineSeconds > 0.0 ? seconds / baselineSeconds : 0.0;
        // Lower means better batching: 1 would be a batch for every mesh, while 20 batches for
        // 1000 meshes would give 0.02.
        state.counters["draw_calls_per_instance"] = double(batches) / double(count);
        state.counters["batched_instances"] = double(batchedDraws);
    }
    for (Mesh* mesh : meshes)
        DestroySingleObject(mesh);
    SetGfxDevice(previous);
}
} // namespace

BENCHMARK(BM_MeshRendererDynamicBatches)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
