#include "Runtime/Dynamics/DynamicsRegistration.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Dynamics/PhysicsManager.h"

void RegisterDynamicsClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDPhysicsManager, &PhysicsManager::RegisterClass, &InitializePhysics,
                                     &CleanupPhysics);
}
