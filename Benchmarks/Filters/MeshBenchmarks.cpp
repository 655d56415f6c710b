// Reading a large mesh (its checks included) beside a memcpy of its bytes,
// building one strip from a grid beside destripping that strip, and a full
// re-upload of a mesh's buffer beside a memcpy of its vertex block, and
// combining 100 meshes of 300 vertices per output vertex beside a memcpy of
// their vertex bytes.

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Filters/Mesh/TriStripper.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace
{
// Times four kinds of mesh work: reading serialized data, stripping, re-uploading a buffer, and
// combining. Each has a simpler counterpart that gives a raw figure for the same amount of data.
// Meshes are made through NewMesh, which sets up the class registry first. LargeMeshBytes writes a
// mesh out once and caches the bytes, so the read and its memcpy work on identical input. Inputs
// are built before the timed loops, and both sides of a pair report in the same unit, bytes or
// items per second, so their rates compare directly.
void InitializeClasses()
{
    // NewMesh runs this for every mesh, a hundred times in a CombineInput alone, so the flag must
    // be static: registration then happens on the first call only.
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
    // The static_cast is unchecked and holds only because the class ID asks for a Mesh. Callers
    // own the result and release it with DestroySingleObject, not delete.
    return static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
}

// 65535 vertices with positions, normals, UVs and colours, three list
// submeshes over a grid of 255 x 257 vertices.
const std::vector<UInt8>& LargeMeshBytes()
{
    // Function-local cache: the first caller pays for building and serializing the mesh, and later
    // callers get the same vector. The returned reference stays valid until the program exits, so
    // benchmarks may keep pointers into it.
    static std::vector<UInt8> bytes;
    if (!bytes.empty())
        return bytes;
    Mesh* mesh = NewMesh();
    // 255 * 257 = 65535 vertices, so the highest index is 65534 and every index fits in 16 bits.
    const UInt32 width = 255;
    const UInt32 height = 257;
    const UInt32 channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                            (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelColor);
    mesh->GetVertexData().Resize(width * height, channels);
    // A float made of four 0x3F bytes is about 0.747, so float channels hold finite values, not
    // NaNs or leftovers.
    std::memset(mesh->GetVertexData().GetDataPtr(), 0x3F, mesh->GetVertexData().GetDataSize());
    std::vector<UInt16> indices;
    // The loops stop one short of each edge because a cell also uses the next column and row: 254
    // * 256 = 65024 cells, six indices each, 390144 in all.
    for (UInt32 y = 0; y + 1 < height; ++y)
        for (UInt32 x = 0; x + 1 < width; ++x)
        {
            const UInt16 v = UInt16(y * width + x);
            const UInt16 quad[6] = {
                v, UInt16(v + 1), UInt16(v + width), UInt16(v + 1), UInt16(v + width + 1), UInt16(v + width)};
            indices.insert(indices.end(), quad, quad + 6);
        }
    Mesh::IndexContainer& buffer = mesh->GetIndexBufferForEditing();
    // The index container holds raw bytes, so the 16-bit indices are copied in as byte pairs;
    // offsets into it are therefore twice the index number.
    buffer.assign(reinterpret_cast<const UInt8*>(indices.data()),
                  reinterpret_cast<const UInt8*>(indices.data() + indices.size()));
    Mesh::SubMeshContainer& subMeshes = mesh->GetSubMeshesForEditing();
    subMeshes.clear();
    // Dividing by 9 before multiplying by 3 keeps each part a whole number of triangles. 390144 /
    // 9 gives 43349, so a third is 130047 indices.
    const UInt32 third = UInt32(indices.size() / 9 * 3);
    for (UInt32 s = 0; s < 3; ++s)
    {
        SubMesh subMesh;
        subMesh.firstByte = s * third * 2;
        // The last submesh takes what the rounding left over: 390144 - 2 * 130047 = 130050
        // indices, still a multiple of 3. Its first byte is 520188, and its 260100 bytes end
        // exactly at the buffer's 780288.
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
    // The write is completed before the bytes are copied out. The copy into the static vector then
    // lets the result outlive both the temporary array and the mesh.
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
    // These bytes are shared with the memcpy benchmark and are const at their source, so nothing
    // may write through this view.
    view.assign_external(const_cast<UInt8*>(bytes.data()), const_cast<UInt8*>(bytes.data()) + bytes.size());
    Mesh* mesh = NewMesh();
    for (auto _ : state)
    {
        // Reader and transfer are made anew in every pass so that each read starts at offset 0.
        // The target mesh is kept, so later passes read into one that is already filled.
        MemoryCacheReader source(view);
        BinaryReadTransfer transfer;
        transfer.SetupRead(source, 0, bytes.size(), 0);
        mesh->VirtualRedirectTransfer(transfer);
        transfer.EndRead();
        // The count must match the 255 * 257 grid of LargeMeshBytes; a mismatch is reported as an
        // error, not as a fast time.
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
            // A row has cells + 1 = 257 vertices, not 256. The last cell starts at 255 * 257 + 255
            // = 65790 and its far corner is 66048, which is why these indices need 32 bits.
            const UInt32 v = y * (cells + 1) + x;
            // Both triangles share the edge between v + 1 and v + cells + 1 and run along it in
            // opposite directions, so they have the same winding. A stripper can then walk from
            // one to the other.
            const UInt32 quad[6] = {v, v + 1, v + cells + 1, v + 1, v + cells + 2, v + cells + 1};
            triangles.insert(triangles.end(), quad, quad + 6);
        }
    return triangles;
}

// A 64 x 64 grid with normals: a full re-upload (vertices and indices dirty,
// the fill and the null device's upload) per iteration.
void BM_GetSharedVBO_FullReupload(benchmark::State& state)
{
    GfxDeviceNull device;
    // The device lives on this function's stack, so the previous one must be put back before
    // returning. The mesh is destroyed before that, while the device it was uploaded to is still
    // current.
    GfxDevice* previous = SetGfxDevice(&device);
    Mesh* mesh = NewMesh();
    std::vector<Vector3f> positions;
    std::vector<UInt32> indices;
    // The heights vary from 0 to 0.4, so the surface is uneven, not a flat sheet.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            positions.push_back(Vector3f(float(x), float((x * y) % 5) * 0.1F, float(y)));
    for (UInt32 y = 0; y < 63; ++y)
        for (UInt32 x = 0; x < 63; ++x)
        {
            const UInt32 a = y * 64 + x;
            indices.insert(indices.end(), {a, a + 64, a + 1, a + 1, a + 64, a + 65});
        }
    mesh->SetVertices(positions.data(), int(positions.size()));
    mesh->RecalculateNormals();
    mesh->SetSubMeshTriangles(indices.data(), int(indices.size()), 0, false);
    UInt32 missing = 0;
    for (auto _ : state)
    {
        // Marking everything dirty again in each pass is what makes the next call do a full
        // upload; otherwise later passes could find nothing to refresh.
        mesh->SetChannelsDirty(mesh->GetAvailableChannels(), true);
        benchmark::DoNotOptimize(mesh->GetSharedVBO(mesh->GetAvailableChannels(), missing));
    }
    // Only the vertex block is counted, although the indices are uploaded too, so the rate lines
    // up with a memcpy of vertex bytes.
    state.SetBytesProcessed(state.iterations() * std::int64_t(mesh->GetVertexData().GetDataSize()));
    DestroySingleObject(mesh);
    SetGfxDevice(previous);
}

// Raw baseline: a memcpy of a vertex block of the same size.
void BM_Baseline_MemcpyVertexBlock(benchmark::State& state)
{
    // Position and normal, 12 bytes each: 4096 vertices * 24 = 98304 bytes.
    const std::size_t size = 64 * 64 * 2 * sizeof(Vector3f);
    std::vector<UInt8> from(size, 1);
    std::vector<UInt8> to(size);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(size));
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
    // Items are input triangles, 256 * 256 * 2 = 131072 per pass; the destripping benchmark counts
    // the same number, whatever the strip's length.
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
    // The count is taken from the narrowed strip because that is what Destripify walks. Narrowing
    // can make two different indices equal, such as 0 and 65536, so a count from the 32-bit strip
    // might not fit the list.
    std::vector<UInt16> list(std::size_t(CountTrianglesInStrip(strip16.data(), int(strip16.size()))) * 3);
    for (auto _ : state)
    {
        Destripify(strip16.data(), int(strip16.size()), list.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(triangles.size() / 3));
}
BENCHMARK(BM_DestripifyGrid256Strip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetSharedVBO_FullReupload);
BENCHMARK(BM_Baseline_MemcpyVertexBlock);
namespace
{
// 100 meshes of 300 vertices make 30000 output vertices per pass, the item count used on both
// sides.
const int kCombinedMeshes = 100;
const int kVerticesEach = 300;

// Positions, normals and uv0, one list submesh each; every mesh moved along x.
struct CombineInput
{
    std::vector<Mesh*> meshes;
    std::vector<CombineInstance> instances;

    // Builds one set of arrays and gives every mesh the same data, so all vertex blocks have equal
    // size. The instances only point at the meshes, which must stay alive as long as the instances
    // are used.
    CombineInput()
    {
        std::vector<Vector3f> positions(kVerticesEach), normals(kVerticesEach, Vector3f(0, 1, 0));
        std::vector<Vector2f> uvs(kVerticesEach, Vector2f(0.5F, 0.5F));
        std::vector<UInt16> indices;
        for (int i = 0; i < kVerticesEach; ++i)
        {
            positions[i] = Vector3f(float(i), float(i % 7), 1.0F);
            // A sliding window: each vertex starts a triangle with the next two. The test stops at
            // vertex 297, giving 298 triangles and 894 indices.
            if (i + 2 < kVerticesEach)
                indices.insert(indices.end(), {UInt16(i), UInt16(i + 1), UInt16(i + 2)});
        }
        for (int m = 0; m < kCombinedMeshes; ++m)
        {
            Mesh* mesh = NewMesh();
            mesh->SetVertices(positions.data(), kVerticesEach);
            mesh->SetNormals(normals.data(), kVerticesEach);
            mesh->SetUVChannel(0, uvs.data(), kVerticesEach);
            mesh->SetSubMeshIndices16(indices.data(), int(indices.size()), 0, false);
            meshes.push_back(mesh);
            CombineInstance instance;
            instance.mesh = mesh;
            // Row 0, column 3 is the x translation, so mesh 0 stays in place and mesh 99 moves by
            // 99. The other elements keep the values the instance was constructed with.
            instance.transform.Get(0, 3) = float(m);
            instances.push_back(instance);
        }
    }
};

void BM_CombineMeshes100x300(benchmark::State& state)
{
    CombineInput input;
    Mesh* output = NewMesh();
    for (auto _ : state)
    {
        // The benchmark argument sets the fourth parameter, true for Arg(1) and false for Arg(0).
        // The same output mesh is the target in every pass and is never one of the inputs.
        CombineMeshes(input.instances.data(), input.instances.size(), *output, state.range(0) != 0, true);
        benchmark::DoNotOptimize(output->GetVertexData().GetDataPtr());
    }
    state.SetItemsProcessed(state.iterations() * kCombinedMeshes * kVerticesEach);
}

void BM_Baseline_MemcpyCombinedVertexBytes(benchmark::State& state)
{
    CombineInput input;
    // The first mesh's size stands for all of them because CombineInput fills every mesh from the
    // same arrays. With differing meshes the copies below would run past a block or cut it short.
    const std::size_t each = input.meshes[0]->GetVertexData().GetDataSize();
    std::vector<UInt8> out(each * kCombinedMeshes);
    for (auto _ : state)
    {
        // The blocks are packed back to back, mesh m starting at each * m, so the last one ends
        // exactly at the end of the output.
        for (int m = 0; m < kCombinedMeshes; ++m)
            std::memcpy(out.data() + each * m, input.meshes[m]->GetVertexData().GetDataPtr(), each);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kCombinedMeshes * kVerticesEach);
}
} // namespace

BENCHMARK(BM_CombineMeshes100x300)->Arg(1)->Arg(0);
BENCHMARK(BM_Baseline_MemcpyCombinedVertexBytes);
BENCHMARK_MAIN();
