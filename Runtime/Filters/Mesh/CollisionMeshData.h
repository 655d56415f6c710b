#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

// The collision shapes cooked from a mesh's triangles: one convex hull and one
// triangle mesh of the physics kit, made on demand and shared by the mesh's
// colliders, and the flag telling colliders the mesh changed after they were
// made. The kit's shapes are opaque here.
class CollisionMeshData
{
public:
    // What the physics side does with the slots, installed by it.
    struct Hooks
    {
        // Releases whatever the slots hold (shapes or cooked streams).
        void (*releaseShapes)(CollisionMeshData& data) = nullptr;
    };
    // Installs hooks (null: none) and returns the ones installed before.
    static const Hooks* SetHooks(const Hooks* hooks);

    CollisionMeshData() = default;
    ~CollisionMeshData();
    CollisionMeshData(const CollisionMeshData&) = delete;
    CollisionMeshData& operator=(const CollisionMeshData&) = delete;

    // The mesh changed: colliders rebuild their shapes.
    void SetDirty() { m_Dirty = true; }
    bool IsDirty() const { return m_Dirty; }
    void ClearDirty() { m_Dirty = false; }

    // Releases both shapes through the hooks and empties the slots.
    void ReleaseShapes();

    void* GetConvexSlot() const { return m_Convex; }
    void* GetTriangleSlot() const { return m_Triangles; }
    void SetConvexSlot(void* shape) { m_Convex = shape; }
    void SetTriangleSlot(void* shape) { m_Triangles = shape; }

private:
    void* m_Convex = nullptr;
    void* m_Triangles = nullptr;
    bool m_Dirty = false;
};
