#include "Runtime/Mono/MonoRegistration.h"

#include "Runtime/Mono/MonoManager.h"

void RegisterMonoClasses()
{
    Object::RegisterClassIDCallbacks(kClassIDMonoManager, &MonoManager::RegisterClass, nullptr, nullptr);
}
