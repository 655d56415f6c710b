/*
 * Ties the base of level-bound managers into class registration and serialization, leaving
 * construction to GameManager.
 */
#include "Runtime/BaseClasses/LevelGameManager.h"

LevelGameManager::LevelGameManager(MemLabel label, ObjectCreationMode mode) : GameManager(label, mode)
{
}

LevelGameManager::~LevelGameManager() = default;

void LevelGameManager::RegisterClass()
{
    RegisterDerivedClass<LevelGameManager>(nullptr);
}

IMPLEMENT_OBJECT_SERIALIZE(LevelGameManager)
