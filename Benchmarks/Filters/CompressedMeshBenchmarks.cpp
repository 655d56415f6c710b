// A 65535-vertex mesh: decompressing its record and reading it compressed,
// beside reading the same mesh stored plain (MB/s of the plain vertex block
// and indices in every case); compressing it per vertex beside a memcpy of
// its vertex block. Cooking and creating the collision shapes of a
// 20000-triangle mesh beside building the Bullet shapes directly from the
// same arrays.

#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/NovodexAllocator.h"
#include "Runtime/Dynamics/PhysicsMeshCooking.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
// Times how long a large mesh takes to read, compress and decompress, and how long a smaller one
// takes to become collision shapes, each beside a plainer baseline. GridMesh builds both inputs,
// and two accessors keep them in function-local statics that the benchmarks share. Write and Read
// carry a mesh through a byte block in memory, and ReadStored uses them with the compression level
// as its only variable. Because the meshes are shared, a benchmark that changes a setting on one
// has to restore it before returning.
Mesh* NewEmptyMesh()
{
    static std::once_flag once;
    // Runs the registration once per process, before the first Produce, however many meshes are
    // requested.
    std::call_once(once,
                   []
                   {
                       RegisterAllClasses();
                       Object::InitializeClassRegistry();
                   });
    return static_cast<Mesh*>(Object::Produce(kClassIDMesh, 0, kMemBaseObject, kCreateObjectDefault));
}

// A grid of width x height vertices, a wavy height field, two triangles per
// cell; every channel and a two-bone skin when asked.
Mesh* GridMesh(int width, int height, bool everyChannel)
{
    Mesh* mesh = NewEmptyMesh();
    const int count = width * height;
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uvs;
    std::vector<ColorRGBA32> colors;
    std::vector<BoneInfluence> skin;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The product of sine and cosine stays within -1 to 1, so the heights below stay
            // within -4 to 4.
            const float h = std::sin(float(x) * 0.2F) * std::cos(float(y) * 0.15F);
            positions.push_back(Vector3f(float(x), h * 4.0F, float(y)));
            normals.push_back(NormalizeVector3(Vector3f(-h, 1.0F, h * 0.5F)));
            // The w sign alternates by column, so neighbouring vertices differ in it.
            tangents.push_back(Vector4f(1.0F, h * 0.1F, 0.0F, (x & 1) ? 1.0F : -1.0F));
            // Dividing by width - 1 and height - 1 makes the last column and row land exactly on
            // 1. Both sizes must therefore be at least 2, as a size of 1 would give 0/0.
            uvs.push_back(Vector2f(float(x) / float(width - 1), float(y) / float(height - 1)));
            // The casts keep the low 8 bits: in the 257-row grid, y = 256 becomes 0.
            colors.push_back(ColorRGBA32(UInt8(x), UInt8(y), 128, 255));
            BoneInfluence influence;
            // The two weights add up to 1, and the bone indices stay within 0 to 7.
            influence.weight[0] = 0.75F;
            influence.weight[1] = 0.25F;
            influence.boneIndex[0] = x % 8;
            influence.boneIndex[1] = y % 8;
            skin.push_back(influence);
        }
    mesh->SetVertices(positions.data(), count);
    if (everyChannel)
    {
        mesh->SetNormals(normals.data(), count);
        mesh->SetTangents(tangents.data(), count);
        mesh->SetUVChannel(0, uvs.data(), count);
        mesh->SetColors32(colors.data(), count);
        mesh->SetBoneWeights(skin.data(), count);
    }
    std::vector<UInt32> indices;
    // The last row and column start no cell, so a grid has (width - 1) * (height - 1) * 2
    // triangles.
    for (int y = 0; y + 1 < height; ++y)
        for (int x = 0; x + 1 < width; ++x)
        {
            const UInt32 v = UInt32(y * width + x);
            // Both triangles share the edge between v + 1 and v + width and wind the same way.
            // With width 101, the first cell gives 0, 101, 1 and 1, 101, 102.
            indices.insert(indices.end(),
                           {v, v + UInt32(width), v + 1, v + 1, v + UInt32(width), v + UInt32(width) + 1});
        }
    mesh->SetSubMeshTriangles(indices.data(), int(indices.size()), 0, false);
    return mesh;
}

// Stores the mesh under whatever compression setting it has at the time of the call, so callers
// set the level first.
std::vector<UInt8> Write(Mesh& mesh)
{
    dynamic_array<UInt8> written(kMemSerializationTemp);
    MemoryCacheWriter sink(written);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0);
    mesh.VirtualRedirectTransfer(transfer);
    transfer.CompleteWriting();
    // Copied only after CompleteWriting, and into a vector because the temporary buffer ends with
    // this function.
    return std::vector<UInt8>(written.begin(), written.end());
}

