/*
 * Keeps a box's local size and centre and mirrors them onto a kit box shape while one exists. The
 * size reaches the kit as half extents under the world scale, through Create or PushSize. The
 * centre reaches it only through the shape's pose. Without a shape the setters just store their
 * value for a later Create.
 */
#include "Runtime/Dynamics/BoxCollider.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Dynamics/PrimitiveSkeletons.h"

#include <cmath>

BoxCollider::BoxCollider(MemLabel label, ObjectCreationMode mode) : Collider(label, mode)
{
}

void BoxCollider::RegisterClass()
{
    RegisterDerivedClass<BoxCollider>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<BoxCollider>(label, mode, __FILE__, __LINE__); });
}

void BoxCollider::AfterLoad(AfterLoadMode mode)
{
    // Loading writes the fields without passing the setters, so a live shape needs both its size
    // and its pose refreshed here.
    if (m_Shape != nullptr)
    {
        PushSize();
        TransformChanged(int(kPositionAndRotationChanged | kColliderTransformChanged));
    }
    Super::AfterLoad(mode);
}

void BoxCollider::Reset()
{
    Super::Reset();
    m_Size = Vector3f(1.0F, 1.0F, 1.0F);
    m_Center = Vector3f(0.0F, 0.0F, 0.0F);
}

void BoxCollider::ResetFull()
{
    Super::ResetFull();
    AABB bounds;
    if (GetBoundsToFit(bounds))
    {
        // The bounds hold half extents, so half a unit on an axis becomes a stored edge of 1.
        m_Size = bounds.GetExtent() * 2.0F;
        m_Center = bounds.GetCenter();
        return;
    }
    m_Size = Vector3f(1.0F, 1.0F, 1.0F);
    m_Center = Vector3f(0.0F, 0.0F, 0.0F);
}

Vector3f BoxCollider::GetGlobalExtents() const
{
    Transform* transform = GetTransformPtr();
    const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0F, 1.0F, 1.0F);
    // A mirrored scale must still give a positive extent: size 2 under scale -3 gives 3.
    return Vector3f(std::fabs(scale.x * m_Size.x * 0.5F), std::fabs(scale.y * m_Size.y * 0.5F),
                    std::fabs(scale.z * m_Size.z * 0.5F));
}

void BoxCollider::Create(Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    NxBoxShapeDesc desc;
    desc.dimensions = GetGlobalExtents();
    CreateShape(desc, true, ignore);
}

void BoxCollider::PushSize()
{
    const Vector3f extents = GetGlobalExtents();
    // The kit shape keeps its last dimensions when scale or size yields an infinity or a NaN.
    if (!std::isfinite(extents.x) || !std::isfinite(extents.y) || !std::isfinite(extents.z))
        return;
    GetPhysicsSDK()->setBoxDimensions(m_Shape, extents);
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        PushSize();
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (size == m_Size)
        return;
    m_Size = size;
    if (m_Shape == nullptr)
        return;
    // The new dimensions go in first, because the mass update has to see the resized shape.
    PushSize();
    UpdateMassOfAttachedRigidbody();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    // The box shape has no centre of its own, so a new centre is applied as a pose change.
    if (m_Shape != nullptr)
        TransformChanged(int(kPositionAndRotationChanged | kColliderTransformChanged));
}

bool BoxCollider::GetRelativeToParentPose(Transform& colliderTransform, Transform& bodyTransform, Matrix4x4f& out)
{
    return GetRelativeToParentPoseWithCenter(colliderTransform, bodyTransform, m_Center, out);
}

void BoxCollider::TransformChanged(int mask)
{
    PrimitiveTransformChanged(mask);
}

void BoxCollider::UpdateGlobalPoseFromTransform()
{
    UpdateGlobalPoseFromTransformWithCenter(m_Center);
}

NxCCDSkeleton* BoxCollider::CreateCCDSkeleton(float scale)
{
    const PrimitiveSkeleton skeleton = MakeBoxSkeleton(m_Size, m_Center, scale);
    return CreateSkeleton(*GetPhysicsSDK(), skeleton);
}

IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)
