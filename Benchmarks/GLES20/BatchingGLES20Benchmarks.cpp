// Dynamic batching on Mesa's ES 2 context, beside its raw baseline in the
// same run: a frame of 100 meshes of 24 vertices (position, normal, one uv)
// under 100 matrices drawn as one dynamic batch (transformed on the
// processor, one draw call) beside the same meshes drawn as 100 separate
// draws of their own buffers. Every iteration ends with glFinish, so the
// driver's work is counted.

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
constexpr int kMeshes = 100;
constexpr int kVertices = 24;
constexpr int kIndices = 36;
constexpr int kStride = 32;
constexpr UInt32 kMask = (1U << kShaderChannelVertex) | (1U << kShaderChannelNormal) | (1U << kShaderChannelTexCoord0);

struct Scene
{
    std::unique_ptr<GfxDeviceGLES20> device;
    std::vector<UInt8> vertices;
    std::vector<UInt16> indices;
    std::vector<Matrix4x4f> matrices;
    std::vector<std::unique_ptr<GLES2VBO>> buffers;
    VertexBufferData data;
    IndexBufferData indexData;
    ChannelBinding channels;

    Scene() : vertices(size_t(kStride) * kVertices), indices(kIndices), matrices(kMeshes)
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

        // A small fan of triangles in the unit square.
        float* v = reinterpret_cast<float*>(vertices.data());
        for (int i = 0; i < kVertices; ++i, v += kStride / 4)
        {
            v[0] = float(i % 5) * 0.25F;
            v[1] = float(i / 5) * 0.2F;
            v[2] = 0.0F;
            v[3] = 0.0F;
            v[4] = 0.0F;
            v[5] = 1.0F;
            v[6] = v[0];
            v[7] = v[1];
        }
        for (int i = 0; i < kIndices; ++i)
            indices[size_t(i)] = UInt16((i * 7) % kVertices);
        const int offsets[] = {0, 12, 24};
        const int channelIndices[] = {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTexCoord0};
        for (int i = 0; i < 3; ++i)
        {
            data.channels[channelIndices[i]].data = vertices.data() + offsets[i];
            data.channels[channelIndices[i]].stride = kStride;
        }
        data.vertexCount = kVertices;
        indexData.indices = indices.data();
        indexData.count = kIndices;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        for (int m = 0; m < kMeshes; ++m)
        {
            Matrix4x4f& matrix = matrices[size_t(m)];
            matrix.Get(0, 0) = 0.15F;
            matrix.Get(1, 1) = 0.15F;
            matrix.Get(0, 3) = -1.0F + float(m % 10) * 0.2F;
            matrix.Get(1, 3) = -1.0F + float(m / 10) * 0.2F;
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
        scene.device->BeginDynamicBatching(scene.channels, kMask, kMeshes * kVertices, kMeshes * kIndices, false);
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
