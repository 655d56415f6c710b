// Reading a large mesh (its checks included) beside a memcpy of its bytes,
// and building one strip from a grid beside destripping that strip.

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/TriStripper.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace
{
void InitializeClasses()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       RegisterAllClasses();
                       Object::InitializeClassRegistry();
                   });
}

Mesh* NewMesh()
{
    InitializeClasses();
    return static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
}

// 65535 vertices with positions, normals, UVs and colours, three list
// submeshes over a grid of 255 x 257 vertices.
const std::vector<UInt8>& LargeMeshBytes()
{
    static std::vector<UInt8> bytes;
    if (!bytes.empty())
        return bytes;
    Mesh* mesh = NewMesh();
    const UInt32 width = 255;
    const UInt32 height = 257;
    const UInt32 channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                            (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelColor);
    mesh->GetVertexData().Resize(width * height, channels);
    std::memset(mesh->GetVertexData().GetDataPtr(), 0x3F, mesh->GetVertexData().GetDataSize());
    std::vector<UInt16> indices;
    for (UInt32 y = 0; y + 1 < height; ++y)
        for (UInt32 x = 0; x + 1 < width; ++x)
        {
            const UInt16 v = UInt16(y * width + x);
            const UInt16 quad[6] = {
                v, UInt16(v + 1), UInt16(v + width), UInt16(v + 1), UInt16(v + width + 1), UInt16(v + width)};
            indices.insert(indices.end(), quad, quad + 6);
        }
    Mesh::IndexContainer& buffer = mesh->GetIndexBufferForEditing();
    buffer.assign(reinterpret_cast<const UInt8*>(indices.data()),
                  reinterpret_cast<const UInt8*>(indices.data() + indices.size()));
    Mesh::SubMeshContainer& subMeshes = mesh->GetSubMeshesForEditing();
    subMeshes.clear();
    const UInt32 third = UInt32(indices.size() / 9 * 3);
    for (UInt32 s = 0; s < 3; ++s)
    {
        SubMesh subMesh;
        subMesh.firstByte = s * third * 2;
        subMesh.indexCount = s < 2 ? third : UInt32(indices.size()) - 2 * third;
        subMesh.triangleCount = subMesh.indexCount / 3;
        subMesh.vertexCount = width * height;
        subMeshes.push_back(subMesh);
    }
    dynamic_array<UInt8> written(kMemSerializationTemp);
    MemoryCacheWriter sink(written);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0);
    mesh->VirtualRedirectTransfer(transfer);
    transfer.CompleteWriting();
    bytes.assign(written.begin(), written.end());
    DestroySingleObject(mesh);
    return bytes;
}
} // namespace

static void BM_ReadMesh65535(benchmark::State& state)
{
    const std::vector<UInt8>& bytes = LargeMeshBytes();
    dynamic_array<UInt8> view(kMemSerializationTemp);
    view.assign_external(const_cast<UInt8*>(bytes.data()), const_cast<UInt8*>(bytes.data()) + bytes.size());
    Mesh* mesh = NewMesh();
    for (auto _ : state)
    {
        MemoryCacheReader source(view);
        BinaryReadTransfer transfer;
        transfer.SetupRead(source, 0, bytes.size(), 0);
        mesh->VirtualRedirectTransfer(transfer);
        transfer.EndRead();
        if (mesh->GetVertexCount() != 65535)
            state.SkipWithError("the mesh did not read");
    }
    DestroySingleObject(mesh);
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}
BENCHMARK(BM_ReadMesh65535)->Unit(benchmark::kMicrosecond);

// Baseline: copying the same bytes.
static void BM_MemcpyMesh65535Bytes(benchmark::State& state)
{
    const std::vector<UInt8>& bytes = LargeMeshBytes();
    std::vector<UInt8> copy(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}
BENCHMARK(BM_MemcpyMesh65535Bytes)->Unit(benchmark::kMicrosecond);

namespace
{
// Two triangles per cell of a 256 x 256 grid.
std::vector<UInt32> GridTriangles()
{
    const UInt32 cells = 256;
    std::vector<UInt32> triangles;
    for (UInt32 y = 0; y < cells; ++y)
        for (UInt32 x = 0; x < cells; ++x)
        {
            const UInt32 v = y * (cells + 1) + x;
            const UInt32 quad[6] = {v, v + 1, v + cells + 1, v + 1, v + cells + 2, v + cells + 1};
            triangles.insert(triangles.end(), quad, quad + 6);
        }
    return triangles;
}
} // namespace

static void BM_StripifyGrid256(benchmark::State& state)
{
    const std::vector<UInt32> triangles = GridTriangles();
    TriangleIndices32 strip(kMemGeometryTemp);
    for (auto _ : state)
    {
        if (!Stripify(triangles.data(), int(triangles.size()), strip))
            state.SkipWithError("Stripify failed");
        benchmark::DoNotOptimize(strip.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(triangles.size() / 3));
}
BENCHMARK(BM_StripifyGrid256)->Unit(benchmark::kMillisecond);

// Baseline: destripping the strip built from the same grid.
static void BM_DestripifyGrid256Strip(benchmark::State& state)
{
    const std::vector<UInt32> triangles = GridTriangles();
    TriangleIndices32 strip(kMemGeometryTemp);
    Stripify(triangles.data(), int(triangles.size()), strip);
    // The grid's 66049 vertices do not fit 16 bits: destrip with the indices
    // taken modulo 65536 (the walk does the same work).
    std::vector<UInt16> strip16(strip.begin(), strip.end());
    std::vector<UInt16> list(std::size_t(CountTrianglesInStrip(strip16.data(), int(strip16.size()))) * 3);
    for (auto _ : state)
    {
        Destripify(strip16.data(), int(strip16.size()), list.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(triangles.size() / 3));
}
BENCHMARK(BM_DestripifyGrid256Strip)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
