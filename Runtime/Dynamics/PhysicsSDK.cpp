/*
 * Chooses the function that makes the physics SDK and checks shape, revolute joint and capsule
 * controller descriptors. The factory is one process-wide pointer, resolved on each read. The
 * checks share no state: each reads only its argument and answers false at the first bad value,
 * without reporting why.
 */
#include "Runtime/Dynamics/PhysicsSDK.h"

#include "Runtime/Dynamics/BulletPhysicsSDK.h"

#include <cmath>

namespace
{
PhysicsSDKFactory gFactory = nullptr;
}

void SetPhysicsSDKFactory(PhysicsSDKFactory factory)
{
    gFactory = factory;
}

PhysicsSDKFactory GetPhysicsSDKFactory()
{
    // Null is resolved here rather than stored, so setting null restores the Bullet default.
    return gFactory != nullptr ? gFactory : &BulletPhysicsSDK::Create;
}

bool IsValidShapeDesc(const NxShapeDesc& desc)
{
    // The casts below trust type, which each derived descriptor's constructor sets; a mismatched
    // type would read the wrong struct.
    switch (desc.type)
    {
    case kNxShapeBox:
    {
        const Vector3f& size = static_cast<const NxBoxShapeDesc&>(desc).dimensions;
        // Zero extents pass, so a flat box (1, 0, 1) is valid, while a sphere of radius 0 is not.
        return std::isfinite(size.x) && std::isfinite(size.y) && std::isfinite(size.z) && size.x >= 0 && size.y >= 0 &&
               size.z >= 0;
    }
    case kNxShapeSphere:
    {
        const float radius = static_cast<const NxSphereShapeDesc&>(desc).radius;
        return std::isfinite(radius) && radius > 0;
    }
    case kNxShapeCapsule:
    {
        const NxCapsuleShapeDesc& capsule = static_cast<const NxCapsuleShapeDesc&>(desc);
        return std::isfinite(capsule.radius) && std::isfinite(capsule.height) && capsule.radius > 0 &&
               capsule.height > 0;
    }
    default:
        return true;
    }
}

bool IsValidRevoluteJointDesc(const NxRevoluteJointDesc& desc)
{
    // Written as a negated comparison so that NaN, which compares false, is refused too.
    if (!(desc.maxForce > 0) || !(desc.maxTorque > 0))
        return false;
    // NaN slips through these comparisons and is caught by the loop below.
    if (desc.spring.spring < 0 || desc.spring.damper < 0 || desc.motor.maxForce < 0)
        return false;
    // Values Bullet cannot solve with (a NaN read from a file).
    for (const float value : {desc.limit.low.value, desc.limit.high.value, desc.motor.velTarget, desc.motor.maxForce,
                              desc.spring.spring, desc.spring.damper, desc.spring.targetValue})
        if (std::isnan(value))
            return false;
    for (const Vector3f& anchor : desc.localAnchor)
        if (!std::isfinite(anchor.x) || !std::isfinite(anchor.y) || !std::isfinite(anchor.z))
            return false;
    for (const NxJointLimitDesc* limit : {&desc.limit.low, &desc.limit.high})
        if (!(limit->restitution >= 0 && limit->restitution <= 1))
            return false;
    for (int index = 0; index < 2; ++index)
    {
        const Vector3f& axis = desc.localAxis[index];
        const Vector3f& normal = desc.localNormal[index];
        // With axis (0, 0, 1), normal (1, 0, 0.05) passes; (1, 0, 0.2) has length 1.02 but a dot
        // product of 0.2, so it fails.
        if (!(std::fabs(Magnitude(axis) - 1.0F) <= 0.1F) || !(std::fabs(Magnitude(normal) - 1.0F) <= 0.1F) ||
            !(std::fabs(Dot(axis, normal)) <= 0.1F))
            return false;
    }
    return true;
}

bool IsValidCapsuleControllerDesc(const NxCapsuleControllerDesc& desc)
{
    if (!std::isfinite(desc.position.x) || !std::isfinite(desc.position.y) || !std::isfinite(desc.position.z))
        return false;
    for (const float value : {desc.slopeLimit, desc.skinWidth, desc.stepOffset, desc.radius, desc.height})
        if (!std::isfinite(value))
            return false;
    // Plain comparisons suffice because NaN was already refused above.
    return desc.slopeLimit >= 0 && desc.skinWidth >= 0 && desc.stepOffset >= 0 && desc.radius > 0 && desc.height > 0;
}
