/*
 * Registers the time and input managers' RegisterClass functions under their class IDs, leaving
 * the other two callback arguments null.
 */
#include "Runtime/Input/InputRegistration.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"

void RegisterInputClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDTimeManager, &TimeManager::RegisterClass, nullptr, nullptr);
    Object::RegisterClassIDCallbacks(kClassIDInputManager, &InputManager::RegisterClass, nullptr, nullptr);
}
