/*
 * Holds one process-wide pointer to the installed manager, without taking ownership; installing
 * another manager replaces the pointer and deletes nothing.
 */
#include "Runtime/BaseClasses/PersistentManagerInterface.h"

static PersistentManagerInterface* gPersistentManager = nullptr;

PersistentManagerInterface::~PersistentManagerInterface() = default;

PersistentManagerInterface* GetPersistentManagerInterface()
{
    return gPersistentManager;
}

void SetPersistentManagerInterface(PersistentManagerInterface* manager)
{
    gPersistentManager = manager;
}
