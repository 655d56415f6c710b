/*
 * Builds the physics shape of a mesh and keeps track of who must release the kit mesh under it.
 * Create picks either the kit mesh the Mesh keeps or a freshly cooked one and records the choice
 * in m_SharedKitMesh; CreateShapeWithMesh then wraps it in a convex or triangle shape. Cleanup and
 * ReCreate read that flag to decide whether the kit mesh goes too. The flag setters store their
 * value first and then run Create again, so a change reaches the kit as a new shape.
 */
#include "Runtime/Dynamics/MeshCollider.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/PhysicsMeshCooking.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Filters/Mesh/CollisionMeshData.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Whether the mesh's submeshes hold a triangle at all.
bool HasTriangles(const Mesh& mesh)
{
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
        if (mesh.GetSubMesh(s).indexCount >= 3)
            return true;
    return false;
}
} // namespace

MeshCollider::MeshCollider(MemLabel label, ObjectCreationMode mode) : Collider(label, mode), m_MeshUserNode(this)
{
}

MeshCollider::~MeshCollider()
{
    // Called here because ~Collider can no longer reach this class's override, and an own kit mesh
    // would stay behind.
    Cleanup();
}

void MeshCollider::RegisterClass()
{
    RegisterDerivedClass<MeshCollider>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<MeshCollider>(label, mode, __FILE__, __LINE__); });
}

void MeshCollider::InitializeClass()
{
    // The mesh is going: the shape built on its kit mesh goes first.
    RegisterMessageCallback(
        kClassIDMeshCollider, kOnDidModifyMeshDelete,
        [](Object* receiver, int, MessageData&) { static_cast<MeshCollider*>(receiver)->Cleanup(); },
        kOnDidModifyMeshDelete.parameterType);
}

// Object -------------------------------------------------------------------------

void MeshCollider::AfterLoad(AfterLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        PhysicsSDK& kit = *GetPhysicsSDK();
        if (m_Convex != (kit.getShapeType(m_Shape) == kNxShapeConvex))
            SetConvex(m_Convex);
        // SetConvex runs Create, which can end without a shape, so m_Shape is tested again before
        // the kit is asked about it.
        if (m_Shape != nullptr &&
            ((kit.getShapeMeshFlags(m_Shape) & kNxMeshSmoothSphereCollisions) != 0) != m_SmoothSphereCollisions)
            SetSmoothSphereCollisions(m_SmoothSphereCollisions);
        SetSharedMesh(m_Mesh.GetInstanceID());
    }
    Super::AfterLoad(mode);
}

void MeshCollider::Reset()
{
    Super::Reset();
    if (m_Mesh.GetInstanceID() == 0 && GetGameObjectPtr() != nullptr)
    {
        if (MeshFilter* filter = static_cast<MeshFilter*>(GetGameObject().FindComponent(kClassIDMeshFilter)))
        {
            m_Mesh = filter->GetSharedMesh();
            if (m_Mesh.GetInstanceID() != 0 && IsActive())
                Create(nullptr);
        }
    }
    m_SmoothSphereCollisions = false;
    m_Convex = false;
}

// Settings -----------------------------------------------------------------------

void MeshCollider::SetSharedMesh(InstanceID meshID)
{
    // Compared with the mesh last cooked, not with m_Mesh: AfterLoad passes m_Mesh's own ID, which
    // would match itself and hide a newly loaded mesh.
    if (meshID == m_CookedMeshID)
        return;
    m_Mesh.SetInstanceID(meshID);
    if (IsActive())
        Create(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    m_Convex = convex;
    if (m_Shape != nullptr)
        Create(nullptr);
}

void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    m_SmoothSphereCollisions = smooth;
    if (m_Shape != nullptr)
        Create(nullptr);
}

// The shape ----------------------------------------------------------------------

