#pragma once

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/RegisterAllClasses.h"

// The object model as far as a benchmark program needs it: every class
// registered, the class registry built, the managers' class IDs and the
// message identifiers set up. Once per process, before any object is made.
inline void InitializeObjectModelForBenchmarks()
{
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    GetManagerContext().InitClassIDs();
    GetMessageHandler().InitializeMessageIdentifiers();
}
