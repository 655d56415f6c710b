#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <limits>

struct NxJoint;
struct NxRevoluteJointDesc;
class Rigidbody;

// A hinge spring: torque per degree off the target, damping, target angle in
// degrees.
struct JointSpring
{
    DECLARE_SERIALIZE(JointSpring)
    float spring = 0.0F;
    float damper = 0.0F;
    float targetPosition = 0.0F;
};

// A hinge motor: target speed in degrees per second, the force it may use,
// and whether it lets a faster hinge turn on.
struct JointMotor
{
    DECLARE_SERIALIZE(JointMotor)
    float targetVelocity = 0.0F;
    float force = 0.0F;
    int freeSpin = 0;
};

// Hinge limits in degrees with their bounces. The hardness fields are kept
// in memory for the kit and never stored.
struct JointLimits
{
    DECLARE_SERIALIZE(JointLimits)
    float min = 0.0F;
    float minBounce = 0.0F;
    float minHardness = 0.0F;
    float max = 0.0F;
    float maxBounce = 0.0F;
    float maxHardness = 0.0F;
};

namespace Orvex
{
// The base of the joint components: ties the Rigidbody of its game object
// to a connected Rigidbody, or to the world without one, about an anchor and
// axis in the own transform's frame. Holds at most one kit joint in the main
// scene.
class Joint : public Component
{
    DECLARE_OBJECT_CLASS(Joint, Component, kClassIDJoint, true)
    DECLARE_OBJECT_SERIALIZE()

public:
    Joint(MemLabel label, ObjectCreationMode mode);
    // Releases the kit joint.
    ~Joint() override;

    // Object: Create when active, else Cleanup.
    void AfterLoad(AfterLoadMode mode) override;
    // A connected body that is the own Rigidbody is cleared.
    void CheckConsistency() override;
    // Anchor at the top of the local bounds (else 0), axis (1, 0, 0).
    void Reset() override;
    // Component: the kit joint goes.
    void Deactivate(DeactivateOperation operation) override;

    // Makes or updates the kit joint from the fields.
    virtual void Create() = 0;
    // Releases the kit joint, if any.
    void Cleanup();

    PPtr<Rigidbody> GetConnectedBody() const { return m_ConnectedBody; }
    void SetConnectedBody(PPtr<Rigidbody> body);
    const Vector3f& GetAxis() const { return m_Axis; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    // A live joint keeps the other frames the kit holds.
    void SetAxis(const Vector3f& axis);
    void SetAnchor(const Vector3f& anchor);
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    // +infinity is passed to the kit as 3.4028235e38 (never breaks).
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);

    NxJoint* GetKitJoint() const { return m_Joint; }
    // The kit released the joint (it broke).
    void ClearKitJoint() { m_Joint = nullptr; }

    // The world anchor, axis and normal of the hinge.
    void CalculateGlobalHingeSpace(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const;

    static void RegisterClass();

protected:
    // The frames of both sides from the world hinge space: index 0 in the
    // own body's frame, index 1 in the connected body's or, without one,
    // the world's.
    void SetupAxes(NxRevoluteJointDesc& desc) const;
    // Bodies, user data and frames; false without an own Rigidbody. The
    // kit joint is released when an actor changed.
    bool SetupJointDesc(NxRevoluteJointDesc& desc);
    // +infinity as the kit's largest limit.
    static float KitBreakLimit(float value);

    NxJoint* m_Joint = nullptr;
    PPtr<Rigidbody> m_ConnectedBody;
    Vector3f m_Anchor = Vector3f(0.0F, 0.0F, 0.0F);
    Vector3f m_Axis = Vector3f(1.0F, 0.0F, 0.0F);
    // A new joint never breaks; a stored limit is taken as it was stored.
    float m_BreakForce = std::numeric_limits<float>::infinity();
    float m_BreakTorque = std::numeric_limits<float>::infinity();

private:
    // Reads the live descriptor, lets change recompute some frames, loads it.
    template <class Change> void ChangeLiveFrames(Change change);
};
} // namespace Orvex

template <class TransferFunction> void JointSpring::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(spring, "spring", kDebugPropertyMask);
    transfer.Transfer(damper, "damper", kDebugPropertyMask);
    transfer.Transfer(targetPosition, "targetPosition", kDebugPropertyMask);
}

template <class TransferFunction> void JointMotor::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(targetVelocity, "targetVelocity", kDebugPropertyMask);
    transfer.Transfer(force, "force");
    transfer.Transfer(freeSpin, "freeSpin", 256);
}

template <class TransferFunction> void JointLimits::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(min, "min", kDebugPropertyMask);
    transfer.Transfer(max, "max", kDebugPropertyMask);
    transfer.Transfer(minBounce, "minBounce", kDebugPropertyMask);
    transfer.Transfer(maxBounce, "maxBounce", kDebugPropertyMask);
}

template <class TransferFunction> void Orvex::Joint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kDebugPropertyMask);
    transfer.Transfer(m_Anchor, "m_Anchor", kDebugPropertyMask);
    transfer.Transfer(m_Axis, "m_Axis", kDebugPropertyMask);
}
