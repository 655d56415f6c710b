/*
 * Keeps a physics sphere in step with a component's radius, centre and transform scale. The radius
 * and the centre reach the shape by separate routes: the radius, scaled, goes in through Create
 * and PushRadius, while the centre is applied as part of the pose by the transform methods. The
 * setters, the scale notice and AfterLoad all update an existing shape in place and leave m_Shape
 * alone when it is null, so values set before Create are picked up there.
 */
#include "Runtime/Dynamics/SphereCollider.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Dynamics/PrimitiveSkeletons.h"

#include <algorithm>
#include <cmath>

namespace
{
// The smallest radius a scaled sphere or capsule gets.
const float kMinimumSphereExtent = 0.00001F;
} // namespace

SphereCollider::SphereCollider(MemLabel label, ObjectCreationMode mode) : Collider(label, mode)
{
}

void SphereCollider::RegisterClass()
{
    RegisterDerivedClass<SphereCollider>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<SphereCollider>(label, mode, __FILE__, __LINE__); });
}

void SphereCollider::AfterLoad(AfterLoadMode mode)
{
    if (m_Shape != nullptr)
    {
        // A shape made before this load still has the old values, so both routes are run again:
        // radius first, then the pose that carries the centre.
        PushRadius();
        TransformChanged(int(kPositionAndRotationChanged | kColliderTransformChanged));
    }
    Super::AfterLoad(mode);
}

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5F;
    m_Center = Vector3f(0.0F, 0.0F, 0.0F);
}

void SphereCollider::ResetFull()
{
    Super::ResetFull();
    AABB bounds;
    if (GetBoundsToFit(bounds))
    {
        const Vector3f& extent = bounds.GetExtent();
        // The largest half-size wins: extents (1, 2, 0.5) give radius 2. The sphere reaches the
        // faces of the longest axis, but the corners of a cube-like box stick out of it.
        m_Radius = std::max(extent.x, std::max(extent.y, extent.z));
        m_Center = bounds.GetCenter();
        return;
    }
    m_Radius = 0.5F;
    m_Center = Vector3f(0.0F, 0.0F, 0.0F);
}

float SphereCollider::GetScaledRadius() const
{
    Transform* transform = GetTransformPtr();
    const Vector3f scale = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1.0F, 1.0F, 1.0F);
    // Signs are dropped so mirrored objects work: radius 0.5 with scale (-3, 1, 2) gives 1.5. In
    // the return below the radius term must stay the first argument, because std::max returns its
    // first argument when a comparison with NaN fails.
    const float largest = std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
    // NaN stays NaN for the kit's test to refuse.
    return std::max(std::fabs(m_Radius * largest), kMinimumSphereExtent);
}

AABB SphereCollider::GetBounds()
{
    Transform* transform = GetTransformPtr();
    if (m_Shape == nullptr || transform == nullptr)
        return Super::GetBounds();
    const float radius = GetScaledRadius();
    return AABB(transform->TransformPoint(m_Center), Vector3f(radius, radius, radius));
}

void SphereCollider::Create(Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    NxSphereShapeDesc desc;
    desc.radius = GetScaledRadius();
    CreateShape(desc, true, ignore);
}

void SphereCollider::PushRadius()
{
    const float radius = GetScaledRadius();
    // A NaN or infinite radius is not sent, so the shape keeps the last finite one it was given.
    if (std::isfinite(radius))
        GetPhysicsSDK()->setSphereRadius(m_Shape, radius);
}

void SphereCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        PushRadius();
}

void SphereCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    PushRadius();
    // Comes after the push so that the mass is worked out with the new radius already in the
    // shape.
    UpdateMassOfAttachedRigidbody();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    if (center == m_Center)
        return;
    m_Center = center;
    // The centre is no property of the sphere shape, so moving it means placing the shape again.
    if (m_Shape != nullptr)
        TransformChanged(int(kPositionAndRotationChanged | kColliderTransformChanged));
}

bool SphereCollider::GetRelativeToParentPose(Transform& colliderTransform, Transform& bodyTransform, Matrix4x4f& out)
{
    return GetRelativeToParentPoseWithCenter(colliderTransform, bodyTransform, m_Center, out);
}

void SphereCollider::TransformChanged(int mask)
{
    PrimitiveTransformChanged(mask);
}

void SphereCollider::UpdateGlobalPoseFromTransform()
{
    UpdateGlobalPoseFromTransformWithCenter(m_Center);
}

NxCCDSkeleton* SphereCollider::CreateCCDSkeleton(float scale)
{
    // Takes the unscaled radius, since the scale is passed separately; GetScaledRadius here would
    // apply scale twice.
    return CreateSkeleton(*GetPhysicsSDK(), MakeSphereSkeleton(m_Radius, m_Center, scale));
}

IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)
