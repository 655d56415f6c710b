#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Vector3.h"

#include <vector>

class Matrix4x4f;
class MemoryStream;
class Mesh;
struct PhysicsMesh;

// The collision shapes cooked from a mesh's welded triangles: one convex hull
// and one triangle mesh of the physics kit, made on first request (or cooked
// on the loading thread when the mesh's usage flags ask for it) and shared by
// the mesh's unscaled colliders, and the flag telling colliders the mesh
// changed after the shapes were made.
class CollisionMeshData
{
public:
    // Usage-flag bits that cook on the loading thread.
    enum
    {
        kCookConvexOnLoad = 2,
        kCookTrianglesOnLoad = 4,
    };
    // TransformType bits the cooking looks at.
    enum
    {
        kTransformNoScale = 1,
        kTransformUniformScale = 2,
        kTransformNonUniformScale = 4,
        kTransformMirrored = 8,
    };

    CollisionMeshData() = default;
    ~CollisionMeshData();
    CollisionMeshData(const CollisionMeshData&) = delete;
    CollisionMeshData& operator=(const CollisionMeshData&) = delete;

    // The mesh's positions and the triangles of every submesh in order
    // (strips destripped), identical positions welded; false for a mesh
    // without vertices.
    static bool ExtractTriangles(const Mesh& mesh, std::vector<Vector3f>& positions, std::vector<UInt16>& triangles,
                                 std::vector<int>& remap);
    // Cooks the hull (convex) or the triangle mesh of mesh, positions scaled
    // by matrix's upper 3x3 when transformType scales, windings reversed when
    // it mirrors. False when there is nothing the kit can make a mesh of.
    static bool CookToStream(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, UInt32 transformType,
                             MemoryStream& stream);
    // A new kit mesh cooked through a fresh stream, or null. The caller
    // releases it.
    static PhysicsMesh* CreateShape(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, UInt32 transformType);

    // The cached shapes, made unscaled on first request; a failed cooking
    // leaves the slot empty and is tried again next time. Main thread.
    PhysicsMesh* GetConvexMesh(const Mesh& mesh);
    PhysicsMesh* GetTriangleMesh(const Mesh& mesh);

    // Loading thread, before the mesh reaches the main thread: cooks the
    // streams usageFlags asks for into the empty slots.
    void CookThreaded(const Mesh& mesh, SInt32 usageFlags);
    // From the mesh's AfterLoad: a mesh not read from a file with a slot set
    // is flagged; after loading-thread preparation the streams become shapes.
    void AfterLoad(int mode);
    // Releases the shapes and destroys the streams (mesh destruction).
    void Release();

    // Sets the rebuild flag when either slot holds something.
    void SetDirty();
    bool IsDirty() const { return m_Dirty; }
    void ClearDirty() { m_Dirty = false; }

    // What the slots hold, for the physics components and inspection: the
    // cached shape or the cooked stream, null otherwise.
    PhysicsMesh* GetCachedShape(bool convex) const;
    MemoryStream* GetCookedStream(bool convex) const;

private:
    // One slot holds nothing, a cooked stream or a shape, and says which, so
    // a stream is never released as a shape.
    struct Slot
    {
        enum Kind : UInt8
        {
            kEmpty,
            kStream,
            kShape,
        };
        void* pointer = nullptr;
        Kind kind = kEmpty;
    };

    Slot& GetSlot(bool convex) { return convex ? m_Convex : m_Triangles; }
    const Slot& GetSlot(bool convex) const { return convex ? m_Convex : m_Triangles; }
    PhysicsMesh* GetMesh(const Mesh& mesh, bool convex);
    // A stream becomes its shape (or nothing) and is destroyed.
    static void StreamToShape(Slot& slot, bool convex);
    static void ReleaseSlot(Slot& slot, bool convex);

    Slot m_Convex;
    Slot m_Triangles;
    bool m_Dirty = false;
};
