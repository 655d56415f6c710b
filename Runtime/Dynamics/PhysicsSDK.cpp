#include "Runtime/Dynamics/PhysicsSDK.h"

#include "Runtime/Dynamics/BulletPhysicsSDK.h"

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
