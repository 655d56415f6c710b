/*
 * Turns point and triangle descriptions into a compact stream, and turns such a stream back into
 * live Bullet collision shapes. Cooking gathers and checks the input, runs the costly hull or tree
 * build, and writes only once that has succeeded. Reading and creating share one parser, which
 * fills a temporary that is moved into the result after every check has passed. Creation then
 * wraps the data in a mesh object that owns the arrays, the tree buffer and the shape pointing
 * into them, so that object must outlive each use of its shape.
 */
#include "Runtime/Dynamics/PhysicsMeshCooking.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/NovodexAllocator.h"
#include "Runtime/Utilities/LogAssert.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btOptimizedBvh.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <LinearMath/btAlignedAllocator.h>
#include <LinearMath/btConvexHullComputer.h>

#include <cmath>
#include <cstdint>
#include <cstring>

// The kit's mesh and the arrays it reads, which it owns.
struct PhysicsMesh
{
    // Selects which members are filled: a hull leaves triangles, meshInterface, bvhBuffer and bvh
    // empty or null, while a triangle mesh uses them all. The release calls assert on it.
    PhysicsMeshCooking::CookedKind kind = PhysicsMeshCooking::kCookedConvex;
    std::vector<Vector3f> points;
    std::vector<UInt16> triangles;
    // Holds raw pointers into points and triangles, so neither vector may be resized or reassigned
    // once this exists.
    btTriangleIndexVertexArray* meshInterface = nullptr;
    void* bvhBuffer = nullptr;
    // Points into bvhBuffer and is not a separate allocation. It stays null when the tree could
    // not be restored, and the destructor then frees the buffer without destroying a tree in it.
    btOptimizedBvh* bvh = nullptr;
    btCollisionShape* shape = nullptr;

    PhysicsMesh() { ++s_LiveCount; }
    // A copy would share the raw pointers and free them twice, and would also leave the live count
    // wrong.
    PhysicsMesh(const PhysicsMesh&) = delete;
    PhysicsMesh& operator=(const PhysicsMesh&) = delete;
    ~PhysicsMesh()
    {
        --s_LiveCount;
        // The shape refers to both the mesh interface and the tree, so it goes first. The
        // interface follows while the vectors it points into still exist, since members are
        // destroyed after this body.
        delete shape;
        delete meshInterface;
        // The kit rebuilds the tree in place as its base class (and hands it
        // out as the derived one): destroy the object the buffer holds.
        if (bvh != nullptr)
            static_cast<btQuantizedBvh*>(bvhBuffer)->~btQuantizedBvh();
        btAlignedFree(bvhBuffer);
    }

    // Main thread only, as the kit's meshes are.
    static inline std::size_t s_LiveCount = 0;
};

