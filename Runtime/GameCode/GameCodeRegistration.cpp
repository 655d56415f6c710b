/*
 * Hands Object the registration callbacks of two classes; Behaviour also supplies functions that
 * create and destroy its managers, while the delayed-call manager passes null for both.
 */
#include "Runtime/GameCode/GameCodeRegistration.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/CallDelayed.h"

void RegisterGameCodeClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDBehaviour, &Behaviour::RegisterClass, &CreateBehaviourManagers,
                                     &DestroyBehaviourManagers);
    Object::RegisterClassIDCallbacks(kClassIDDelayedCallManager, &DelayedCallManager::RegisterClass, nullptr, nullptr);
}