void MeshCollider::Create(Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr)
    {
        m_CookedMeshID = 0;
        return;
    }
    // Recorded before the checks below, so a mesh that yields no shape counts as handled:
    // SetSharedMesh with the same ID does not try again.
    m_CookedMeshID = mesh->GetInstanceID();
    if (mesh->GetVertexCount() == 0 || !HasTriangles(*mesh) || GetPhysicsSDK() == nullptr)
        return;
    Transform* transform = GetTransformPtr();
    Matrix4x4f scale;
    const int type = transform != nullptr ? transform->GetWorldScaleMatrix(scale) : kNoScaleTransform;
    if (transform == nullptr)
        scale.SetIdentity();

    PhysicsMesh* kitMesh = nullptr;
    if ((type & (kUniformScaleTransform | kNonUniformScaleTransform)) != 0 ||
        mesh->GetCollisionMeshData().IsDirty())
    {
        // Changed only after the Cleanup above, which still needs the value that belonged to the
        // old shape.
        m_SharedKitMesh = false;
        kitMesh = CollisionMeshData::CreateShape(*mesh, m_Convex, scale, UInt32(type));
    }
    else
    {
        m_SharedKitMesh = true;
        kitMesh = m_Convex ? mesh->GetConvexCollisionMesh() : mesh->GetTriangleCollisionMesh();
    }
    if (kitMesh == nullptr)
        return;
    mesh->AddUser(m_MeshUserNode);
    CreateShapeWithMesh(kitMesh, ignore);
    // An own mesh lives exactly as long as its shape.
    if (m_Shape == nullptr && !m_SharedKitMesh)
        ReleaseOwnKitMesh(kitMesh, m_Convex);
}

void MeshCollider::CreateShapeWithMesh(PhysicsMesh* kitMesh, Rigidbody* ignore)
{
    if (kitMesh == nullptr)
        return;
    const UInt32 meshFlags = m_SmoothSphereCollisions ? kNxMeshSmoothSphereCollisions : 0;
    if (m_Convex)
    {
        NxConvexShapeDesc desc;
        desc.meshData = kitMesh;
        desc.meshFlags = meshFlags;
        CreateShape(desc, true, ignore);
        return;
    }
    NxTriangleMeshShapeDesc desc;
    desc.meshData = kitMesh;
    desc.meshFlags = meshFlags;
    desc.meshPagingMode = 0;
    CreateShape(desc, true, ignore);
}

void MeshCollider::ReleaseOwnKitMesh(PhysicsMesh* kitMesh, bool convex)
{
    if (kitMesh == nullptr)
        return;
    if (convex)
        PhysicsMeshCooking::ReleaseConvexMesh(kitMesh);
    else
        PhysicsMeshCooking::ReleaseTriangleMesh(kitMesh);
}

void MeshCollider::Cleanup()
{
    // Comes before the early return, so the collider leaves the Mesh's users even when it has no
    // shape.
    m_MeshUserNode.RemoveFromList();
    PhysicsSDK* kit = GetPhysicsSDK();
    if (m_Shape == nullptr || kit == nullptr)
    {
        Collider::Cleanup();
        return;
    }
    PhysicsMesh* kitMesh = kit->getShapeMesh(m_Shape);
    // Asked of the shape, not of m_Convex: SetConvex(false) has already cleared the flag when
    // Create comes here, while the old kit mesh is still a convex one and must be released as
    // such.
    const bool convex = kit->getShapeType(m_Shape) == kNxShapeConvex;
    // The shape goes before the kit mesh it is built on; both answers above had to be read while
    // it was alive.
    Collider::Cleanup();
    if (!m_SharedKitMesh)
        ReleaseOwnKitMesh(kitMesh, convex);
}

void MeshCollider::ReCreate()
{
    PhysicsSDK* kit = GetPhysicsSDK();
    if (m_Shape == nullptr || kit == nullptr)
        return;
    PhysicsMesh* kitMesh = kit->getShapeMesh(m_Shape);
    // The base class's step alone: this class's Cleanup would also release an own kit mesh, which
    // the next line needs, and leave the Mesh's users.
    Collider::Cleanup();
    CreateShapeWithMesh(kitMesh, nullptr);
    if (m_Shape == nullptr)
    {
        m_MeshUserNode.RemoveFromList();
        if (!m_SharedKitMesh)
            ReleaseOwnKitMesh(kitMesh, m_Convex);
    }
}

void MeshCollider::ScaleChanged()
{
    // A scale sits in the cooked vertices, so the live shape cannot just be resized.
    Create(nullptr);
}

void MeshCollider::TransformChanged(int mask)
{
    // The collider never calls its own handler: bit 31 is not one of its.
    PrimitiveTransformChanged(int(UInt32(mask) & ~UInt32(kColliderTransformChanged)));
}

IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)
