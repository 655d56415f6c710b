/*
 * Clears a dying manager from the manager context, checking all slots because one manager may fill
 * several, and registers the class with a null factory.
 */
#include "Runtime/BaseClasses/GameManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"

GameManager::GameManager(MemLabel label, ObjectCreationMode mode) : Object(label, mode)
{
}

GameManager::~GameManager()
{
    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        if (context.m_Managers[slot] == this)
            context.m_Managers[slot] = nullptr;
    }
}

void GameManager::RegisterClass()
{
    RegisterDerivedClass<GameManager>(nullptr);
}
