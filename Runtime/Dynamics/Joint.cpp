/*
 * Keeps the kit joint in step with the component's fields. Loading and a change of the connected
 * body go through the derived class's Create, which relies on SetupJointDesc for bodies and
 * frames, while axis, anchor and break limits are patched into the live joint. m_Joint is the
 * shared state: null means that no kit joint exists, and the setters then only store their value
 * for the next Create. Hinge frames are computed in world space first and then converted for each
 * side.
 */
#include "Runtime/Dynamics/Joint.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/AABB.h"

#include <cmath>
#include <limits>

namespace Orvex
{
namespace
{
// A frame of a side: the world anchor, axis and normal into the body's
// transform (unscaled), or unchanged for the world.
void SideFrame(Rigidbody* body, const Vector3f& anchor, const Vector3f& axis, const Vector3f& normal,
               Vector3f& localAnchor, Vector3f& localAxis, Vector3f& localNormal)
{
    if (body == nullptr)
    {
        localAnchor = anchor;
        localAxis = axis;
        localNormal = normal;
        return;
    }
    const Transform& transform = *body->GetGameObject().QueryTransform();
    const Quaternionf inverse = Conjugate(transform.GetRotation());
    // The anchor is a point, so the position is subtracted before rotating; axis and normal are
    // directions and are only rotated. For an unrotated body at (5, 0, 0), the world anchor (5, 2,
    // 0) becomes (0, 2, 0).
    localAnchor = RotateVectorByQuat(inverse, anchor - transform.GetPosition());
    localAxis = RotateVectorByQuat(inverse, axis);
    localNormal = RotateVectorByQuat(inverse, normal);
}
} // namespace

float Joint::KitBreakLimit(float value)
{
    return value == std::numeric_limits<float>::infinity() ? kNxMaxJointForce : value;
}

Joint::Joint(MemLabel label, ObjectCreationMode mode) : Component(label, mode)
{
}

Joint::~Joint()
{
    Cleanup();
}

void Joint::RegisterClass()
{
    RegisterDerivedClass<Joint>(nullptr);
}

void Joint::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    if (IsActive())
        Create();
    else
        Cleanup();
}

void Joint::CheckConsistency()
{
    Super::CheckConsistency();
    if (GetGameObjectPtr() == nullptr)
        return;
    Rigidbody* own = static_cast<Rigidbody*>(GetGameObject().FindComponent(kClassIDRigidbody));
    // A body joined to itself would be the actor of both sides. Clearing the reference ties it to
    // the world instead.
    if (own != nullptr && m_ConnectedBody.GetInstanceID() == own->GetInstanceID())
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::Reset()
{
    Super::Reset();
    m_Anchor = Vector3f(0.0F, 0.0F, 0.0F);
    AABB bounds;
    // Centre plus extent gives the top: centre y 0.5 and extent y 1 put the anchor at y 1.5. Its x
    // and z stay 0 even if the bounds are off centre.
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), bounds))
        m_Anchor = Vector3f(0.0F, bounds.GetCenter().y + bounds.GetExtent().y, 0.0F);
    m_Axis = Vector3f(1.0F, 0.0F, 0.0F);
}

void Joint::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Cleanup();
}

void Joint::Cleanup()
{
    if (m_Joint == nullptr)
        return;
    // Without a kit there is nothing to release the joint through, so only the pointer is dropped.
    if (PhysicsSDK* kit = GetPhysicsSDK())
        kit->releaseJoint(m_Joint);
    m_Joint = nullptr;
}

void Joint::SetConnectedBody(PPtr<Rigidbody> body)
{
    m_ConnectedBody = body;
    if (IsActive())
        Create();
}

void Joint::CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const
{
    const Transform& transform = *GetGameObject().QueryTransform();
    // An axis shorter than about 0.003 has no usable direction, so the x axis stands in for it.
    // m_Axis itself is left as it was set.
    axis = SqrMagnitude(m_Axis) < 0.00001F ? Vector3f(1.0F, 0.0F, 0.0F) : m_Axis;
    anchor = transform.TransformPoint(m_Anchor);
    // The cross product is perpendicular to the axis: anchor (0, 1, 0) and axis (1, 0, 0) give (0,
    // 0, 1).
    normal = Cross(-m_Anchor, axis);
    OrthoNormalize(&axis, &normal);
    axis = transform.TransformDirection(axis);
    normal = transform.TransformDirection(normal);
}

