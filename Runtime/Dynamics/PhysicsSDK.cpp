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
    return gFactory != nullptr ? gFactory : &BulletPhysicsSDK::Create;
}

bool IsValidShapeDesc(const NxShapeDesc& desc)
{
    switch (desc.type)
    {
    case kNxShapeBox:
    {
        const Vector3f& size = static_cast<const NxBoxShapeDesc&>(desc).dimensions;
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
