// Draw-call batching on the processor, each figure beside a raw baseline of
// the same work in the same run: a frame's dynamic batch of 100 meshes of 24
// vertices (position, normal, one uv; interleaved, as meshes hand them over)
// through the device slots, with the mesh code's strided kernel and with the
// device's own per-channel loop, beside a plain loop that transforms the same
// vertices into an array; gathering a static batch of 200 strip meshes beside
// memcpy of their indices. The null device's dynamic buffer lends plain
// memory, so only the batching work is measured.

#include "Benchmarks/GfxDevice/BatchingBenchmarkMeshes.h"
#include "Runtime/Filters/Mesh/VertexTransform.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kMeshes = BatchingBenchmarkMeshes::kMeshes;
constexpr int kVertices = BatchingBenchmarkMeshes::kVertices;
constexpr int kIndices = BatchingBenchmarkMeshes::kIndices;
constexpr int kStride = BatchingBenchmarkMeshes::kStride;
constexpr UInt32 kMask = BatchingBenchmarkMeshes::kMask;

struct DynamicFixture : BatchingBenchmarkMeshes
{
    DynamicFixture() { previous = SetGfxDevice(&device); }
    ~DynamicFixture() { SetGfxDevice(previous); }

    GfxDeviceNull device;
    GfxDevice* previous = nullptr;
    ChannelBinding channels;
};

void RunDynamicBatch(benchmark::State& state, bool kernel)
{
    DynamicFixture fixture;
    GfxDeviceSeams& seams = GetGfxDeviceSeams();
    const auto saved = seams.transformVerticesStrided;
    seams.transformVerticesStrided = kernel ? &TransformVerticesStrided : nullptr;
    for (auto _ : state)
    {
        fixture.device.BeginDynamicBatching(fixture.channels, kMask, kMeshes * kVertices, kMeshes * kIndices, false);
        for (const Matrix4x4f& matrix : fixture.matrices)
            fixture.device.DynamicBatchMesh(matrix.GetPtr(), fixture.data, 0, kVertices, fixture.indexData, 0,
                                            kIndices);
        fixture.device.EndDynamicBatching(0, kMeshes * kIndices / 3);
    }
    seams.transformVerticesStrided = saved;
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeshes * kVertices);
}

void BM_DynamicBatch100x24StridedKernel(benchmark::State& state)
{
    RunDynamicBatch(state, true);
}
BENCHMARK(BM_DynamicBatch100x24StridedKernel);

void BM_DynamicBatch100x24ChannelLoop(benchmark::State& state)
{
    RunDynamicBatch(state, false);
}
BENCHMARK(BM_DynamicBatch100x24ChannelLoop);

// Raw baseline: the same vertices through the same matrices into an array,
// the uv copied; no indices, no device.
void BM_RawTransformLoop100x24(benchmark::State& state)
{
    DynamicFixture fixture;
    std::vector<UInt8> out(size_t(kMeshes) * kVertices * kStride);
    for (auto _ : state)
    {
        UInt8* o = out.data();
        for (const Matrix4x4f& matrix : fixture.matrices)
        {
            const UInt8* v = fixture.vertices.data();
            for (int i = 0; i < kVertices; ++i, v += kStride, o += kStride)
            {
                Vector3f p, n;
                std::memcpy(&p, v, 12);
                std::memcpy(&n, v + 12, 12);
                p = matrix.MultiplyPoint3(p);
                n = matrix.MultiplyVector3(n);
                std::memcpy(o, &p, 12);
                std::memcpy(o + 12, &n, 12);
                std::memcpy(o + 24, v + 24, 8);
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeshes * kVertices);
}
BENCHMARK(BM_RawTransformLoop100x24);

// 200 strips of 60 indices (an even count: the joins only) in one shared
// index buffer, 12,400 indices gathered.
constexpr int kStaticMeshes = 200;
constexpr int kStripIndices = 60;

struct StaticFixture
{
    StaticFixture() : indices(size_t(kStaticMeshes) * kStripIndices)
    {
        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = UInt16(i);
        indexData.indices = indices.data();
        indexData.count = int(indices.size());
        previous = SetGfxDevice(&device);
    }
    ~StaticFixture() { SetGfxDevice(previous); }

    std::vector<UInt16> indices;
    IndexBufferData indexData;
    GfxDeviceNull device;
    GfxDevice* previous = nullptr;
    ChannelBinding channels;
};

// A buffer whose draw does nothing: only the gathering is measured.
class NoDrawVBO : public VBO
{
public:
    void UpdateVertexData(const VertexBufferData&) override {}
    void UpdateIndexData(const IndexBufferData&) override {}
    void DrawVBO(const ChannelBinding&, UInt32, UInt32, bool, UInt32, UInt32, UInt32, UInt32) override {}
    void DrawCustomIndexed(const ChannelBinding&, const void* indices, UInt32, bool, UInt32, UInt32, UInt32, UInt32,
                           UInt32) override
    {
        benchmark::DoNotOptimize(indices);
    }
    bool MapVertexStream(VertexBufferData&) override { return false; }
    void UnmapVertexStream() override {}
    bool IsUsingStaticBuffer() const override { return true; }
    int GetVertexDataSize() const override { return 0; }
    void UnloadSourceVertices() override {}
};

void BM_StaticBatchGather200Strips(benchmark::State& state)
{
    StaticFixture fixture;
    NoDrawVBO vbo;
    const Matrix4x4f identity;
    for (auto _ : state)
    {
        fixture.device.BeginStaticBatching(fixture.channels, true);
        for (int m = 0; m < kStaticMeshes; ++m)
            fixture.device.StaticBatchMesh(UInt32(m * 40), 40, fixture.indexData, UInt32(m * kStripIndices * 2),
                                           kStripIndices);
        fixture.device.EndStaticBatching(vbo, identity.GetPtr(), 0, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.indices.size() * 2));
}
BENCHMARK(BM_StaticBatchGather200Strips);

// Raw baseline: memcpy of the same 200 index ranges into one buffer.
void BM_RawMemcpyIndices200Strips(benchmark::State& state)
{
    StaticFixture fixture;
    std::vector<UInt16> out(fixture.indices.size() + 2 * kStaticMeshes);
    for (auto _ : state)
    {
        UInt16* o = out.data();
        for (int m = 0; m < kStaticMeshes; ++m, o += kStripIndices)
            std::memcpy(o, fixture.indices.data() + size_t(m) * kStripIndices, kStripIndices * sizeof(UInt16));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.indices.size() * 2));
}
BENCHMARK(BM_RawMemcpyIndices200Strips);
} // namespace

BENCHMARK_MAIN();