void Joint::SetupAxes(NxRevoluteJointDesc& desc) const
{
    Vector3f anchor, axis, normal;
    CalculateGlobalHingeSpace(anchor, axis, normal);
    Rigidbody* own = static_cast<Rigidbody*>(GetGameObject().FindComponent(kClassIDRigidbody));
    // The descriptor's actor decides, so it must be filled in before this call. An inactive
    // connected body has no actor there, and its side gets world frames although m_ConnectedBody
    // is set.
    Rigidbody* connected = desc.actor[1] != nullptr ? static_cast<Rigidbody*>(m_ConnectedBody) : nullptr;
    SideFrame(own, anchor, axis, normal, desc.localAnchor[0], desc.localAxis[0], desc.localNormal[0]);
    SideFrame(connected, anchor, axis, normal, desc.localAnchor[1], desc.localAxis[1], desc.localNormal[1]);
}

bool Joint::SetupJointDesc(NxRevoluteJointDesc& desc)
{
    desc.userData = this;
    Rigidbody* own = static_cast<Rigidbody*>(GetGameObject().FindComponent(kClassIDRigidbody));
    if (own == nullptr)
    {
        Cleanup();
        return false;
    }
    // The frames are computed from the transforms but the kit joins actors, so each actor has to
    // exist and match its transform first.
    own->Create(true);
    own->UpdatePoseFromTransform();
    Rigidbody* connected = m_ConnectedBody;
    NxActor* connectedActor = nullptr;
    if (connected != nullptr && connected->IsActive())
    {
        connected->Create(true);
        connected->UpdatePoseFromTransform();
        connectedActor = connected->GetActor();
    }
    // For a live joint the descriptor still holds the actors it was saved with, which reveals a
    // changed body. Cleanup nulls m_Joint, so new frames are computed below and Create makes a new
    // joint.
    if (m_Joint != nullptr && (desc.actor[0] != own->GetActor() || desc.actor[1] != connectedActor))
        Cleanup();
    desc.actor[0] = own->GetActor();
    desc.actor[1] = connectedActor;
    // Recomputing the frames of a live joint would take the bodies' present offset as the new
    // aligned pose, so a swung hinge would lose its reference.
    if (m_Joint == nullptr)
        SetupAxes(desc);
    return desc.actor[0] != nullptr;
}

// Both descriptors start as the kit's state, but fresh gets frames from the current transforms.
// The callback copies just the frames it wants to replace into desc, and the rest is loaded back
// unchanged.
template <class Change> void Joint::ChangeLiveFrames(Change change)
{
    PhysicsSDK* kit = GetPhysicsSDK();
    if (m_Joint == nullptr || kit == nullptr)
        return;
    NxRevoluteJointDesc desc;
    kit->saveRevoluteJointToDesc(m_Joint, desc);
    NxRevoluteJointDesc fresh = desc;
    SetupAxes(fresh);
    change(desc, fresh);
    kit->loadRevoluteJointFromDesc(m_Joint, desc);
}

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    ChangeLiveFrames(
        [](NxRevoluteJointDesc& desc, const NxRevoluteJointDesc& fresh)
        {
            // Axis and normal are replaced together because they form a perpendicular pair.
            for (int index = 0; index < 2; ++index)
            {
                desc.localAxis[index] = fresh.localAxis[index];
                desc.localNormal[index] = fresh.localNormal[index];
            }
        });
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    ChangeLiveFrames(
        [](NxRevoluteJointDesc& desc, const NxRevoluteJointDesc& fresh)
        {
            for (int index = 0; index < 2; ++index)
                desc.localAnchor[index] = fresh.localAnchor[index];
        });
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    // The kit takes both limits in one call, so the unchanged torque limit is sent again.
    if (m_Joint != nullptr)
        GetPhysicsSDK()->setJointBreakable(m_Joint, KitBreakLimit(m_BreakForce), KitBreakLimit(m_BreakTorque));
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    if (m_Joint != nullptr)
        GetPhysicsSDK()->setJointBreakable(m_Joint, KitBreakLimit(m_BreakForce), KitBreakLimit(m_BreakTorque));
}
} // namespace Orvex

IMPLEMENT_OBJECT_SERIALIZE(Orvex::Joint)
