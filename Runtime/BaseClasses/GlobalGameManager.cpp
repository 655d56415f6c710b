/*
 * Hooks the base of run-long managers into class registration and serialization, adding no state
 * to GameManager.
 */
#include "Runtime/BaseClasses/GlobalGameManager.h"

GlobalGameManager::GlobalGameManager(MemLabel label, ObjectCreationMode mode) : GameManager(label, mode)
{
}

GlobalGameManager::~GlobalGameManager() = default;

void GlobalGameManager::RegisterClass()
{
    RegisterDerivedClass<GlobalGameManager>(nullptr);
}

IMPLEMENT_OBJECT_SERIALIZE(GlobalGameManager)
