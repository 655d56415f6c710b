#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

struct Collision;

// A contact report as the managed Collision its receiving side's scripts
// get: the other body and collider, the velocity relative to the receiver
// and one ContactPoint per contact in the report's order, with the
// receiver's collider first and the normal towards the receiver. Null when
// the engine assembly lacks the classes or their fields. Main thread,
// inside the managed runtime.
MonoObject* CreateScriptCollision(const Collision& collision);

// The script component's conversion of a collision message's parameter.
void InstallScriptCollisionConversion();
