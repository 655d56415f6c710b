#pragma once

#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Mono/ScriptingTypes.h"

#include <vector>

// Ray hits as the script array the physics bindings return: an array of the
// class table's RaycastHit with each record's values copied and its collider
// replaced by the collider's wrapper (none stays null). Main thread, inside
// the managed runtime.
//
// The array's collider fields are references the collector reads: no native
// pointer is ever stored in them. The values are copied first, then each
// wrapper (whose making may start a collection) is stored through the
// runtime's write barrier.
MonoArray* ConvertRaycastHitsToScriptArray(const std::vector<RaycastHit>& hits);

// Tests only: called after each wrapper is made and before it is stored
// (null: nothing). Lets a test force a collection at the worst moment.
void SetRaycastHitConversionWrapperHook(void (*hook)());