void Read(const std::vector<UInt8>& bytes, Mesh& mesh)
{
    dynamic_array<UInt8> view(kMemSerializationTemp);
    // The range is given as begin and end pointers, with const cast away to fit the view's mutable
    // element type.
    view.assign_external(const_cast<UInt8*>(bytes.data()), const_cast<UInt8*>(bytes.data()) + bytes.size());
    MemoryCacheReader source(view);
    BinaryReadTransfer transfer;
    transfer.SetupRead(source, 0, bytes.size(), 0);
    mesh.VirtualRedirectTransfer(transfer);
    transfer.EndRead();
}

// The 65535-vertex mesh (255 x 257), every channel and a skin.
Mesh& LargeMesh()
{
    // Built on the first call and then kept for the whole run. 255 * 257 = 65535 vertices make
    // 65534 the highest index, which still fits 16 bits.
    static Mesh* mesh = GridMesh(255, 257, true);
    return *mesh;
}

// Gives the uncompressed size used as the byte count of every mesh reading benchmark, so their
// rates share one scale. The skin's size is an element count and is multiplied out, while the
// other two sizes are added as they are.
std::int64_t PlainBytes(Mesh& mesh)
{
    return std::int64_t(mesh.GetVertexData().GetDataSize() + mesh.GetIndexBuffer().size() +
                        mesh.GetSkin().size() * sizeof(BoneInfluence));
}

// Writes the shared mesh once at the given level, outside the timing, then reads those bytes again
// and again into one separate mesh.
void ReadStored(benchmark::State& state, int level)
{
    Mesh& source = LargeMesh();
    source.SetMeshCompression(UInt8(level));
    const std::vector<UInt8> bytes = Write(source);
    // Restores level 0 because the other benchmarks use this same mesh object.
    source.SetMeshCompression(0);
    Mesh* mesh = NewEmptyMesh();
    for (auto _ : state)
    {
        Read(bytes, *mesh);
        // The expected count is tied to LargeMesh's grid and must change with it.
        if (mesh->GetVertexCount() != 65535)
            state.SkipWithError("the mesh did not read");
    }
    // Counts plain bytes even for compressed input, so the rate tells how fast mesh data is
    // delivered, not how fast the file is consumed. The stored size is reported separately as
    // file_bytes.
    state.SetBytesProcessed(state.iterations() * PlainBytes(source));
    state.counters["file_bytes"] = double(bytes.size());
    DestroySingleObject(mesh);
}

void BM_ReadCompressedMesh65535(benchmark::State& state)
{
    ReadStored(state, 2);
}
BENCHMARK(BM_ReadCompressedMesh65535)->Unit(benchmark::kMillisecond);

// Baseline: the same mesh stored plain.
void BM_Baseline_ReadPlainMesh65535(benchmark::State& state)
{
    ReadStored(state, 0);
}
BENCHMARK(BM_Baseline_ReadPlainMesh65535)->Unit(benchmark::kMillisecond);

void BM_Decompress65535(benchmark::State& state)
{
    CompressedMesh record;
    // Compressed once before the loop, so the timing covers Decompress and not the making of the
    // record.
    record.Compress(LargeMesh(), 2);
    Mesh* mesh = NewEmptyMesh();
    for (auto _ : state)
    {
        if (!record.Decompress(*mesh))
            state.SkipWithError("the record did not decompress");
        benchmark::DoNotOptimize(mesh->GetVertexData().GetDataPtr());
    }
    state.SetBytesProcessed(state.iterations() * PlainBytes(LargeMesh()));
    DestroySingleObject(mesh);
}
BENCHMARK(BM_Decompress65535)->Unit(benchmark::kMillisecond);

void BM_CompressPerVertex65535(benchmark::State& state)
{
    for (auto _ : state)
    {
        // A new record for each pass starts without earlier results, so its construction and
        // destruction are part of the measured time.
        CompressedMesh record;
        record.Compress(LargeMesh(), 2);
        benchmark::DoNotOptimize(record.m_Vertices.m_Data.data());
    }
    state.SetItemsProcessed(state.iterations() * 65535);
}
BENCHMARK(BM_CompressPerVertex65535)->Unit(benchmark::kMillisecond);

// Raw baseline: a memcpy of the same mesh's vertex block.
void BM_Baseline_MemcpyVertexBlock65535(benchmark::State& state)
{
    const VertexData& data = LargeMesh().GetVertexData();
    // Allocated before the loop, which leaves only the copy to be timed.
    std::vector<UInt8> copy(data.GetDataSize());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), data.GetDataPtr(), copy.size());
        benchmark::ClobberMemory();
    }
    // Counts vertices as BM_CompressPerVertex65535 does, so the two item rates compare directly.
    state.SetItemsProcessed(state.iterations() * 65535);
    state.SetBytesProcessed(state.iterations() * std::int64_t(copy.size()));
}
BENCHMARK(BM_Baseline_MemcpyVertexBlock65535)->Unit(benchmark::kMillisecond);

// 101 x 101 vertices: 20000 triangles.
Mesh& CollisionMesh()
{
    // 100 x 100 cells with two triangles each give the 20000 used as the item count below. Passing
    // false leaves only positions and triangles.
    static Mesh* mesh = GridMesh(101, 101, false);
    return *mesh;
}

