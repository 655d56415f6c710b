/*
 * Turns a collider's radius, total height, direction and centre into a kit capsule, which is
 * described by a radius and a shaft. CalculateGlobalExtents applies the world scale to the sizes
 * and CalculateTransform gives the pose, and Create, GetBounds and the updates draw on these two.
 * The setters store their field even when there is no shape, and a later Create reads it. With a
 * shape present, size changes go through PushDimensions and pose changes through TransformChanged.
 */
#include "Runtime/Dynamics/CapsuleCollider.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Dynamics/PrimitiveSkeletons.h"

#include <algorithm>
#include <cmath>

namespace
{
// The smallest radius and shaft a scaled capsule gets.
const float kMinimumCapsuleExtent = 0.00001F;
const float kDegreesToRadians = 3.14159265358979F / 180.0F;

// Lays the kit capsule (along its Y axis) along the collider's direction.
Quaternionf DirectionTurn(int direction)
{
    // A quarter turn about Z takes Y to -X, and one about X takes Y to Z. The sign does not
    // matter, since a capsule is the same from both ends; for that reason the half turn of the
    // default case still leaves it along Y.
    switch (direction)
    {
    case 0:
        return AxisAngleToQuaternion(Vector3f(0.0F, 0.0F, 1.0F), 90.0F * kDegreesToRadians);
    case 2:
        return AxisAngleToQuaternion(Vector3f(1.0F, 0.0F, 0.0F), 90.0F * kDegreesToRadians);
    default:
        return AxisAngleToQuaternion(Vector3f(1.0F, 0.0F, 0.0F), 180.0F * kDegreesToRadians);
    }
}
} // namespace

CapsuleCollider::CapsuleCollider(MemLabel label, ObjectCreationMode mode) : Collider(label, mode)
{
}

void CapsuleCollider::RegisterClass()
{
    RegisterDerivedClass<CapsuleCollider>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<CapsuleCollider>(label, mode, __FILE__, __LINE__); });
}

void CapsuleCollider::AfterLoad(AfterLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        PushDimensions();
        TransformChanged(int(kPositionAndRotationChanged | kColliderTransformChanged));
    }
    Super::AfterLoad(mode);
}

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5F;
    m_Height = 1.0F;
    m_Direction = 1;
    m_Center = Vector3f(0.0F, 0.0F, 0.0F);
}

void CapsuleCollider::ResetFull()
{
    Super::ResetFull();
    AABB bounds;
    if (GetBoundsToFit(bounds))
    {
        const Vector3f& extent = bounds.GetExtent();
        // Fits a capsule standing along Y: extents (0.5, 1, 0.25) give radius 0.5 and height 2.
        m_Radius = std::max(extent.x, extent.z);
        m_Height = 2.0F * extent.y;
        m_Center = bounds.GetCenter();
        return;
    }
    m_Radius = 0.5F;
    m_Height = 1.0F;
    m_Center = Vector3f(0.0F, 0.0F, 0.0F);
}

// Returns the radius in x and the shaft without caps in y. Radius 0.5, height 2 and scale (2, 3,
// 1) give radius 1, total 6 and shaft 4. Where the caps use up the height, as with radius 0.5 and
// height 1, the shaft falls to the minimum and the capsule is nearly a sphere.
Vector2f CapsuleCollider::CalculateGlobalExtents(float radius, float height, const Vector3f& scale)
{
    // The shaft loses the radius before its clamp; NaN stays NaN for the
    // kit's test to refuse.
    const float unclamped = radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
    // The argument order matters: std::max returns its first argument when the comparison with NaN
    // fails, so swapping them would turn NaN into the minimum.
    const float clampedRadius = std::max(unclamped, kMinimumCapsuleExtent);
    const float total = std::max(std::fabs(height * scale.y), kMinimumCapsuleExtent);
    return Vector2f(clampedRadius, std::max(total - 2.0F * unclamped, kMinimumCapsuleExtent));
}