namespace
{
const UInt32 kMagic = 0x4D43584F; // "OXCM"
const UInt32 kVersion = 1;
// Six 32-bit fields: magic, version, kind, flags, point count and triangle count, 24 bytes in all.
// WriteHeader and Parse must keep the same order and number.
const UInt32 kHeaderBytes = 6 * 4;
// The quantised tree addresses triangles in 21 bits.
const UInt32 kMaxTriangles = 1u << 21;

bool IsFinite(const Vector3f& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

// Copies count points out of a strided source and stops at the first NaN or infinite coordinate,
// leaving out partly filled. With a stride of 32, point 2 is read from byte 64 and the bytes after
// its three floats are skipped.
bool GatherPoints(const void* source, UInt32 count, UInt32 stride, std::vector<Vector3f>& out)
{
    out.resize(count);
    const UInt8* bytes = static_cast<const UInt8*>(source);
    for (UInt32 i = 0; i < count; ++i)
    {
        // The offset is widened before multiplying so that it cannot wrap at 32 bits where size_t
        // is 64 bits wide, and memcpy lets the source be unaligned.
        std::memcpy(&out[i], bytes + std::size_t(i) * stride, sizeof(Vector3f));
        if (!IsFinite(out[i]))
            return false;
    }
    return true;
}

void WriteHeader(MemoryStream& stream, PhysicsMeshCooking::CookedKind kind, UInt32 flags, UInt32 pointCount,
                 UInt32 triangleCount)
{
    stream.WriteUInt32(kMagic).WriteUInt32(kVersion).WriteUInt32(UInt32(kind)).WriteUInt32(flags);
    stream.WriteUInt32(pointCount).WriteUInt32(triangleCount);
}

// A kit view of points and 16-bit triangles; the arrays must outlive it.
btTriangleIndexVertexArray* MakeMeshInterface(const std::vector<Vector3f>& points, const std::vector<UInt16>& triangles)
{
    btIndexedMesh part;
    part.m_numTriangles = int(triangles.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(triangles.data());
    // One step spans a whole triangle, three 16-bit indices or 6 bytes, not a single index.
    part.m_triangleIndexStride = 3 * sizeof(UInt16);
    part.m_numVertices = int(points.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(points.data());
    part.m_vertexStride = sizeof(Vector3f);
    part.m_indexType = PHY_SHORT;
    part.m_vertexType = PHY_FLOAT;
    btTriangleIndexVertexArray* array = new btTriangleIndexVertexArray();
    // The index type is passed again because addIndexedMesh overwrites the part's own value with
    // this argument, whose default is 32-bit integers.
    array->addIndexedMesh(part, PHY_SHORT);
    return array;
}

void Bounds(const std::vector<Vector3f>& points, btVector3& low, btVector3& high)
{
    // Starting from the first point avoids sentinel values but requires a non-empty list; the
    // caller has already turned away a point count of zero.
    low = btVector3(points[0].x, points[0].y, points[0].z);
    high = low;
    for (const Vector3f& p : points)
    {
        const btVector3 v(p.x, p.y, p.z);
        low.setMin(v);
        high.setMax(v);
    }
}

// What a stream holds after its checks, the tree still serialised.
struct ParsedMesh
{
    PhysicsMeshCooking::CookedMesh mesh;
    float bounds[6] = {};
    std::vector<UInt8> tree;
};

// Returns false in every case, so that a failing check can log and leave in one return statement.
bool Fail(const char* why)
{
    ErrorString(std::string("The cooked collision mesh cannot be read: ") + why + ".");
    return false;
}

// Reads one cooked mesh from the current read position, in the order the cook functions write it.
// Each size is compared with the bytes left before memory is sized from it. On failure the read
// position is not restored and out may be half filled, so callers pass a temporary. Bytes after
// the mesh are left unread.
bool Parse(MemoryStream& stream, ParsedMesh& out, bool quiet)
{
    auto fail = [quiet](const char* why) { return quiet ? false : Fail(why); };
    const std::uint64_t start = stream.GetReadPosition();
    const std::uint64_t written = stream.GetWritePosition();
    if (start + kHeaderBytes > written)
        return fail("the stream is shorter than its header");
    if (stream.ReadUInt32() != kMagic)
        return fail("the stream does not start with the cooked-mesh magic");
    if (stream.ReadUInt32() != kVersion)
        return fail("the stream has another cooked-mesh version");
    const UInt32 kind = stream.ReadUInt32();
    if (kind != PhysicsMeshCooking::kCookedConvex && kind != PhysicsMeshCooking::kCookedTriangles)
        return fail("the stream holds an unknown kind of mesh");
    out.mesh.kind = PhysicsMeshCooking::CookedKind(kind);
    out.mesh.flags = stream.ReadUInt32();
    // The counts are widened to 64 bits so that the byte sizes below cannot wrap. For example, 4
    // points and 2 triangles need 4 * 12 + 2 * 6 = 60 bytes after the header.
    const std::uint64_t pointCount = stream.ReadUInt32();
    const std::uint64_t triangleCount = stream.ReadUInt32();
    std::uint64_t left = written - stream.GetReadPosition();
    const std::uint64_t pointBytes = pointCount * sizeof(Vector3f);
    const std::uint64_t triangleBytes = triangleCount * 3 * sizeof(UInt16);
    if (pointCount == 0 || pointBytes + triangleBytes > left)
        return fail("the stream holds fewer points or triangles than its header says");
    if (kind == PhysicsMeshCooking::kCookedConvex && triangleCount != 0)
        return fail("a cooked hull has triangles");
    if (kind == PhysicsMeshCooking::kCookedTriangles && (triangleCount == 0 || triangleCount > kMaxTriangles))
        return fail("a cooked triangle mesh has no triangles or too many");
    out.mesh.points.resize(std::size_t(pointCount));
    stream.ReadBytes(out.mesh.points.data(), UInt32(pointBytes));
    for (const Vector3f& point : out.mesh.points)
        if (!IsFinite(point))
            return fail("a point is not a finite number");
    out.mesh.triangles.resize(std::size_t(triangleCount * 3));
    if (triangleCount != 0)
        stream.ReadBytes(out.mesh.triangles.data(), UInt32(triangleBytes));
    // Bullet follows these indices into the point array without a bounds check, so each one has to
    // be proven in range here.
    for (UInt16 index : out.mesh.triangles)
        if (index >= pointCount)
            return fail("a triangle names a point past the points");
    if (kind == PhysicsMeshCooking::kCookedTriangles)
    {
        left = written - stream.GetReadPosition();
        // The bounds and the tree's length take 24 + 4 = 28 bytes. Checking for them first also
        // keeps the subtraction in the tree length test from wrapping below zero.
        if (left < sizeof(out.bounds) + 4)
            return fail("the stream ends before the triangle tree");
        stream.ReadBytes(out.bounds, sizeof(out.bounds));
        const UInt32 treeBytes = stream.ReadUInt32();
        if (treeBytes > left - sizeof(out.bounds) - 4)
            return fail("the triangle tree is longer than the stream");
        out.tree.resize(treeBytes);
        stream.ReadBytes(out.tree.data(), treeBytes);
    }
    return true;
}
} // namespace

bool PhysicsMeshCooking::CookConvexMesh(const ConvexMeshDesc& desc, MemoryStream& stream)
{
    NovodexAllocator::Install();
    std::vector<Vector3f> points;
    if (desc.pointCount == 0 || desc.points == nullptr ||
        !GatherPoints(desc.points, desc.pointCount, desc.pointStride, points))
        return false;
    // The two zeros passed to compute ask for no shrinking of the hull. Points inside it are
    // dropped: a cube's 8 corners plus its centre give 8 vertices, so the header must carry the
    // hull's count and not the description's.
    btConvexHullComputer hull;
    hull.compute(&points[0].x, int(sizeof(Vector3f)), int(points.size()), 0.0F, 0.0F);
    if (hull.vertices.size() == 0)
        return false;
    WriteHeader(stream, kCookedConvex, desc.flags, UInt32(hull.vertices.size()), 0);
    for (int i = 0; i < hull.vertices.size(); ++i)
    {
        const btVector3& v = hull.vertices[i];
        stream.WriteFloat32(v.x()).WriteFloat32(v.y()).WriteFloat32(v.z());
    }
    return true;
}

bool PhysicsMeshCooking::CookTriangleMesh(const TriangleMeshDesc& desc, MemoryStream& stream)
{
    NovodexAllocator::Install();
    if (desc.pointCount == 0 || desc.triangleCount == 0 || desc.points == nullptr || desc.triangles == nullptr)
        return false;
    if (desc.triangleCount > kMaxTriangles)
    {
        ErrorString("A collision mesh cannot be cooked from more than 2097152 triangles.");
        return false;
    }
    std::vector<Vector3f> points;
    if (!GatherPoints(desc.points, desc.pointCount, desc.pointStride, points))
        return false;
    std::vector<UInt16> triangles(std::size_t(desc.triangleCount) * 3);
    const UInt8* source = static_cast<const UInt8*>(desc.triangles);
    const bool flip = (desc.flags & kMeshFlipNormals) != 0;
    for (UInt32 t = 0; t < desc.triangleCount; ++t)
    {
        UInt16 corner[3];
        std::memcpy(corner, source + std::size_t(t) * desc.triangleStride, sizeof(corner));
        // Nothing has been written yet, so a bad index can still reject the whole mesh and leave
        // the stream as it was.
        for (UInt16 index : corner)
            if (index >= desc.pointCount)
                return false;
        // A mirrored mesh keeps its faces outward by reversing each winding.
        triangles[3 * t] = corner[0];
        triangles[3 * t + 1] = flip ? corner[2] : corner[1];
        triangles[3 * t + 2] = flip ? corner[1] : corner[2];
    }

    btVector3 low, high;
    Bounds(points, low, high);
    btTriangleIndexVertexArray* view = MakeMeshInterface(points, triangles);
    btOptimizedBvh tree;
    // True asks for the quantised tree, which needs the bounds of the whole mesh to scale its
    // nodes. CreateTriangleMesh must build its shape with the same setting.
    tree.build(view, true, low, high);
    const unsigned treeBytes = tree.calculateSerializeBufferSize();
    void* treeBuffer = btAlignedAlloc(treeBytes, 16);
    // Serialising comes before the header is written, so a failure here only has to free the
    // buffer. The last argument asks for no byte swapping, matching the deserialising call.
    const bool serialised = tree.serializeInPlace(treeBuffer, treeBytes, false);
    delete view;
    if (!serialised)
    {
        btAlignedFree(treeBuffer);
        return false;
    }

    // The stored flags are informative: the winding is already flipped in the triangles, so a
    // reader must not flip it again.
    WriteHeader(stream, kCookedTriangles, desc.flags, desc.pointCount, desc.triangleCount);
    stream.WriteBytes(points.data(), UInt32(points.size() * sizeof(Vector3f)));
    stream.WriteBytes(triangles.data(), UInt32(triangles.size() * sizeof(UInt16)));
    // The bounds travel with the tree so that creation can hand them to Bullet instead of walking
    // all the triangles again.
    const float bounds[6] = {low.x(), low.y(), low.z(), high.x(), high.y(), high.z()};
    stream.WriteBytes(bounds, sizeof(bounds));
    stream.WriteUInt32(treeBytes);
    stream.WriteBytes(treeBuffer, treeBytes);
    btAlignedFree(treeBuffer);
    return true;
}

bool PhysicsMeshCooking::ReadCookedMesh(MemoryStream& stream, CookedMesh& out)
{
    NovodexAllocator::Install();
    ParsedMesh parsed;
    // Quiet, so a stream of another format is simply reported as false. The result goes to out
    // only on success, which leaves the caller's old contents intact otherwise.
    if (!Parse(stream, parsed, true))
        return false;
    out = std::move(parsed.mesh);
    return true;
}

PhysicsMesh* PhysicsMeshCooking::CreateConvexMesh(MemoryStream& stream)
{
    NovodexAllocator::Install();
    ParsedMesh parsed;
    if (!Parse(stream, parsed, false))
        return nullptr;
    if (parsed.mesh.kind != kCookedConvex)
    {
        Fail("a hull was asked for and the stream holds a triangle mesh");
        return nullptr;
    }
    PhysicsMesh* mesh = OrvexNew<PhysicsMesh>(kMemPhysics);
    mesh->kind = kCookedConvex;
    mesh->points = std::move(parsed.mesh.points);
    // Bullet copies the points into the shape; the mesh keeps its own list for GetMeshData.
    mesh->shape = new btConvexHullShape(&mesh->points[0].x, int(mesh->points.size()), int(sizeof(Vector3f)));
    // Bullet would keep its collision margin outside the hull, and a convex
    // collider would rest that far above what it stands on.
    mesh->shape->setMargin(0);
    return mesh;
}

PhysicsMesh* PhysicsMeshCooking::CreateTriangleMesh(MemoryStream& stream)
{
    NovodexAllocator::Install();
    ParsedMesh parsed;
    if (!Parse(stream, parsed, false))
        return nullptr;
    if (parsed.mesh.kind != kCookedTriangles)
    {
        Fail("a triangle mesh was asked for and the stream holds a hull");
        return nullptr;
    }
    PhysicsMesh* mesh = OrvexNew<PhysicsMesh>(kMemPhysics);
    mesh->kind = kCookedTriangles;
    mesh->points = std::move(parsed.mesh.points);
    mesh->triangles = std::move(parsed.mesh.triangles);
    // The tree is rebuilt in place in an aligned buffer the mesh keeps; the
    // kit refuses a buffer whose size does not match the tree it holds.
    mesh->bvhBuffer = btAlignedAlloc(parsed.tree.size(), 16);
    if (!parsed.tree.empty())
        std::memcpy(mesh->bvhBuffer, parsed.tree.data(), parsed.tree.size());
    // Deserialising first treats the start of the buffer as a tree object, so a buffer smaller
    // than that object must be refused before the call.
    mesh->bvh = parsed.tree.size() < sizeof(btOptimizedBvh)
                    ? nullptr
                    : btOptimizedBvh::deSerializeInPlace(mesh->bvhBuffer, unsigned(parsed.tree.size()), false);
    if (mesh->bvh == nullptr)
    {
        Fail("its triangle tree does not match its size");
        // The shape and the interface are still null here, so deleting the mesh only frees the
        // buffer and lowers the live count again.
        OrvexDelete(mesh, kMemPhysics);
        return nullptr;
    }
    mesh->meshInterface = MakeMeshInterface(mesh->points, mesh->triangles);
    const btVector3 low(parsed.bounds[0], parsed.bounds[1], parsed.bounds[2]);
    const btVector3 high(parsed.bounds[3], parsed.bounds[4], parsed.bounds[5]);
    // This has to precede the shape's constructor, which takes the premade box if there is one and
    // otherwise computes it from every triangle.
    mesh->meshInterface->setPremadeAabb(low, high);
    // The final false stops the constructor from building a tree of its own. The restored one is
    // attached next, and since the shape does not own it, the mesh's destructor has to destroy it.
    btBvhTriangleMeshShape* shape = new btBvhTriangleMeshShape(mesh->meshInterface, true, low, high, false);
    shape->setOptimizedBvh(mesh->bvh);
    mesh->shape = shape;
    return mesh;
}

// Accepts null as nothing to do. The shape handed out by GetShape dies with the mesh, so nothing
// may still be using it.
void PhysicsMeshCooking::ReleaseConvexMesh(PhysicsMesh* mesh)
{
    NovodexAllocator::Install();
    if (mesh != nullptr)
    {
        Assert(mesh->kind == kCookedConvex);
        OrvexDelete(mesh, kMemPhysics);
    }
}

void PhysicsMeshCooking::ReleaseTriangleMesh(PhysicsMesh* mesh)
{
    NovodexAllocator::Install();
    if (mesh != nullptr)
    {
        Assert(mesh->kind == kCookedTriangles);
        OrvexDelete(mesh, kMemPhysics);
    }
}

// The pointer is borrowed: the mesh keeps ownership and callers must not delete it.
btCollisionShape* PhysicsMeshCooking::GetShape(PhysicsMesh* mesh)
{
    NovodexAllocator::Install();
    return mesh != nullptr ? mesh->shape : nullptr;
}

std::size_t PhysicsMeshCooking::GetLiveMeshCount()
{
    return PhysicsMesh::s_LiveCount;
}

void PhysicsMeshCooking::GetMeshData(PhysicsMesh* mesh, std::vector<Vector3f>& points, std::vector<UInt16>& triangles)
{
    // Both lists are emptied first, so a null mesh yields empty lists and not the caller's old
    // contents.
    points.clear();
    triangles.clear();
    if (mesh == nullptr)
        return;
    points = mesh->points;
    triangles = mesh->triangles;
}
