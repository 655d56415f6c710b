#pragma once

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Utilities/LinkedList.h"

class Mesh;
struct PhysicsMesh;

// A collider whose shape is a mesh: the convex hull or the triangle mesh of
// m_Mesh. Unscaled colliders share the kit mesh the Mesh keeps; a scaled
// collider (or one whose Mesh changed since its shapes were cooked) cooks a
// copy of its own with the scale in the vertices, which lives as long as its
// shape. The collider joins the Mesh's users, so that the Mesh's
// destruction takes the shape away first.
class MeshCollider : public Collider
{
    DECLARE_OBJECT_CLASS(MeshCollider, Collider, kClassIDMeshCollider, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    MeshCollider(MemLabel label, ObjectCreationMode mode);
    // Releases the shape and an own kit mesh.
    ~MeshCollider() override;

    // Object: a live shape is reconciled with the loaded convex flag, smooth
    // flag and mesh before the collider step.
    void AfterLoad(AfterLoadMode mode) override;
    // Without a mesh, takes the MeshFilter's; both flags off.
    void Reset() override;

    // Collider
    void Create(Rigidbody* ignore) override;
    // Cooks again.
    void ScaleChanged() override;
    void Cleanup() override;
    // A new shape on the same kit mesh (another body).
    void ReCreate() override;
    void TransformChanged(int mask) override;

    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    // By the mesh's instance ID (0: none). Nothing when the shape is built
    // from that mesh already; else stores it, and an active collider makes
    // its shape again.
    void SetSharedMesh(InstanceID meshID);
    bool GetConvex() const { return m_Convex; }
    // Stores the flag; a live shape is made again.
    void SetConvex(bool convex);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }
    void SetSmoothSphereCollisions(bool smooth);

    // The mesh the current shape was built from (0 without one).
    InstanceID GetCookedMeshID() const { return m_CookedMeshID; }
    // Whether the shape's kit mesh is the Mesh's shared one.
    bool UsesSharedKitMesh() const { return m_SharedKitMesh; }

    static void RegisterClass();
    static void InitializeClass();

private:
    // A shape on kitMesh, or none for a null one.
    void CreateShapeWithMesh(PhysicsMesh* kitMesh, Rigidbody* ignore);
    // Releases a kit mesh this collider cooked for itself.
    void ReleaseOwnKitMesh(PhysicsMesh* kitMesh, bool convex);

    bool m_SmoothSphereCollisions = false;
    bool m_Convex = false;
    PPtr<Mesh> m_Mesh;
    bool m_SharedKitMesh = false;
    InstanceID m_CookedMeshID = 0;
    ListNode<Object> m_MeshUserNode;
};

template <class TransferFunction> void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
}