Vector2f CapsuleCollider::GetGlobalExtents() const
{
    Transform* transform = GetTransformPtr();
    return CalculateGlobalExtents(m_Radius, m_Height,
                                  transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0F, 1.0F, 1.0F));
}

Matrix4x4f CapsuleCollider::CalculateTransform() const
{
    Matrix4x4f frame;
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
    {
        frame.SetTR(m_Center, DirectionTurn(m_Direction));
        return frame;
    }
    // The frame holds position and rotation without scale, so lengths measured in it are world
    // units, as GetGlobalExtents returns them.
    frame.SetTR(transform->TransformPoint(m_Center), transform->GetRotation() * DirectionTurn(m_Direction));
    return frame;
}

AABB CapsuleCollider::GetBounds()
{
    if (m_Shape == nullptr || GetTransformPtr() == nullptr)
        return Super::GetBounds();
    const Matrix4x4f frame = CalculateTransform();
    const Vector2f extents = GetGlobalExtents();
    // Boxes the centres of the two caps and then grows by the radius on each axis, which is exact
    // for any rotation. A shaft of 4 with radius 1 along Y reaches 3 either way.
    AABB bounds(frame.MultiplyPoint3(Vector3f(0.0F, extents.y * 0.5F, 0.0F)), Vector3f(0.0F, 0.0F, 0.0F));
    bounds.Encapsulate(frame.MultiplyPoint3(Vector3f(0.0F, -extents.y * 0.5F, 0.0F)));
    bounds.GetExtent() += Vector3f(extents.x, extents.x, extents.x);
    return bounds;
}

void CapsuleCollider::Create(Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    const Vector2f extents = GetGlobalExtents();
    NxCapsuleShapeDesc desc;
    desc.radius = extents.x;
    desc.height = extents.y;
    CreateShape(desc, true, ignore);
}

// Needs an existing shape, which the callers test for. Sizes that are not finite are dropped, and
// the kit's capsule keeps its last ones.
void CapsuleCollider::PushDimensions()
{
    const Vector2f extents = GetGlobalExtents();
    if (!std::isfinite(extents.x) || !std::isfinite(extents.y))
        return;
    PhysicsSDK& kit = *GetPhysicsSDK();
    kit.setCapsuleRadius(m_Shape, extents.x);
    kit.setCapsuleHeight(m_Shape, extents.y);
}

void CapsuleCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        PushDimensions();
}

void CapsuleCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    PushDimensions();
    // Comes after the push, so that the body's mass is updated with the new size already in the
    // kit.
    UpdateMassOfAttachedRigidbody();
}

void CapsuleCollider::SetHeight(float height)
{
    if (height == m_Height)
        return;
    m_Height = height;
    if (m_Shape == nullptr)
        return;
    PushDimensions();
    UpdateMassOfAttachedRigidbody();
}

void CapsuleCollider::SetDirection(int direction)
{
    m_Direction = direction;
    // The scale is applied to the sizes in the same way for each direction, so only the pose has
    // to be renewed here.
    if (m_Shape != nullptr)
        TransformChanged(int(kColliderTransformChanged));
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(int(kPositionAndRotationChanged | kColliderTransformChanged));
}

bool CapsuleCollider::GetRelativeToParentPose(Transform&, Transform& bodyTransform, Matrix4x4f& out)
{
    return RelativePose(bodyTransform, CalculateTransform(), out);
}

void CapsuleCollider::TransformChanged(int mask)
{
    PrimitiveTransformChanged(mask);
}

void CapsuleCollider::UpdateGlobalPoseFromTransform()
{
    if (m_Shape == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    MatrixToPose(CalculateTransform(), position, rotation);
    SetStaticPose(position, rotation, true);
}

NxCCDSkeleton* CapsuleCollider::CreateCCDSkeleton(float scale)
{
    // Takes the unscaled radius and total height, with the scale passed separately, and not the
    // extents given to the kit.
    return CreateSkeleton(*GetPhysicsSDK(), MakeCapsuleSkeleton(m_Radius, m_Height, scale));
}

IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)
