#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>
#include <vector>

class MemoryStream;
class btCollisionShape;

// A convex hull or triangle mesh made by the physics kit from a cooked
// stream. Opaque outside the kit's glue; released through the matching
// Release call.
struct PhysicsMesh;

// What a convex mesh is cooked from: points (no triangles); the hull is
// computed at cooking.
struct ConvexMeshDesc
{
    UInt32 pointCount = 0;
    UInt32 pointStride = 12;
    const void* points = nullptr;
    UInt32 flags = 0;
};

// What a triangle mesh is cooked from: points and 16-bit index triples.
struct TriangleMeshDesc
{
    UInt32 pointCount = 0;
    UInt32 triangleCount = 0;
    UInt32 pointStride = 12;
    UInt32 triangleStride = 6;
    const void* points = nullptr;
    const void* triangles = nullptr;
    UInt32 flags = 0;
};

// The seam to the physics kit (Bullet) for collision meshes. Cooking does the
// expensive work (the hull, the triangle mesh's bounding-volume tree) so that
// a loading thread can do it; creating a mesh from the stream only checks and
// copies. Every entry installs the kit's allocator (NovodexAllocator) before
// it touches Bullet. The stream's format is this engine's own: a magic and a version,
// then the sizes, each checked against the bytes written before anything is
// trusted.
class PhysicsMeshCooking
{
public:
    enum
    {
        kConvexComputeConvex = 4,
    };
    enum
    {
        kMeshFlipNormals = 1,
        kMesh16BitIndices = 2,
    };
    enum CookedKind
    {
        kCookedConvex = 1,
        kCookedTriangles = 2,
    };

    // The cooked form read back: the hull's points, or the points and the
    // triangles (winding already flipped when asked for).
    struct CookedMesh
    {
        CookedKind kind = kCookedConvex;
        UInt32 flags = 0;
        std::vector<Vector3f> points;
        std::vector<UInt16> triangles;
    };

    // Appends the cooked mesh to stream; false, writing nothing, when the
    // kit cannot make a mesh of the description (no points, non-finite
    // coordinates, no triangles, an index past the points).
    static bool CookConvexMesh(const ConvexMeshDesc& desc, MemoryStream& stream);
    static bool CookTriangleMesh(const TriangleMeshDesc& desc, MemoryStream& stream);

    // Reads one cooked mesh from the stream's read position; false when the
    // bytes are not a whole cooked mesh of this format.
    static bool ReadCookedMesh(MemoryStream& stream, CookedMesh& out);

    // A kit mesh from the stream's read position, or null (logged) when the
    // stream holds no cooked mesh of that kind. Main thread only.
    static PhysicsMesh* CreateConvexMesh(MemoryStream& stream);
    static PhysicsMesh* CreateTriangleMesh(MemoryStream& stream);
    static void ReleaseConvexMesh(PhysicsMesh* mesh);
    static void ReleaseTriangleMesh(PhysicsMesh* mesh);

    // The kit's shape of a mesh, for the physics components.
    static btCollisionShape* GetShape(PhysicsMesh* mesh);
    // Kit meshes made and not yet released.
    static std::size_t GetLiveMeshCount();
    // What a kit mesh holds: its points, and a triangle mesh's index triples
    // as the kit winds them (none for a hull).
    static void GetMeshData(PhysicsMesh* mesh, std::vector<Vector3f>& points, std::vector<UInt16>& triangles);
};
