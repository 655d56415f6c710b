// Dynamic batching on Mesa's ES 2 context, beside its raw baseline in the
// same run: a frame of 100 meshes of 24 vertices (position, normal, one uv)
// under 100 matrices drawn as one dynamic batch (transformed on the
// processor, one draw call) beside the same meshes drawn as 100 separate
// draws of their own buffers. Every iteration ends with glFinish, so the
// driver's work is counted.

#include "Benchmarks/GfxDevice/BatchingBenchmarkMeshes.h"
#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "Runtime/Filters/Mesh/VertexTransform.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int kMeshes = BatchingBenchmarkMeshes::kMeshes;
constexpr int kVertices = BatchingBenchmarkMeshes::kVertices;
constexpr int kIndices = BatchingBenchmarkMeshes::kIndices;

struct Scene : BatchingBenchmarkMeshes
{
    std::unique_ptr<GfxDeviceGLES20> device;
    std::vector<std::unique_ptr<GLES2VBO>> buffers;
    ChannelBinding channels;

    Scene()
    {
        SetMainScreen(MainScreen());
        GetSurfaceHost() = SurfaceHost();
        int width = 0, height = 0, api = 0;
        if (!CreateWindowAndContext(nullptr, &width, &height, &api))
            return;
        device.reset(CreateGfxDeviceGLES20());
        SetGfxDevice(device.get());
        // As the mesh code installs it at start-up.
        GetGfxDeviceSeams().transformVerticesStrided = &TransformVerticesStrided;
        const Matrix4x4f identity;
        device->SetViewMatrix(identity.GetPtr());
        device->SetProjectionMatrix(identity.GetPtr(), false);
        device->SetShaders(nullptr, nullptr, nullptr);
        device->SetViewport(0, 0, 64, 64);
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        for (int m = 0; m < kMeshes; ++m)
        {
            auto vbo = std::make_unique<GLES2VBO>();
            vbo->UpdateVertexData(data);
            vbo->UpdateIndexData(indexData);
            buffers.push_back(std::move(vbo));
        }
    }
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

void BM_DynamicBatchDraw100x24(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (scene.device == nullptr)
    {
        state.SkipWithError("no ES 2 context");
        return;
    }
    for (auto _ : state)
    {
        scene.device->BeginDynamicBatching(scene.channels, BatchingBenchmarkMeshes::kMask, kMeshes * kVertices,
                                           kMeshes * kIndices, false);
        for (const Matrix4x4f& matrix : scene.matrices)
            scene.device->DynamicBatchMesh(matrix.GetPtr(), scene.data, 0, kVertices, scene.indexData, 0, kIndices);
        scene.device->EndDynamicBatching(0, kMeshes * kIndices / 3);
        glFinish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeshes);
}
BENCHMARK(BM_DynamicBatchDraw100x24)->Unit(benchmark::kMicrosecond);

// Raw baseline: the same meshes drawn one by one from their own buffers,
// the GPU applying each matrix.
void BM_RawSeparateDraws100x24(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (scene.device == nullptr)
    {
        state.SkipWithError("no ES 2 context");
        return;
    }
    for (auto _ : state)
    {
        for (int m = 0; m < kMeshes; ++m)
        {
            scene.device->SetWorldMatrix(scene.matrices[size_t(m)].GetPtr());
            scene.buffers[size_t(m)]->DrawVBO(scene.channels, 0, kIndices, false, kIndices / 3, 0, kVertices, 0);
        }
        glFinish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeshes);
}
BENCHMARK(BM_RawSeparateDraws100x24)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