void BM_CookBothShapes20000(benchmark::State& state)
{
    for (auto _ : state)
    {
        // New streams each pass, so output never piles up behind an earlier cook.
        MemoryStream triangles(nullptr, 0);
        MemoryStream hull(nullptr, 0);
        // The flag after the mesh selects triangles (false) or hull (true). The && skips the hull
        // if the triangle cook fails.
        const bool cooked =
            CollisionMeshData::CookToStream(CollisionMesh(), false, Matrix4x4f::identity, 1, triangles) &&
            CollisionMeshData::CookToStream(CollisionMesh(), true, Matrix4x4f::identity, 1, hull);
        if (!cooked)
            state.SkipWithError("cooking failed");
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_CookBothShapes20000)->Unit(benchmark::kMillisecond);

// What the main thread does after a loading-thread cook.
void BM_CreateBothShapesFromStreams20000(benchmark::State& state)
{
    MemoryStream triangles(nullptr, 0);
    MemoryStream hull(nullptr, 0);
    CollisionMeshData::CookToStream(CollisionMesh(), false, Matrix4x4f::identity, 1, triangles);
    CollisionMeshData::CookToStream(CollisionMesh(), true, Matrix4x4f::identity, 1, hull);
    for (auto _ : state)
    {
        // Rewinds both streams, since the previous pass has already read them; every pass then
        // creates from the same cooked data.
        triangles.SetReadPosition(0);
        hull.SetReadPosition(0);
        PhysicsMesh* mesh = PhysicsMeshCooking::CreateTriangleMesh(triangles);
        PhysicsMesh* convex = PhysicsMeshCooking::CreateConvexMesh(hull);
        if (mesh == nullptr || convex == nullptr)
            state.SkipWithError("creation failed");
        // Released inside the loop so shapes don't accumulate, which puts the release in the
        // measured time too.
        PhysicsMeshCooking::ReleaseTriangleMesh(mesh);
        PhysicsMeshCooking::ReleaseConvexMesh(convex);
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_CreateBothShapesFromStreams20000)->Unit(benchmark::kMillisecond);

// Goes from mesh to finished shapes through CreateShape, to be read beside the separate cooking
// and creation results above.
void BM_CookAndCreateBothShapes20000(benchmark::State& state)
{
    for (auto _ : state)
    {
        PhysicsMesh* mesh = CollisionMeshData::CreateShape(CollisionMesh(), false, Matrix4x4f::identity, 1);
        PhysicsMesh* convex = CollisionMeshData::CreateShape(CollisionMesh(), true, Matrix4x4f::identity, 1);
        if (mesh == nullptr || convex == nullptr)
            state.SkipWithError("cooking failed");
        PhysicsMeshCooking::ReleaseTriangleMesh(mesh);
        PhysicsMeshCooking::ReleaseConvexMesh(convex);
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_CookAndCreateBothShapes20000)->Unit(benchmark::kMillisecond);

// Raw baseline: Bullet's shapes built directly from the same (welded)
// arrays: the tree built by the shape, the hull shape over every point with
// no hull computed.
void BM_Baseline_BulletShapesDirect20000(benchmark::State& state)
{
    // Bullet objects of the benchmark's own: the kit's allocator first.
    NovodexAllocator::Install();
    std::vector<Vector3f> points;
    std::vector<UInt16> triangles;
    std::vector<int> remap;
    // Extraction happens before the loop, so the baseline times only Bullet's own construction.
    CollisionMeshData::ExtractTriangles(CollisionMesh(), points, triangles, remap);
    for (auto _ : state)
    {
        btIndexedMesh part;
        part.m_numTriangles = int(triangles.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(triangles.data());
        // Strides are in bytes: three UInt16 indices make 6, and the three floats of a Vector3f
        // make 12 below. 16-bit indices suffice because the grid has only 101 * 101 = 10201
        // vertices.
        part.m_triangleIndexStride = 6;
        part.m_numVertices = int(points.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(points.data());
        part.m_vertexStride = 12;
        part.m_indexType = PHY_SHORT;
        // Keeps pointers to the index and point data instead of copying them, so both vectors must
        // outlive it. It is declared before the mesh shape, which refers to it, and is thus
        // destroyed after it.
        btTriangleIndexVertexArray array;
        // The index type is passed again because addIndexedMesh stores its second argument over
        // the part's own value, and that argument defaults to PHY_INTEGER.
        array.addIndexedMesh(part, PHY_SHORT);
        // The true asks for quantized bounds; the constructor also builds the tree, so that work
        // is timed here.
        btBvhTriangleMeshShape mesh(&array, true);
        btConvexHullShape hull(&points[0].x, int(points.size()), 12);
        benchmark::DoNotOptimize(mesh.getOptimizedBvh());
        benchmark::DoNotOptimize(hull.getNumPoints());
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_Baseline_BulletShapesDirect20000)->Unit(benchmark::kMillisecond);
} // namespace
