/*
 * Turns the hinge settings into a revolute joint of the physics kit. Create fills one descriptor
 * from the fields, has the base class add bodies and frames through SetupJointDesc, and then
 * updates the live joint or makes a new one.
 */
#include "Runtime/Dynamics/HingeJoint.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsSDK.h"

#include <limits>
#include <numbers>
#include <utility>

namespace Orvex
{
namespace
{
// 90 degrees give 0.25 * 2 * pi, about 1.5708.
float ToRadians(float degrees)
{
    return degrees / 360.0F * 2.0F * std::numbers::pi_v<float>;
}
} // namespace

HingeJoint::HingeJoint(MemLabel label, ObjectCreationMode mode) : Joint(label, mode)
{
}

void HingeJoint::RegisterClass()
{
    RegisterDerivedClass<HingeJoint>([](MemLabel label, ObjectCreationMode mode) -> Object*
                                     { return ConstructObjectWithLabel<HingeJoint>(label, mode, __FILE__, __LINE__); });
}

void HingeJoint::Create()
{
    PhysicsSDK* kit = GetPhysicsSDK();
    NxScene* scene = GetPhysicsScene();
    if (kit == nullptr || scene == nullptr || GetGameObjectPtr() == nullptr)
        return;
    NxRevoluteJointDesc desc;
    // Starting from the live joint's descriptor keeps its actors, which SetupJointDesc compares
    // with the current ones, and its frames, which are not recomputed for a live joint.
    if (m_Joint != nullptr)
        kit->saveRevoluteJointToDesc(m_Joint, desc);

    desc.motor.velTarget = ToRadians(m_Motor.targetVelocity);
    desc.motor.maxForce = m_Motor.force;
    desc.motor.freeSpin = m_Motor.freeSpin != 0;
    desc.limit.low = NxJointLimitDesc{ToRadians(m_Limits.min), m_Limits.minBounce, m_Limits.minHardness};
    desc.limit.high = NxJointLimitDesc{ToRadians(m_Limits.max), m_Limits.maxBounce, m_Limits.maxHardness};
    // Whole entries are swapped, so bounce and hardness stay with their angle: min 30 and max -10
    // become low -10 and high 30. The fields keep their order.
    if (desc.limit.low.value > desc.limit.high.value)
        std::swap(desc.limit.low, desc.limit.high);
    desc.spring.spring = m_Spring.spring;
    desc.spring.damper = m_Spring.damper;
    desc.spring.targetValue = ToRadians(m_Spring.targetPosition);
    desc.flags = (m_UseLimits ? kNxRevoluteLimitEnabled : 0) | (m_UseMotor ? kNxRevoluteMotorEnabled : 0) |
                 (m_UseSpring ? kNxRevoluteSpringEnabled : 0);
    desc.maxForce = KitBreakLimit(m_BreakForce);
    desc.maxTorque = KitBreakLimit(m_BreakTorque);

    // This can release the live joint, so m_Joint has to be tested again afterwards to choose
    // between load and create.
    if (!SetupJointDesc(desc))
        return;
    if (!IsValidRevoluteJointDesc(desc))
    {
        Cleanup();
        return;
    }
    if (m_Joint != nullptr)
        kit->loadRevoluteJointFromDesc(m_Joint, desc);
    else
        m_Joint = kit->createJoint(scene, desc);
}
} // namespace Orvex

IMPLEMENT_OBJECT_SERIALIZE(Orvex::HingeJoint)
