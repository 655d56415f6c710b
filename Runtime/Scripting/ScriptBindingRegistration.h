#pragma once

#include <string>
#include <vector>

// Registration of the engine assembly's internal calls. Each binding unit
// (one per managed class) has one registration function per binding, which
// only calls AddInternalCall with the binding's managed name
// ("OrvexEngine.Object::CompareBaseObjects") and its native function.
// Internal calls bind by name the first time their managed method runs, so
// registering before any assembly loads is enough and the order is free.

// Enters the function under the managed name; a second registration under
// the same name replaces the first.
void AddInternalCall(const char* name, const void* function);
// The same for a native function of any signature.
template <class Function> void AddInternalCall(const char* name, Function* function)
{
    AddInternalCall(name, reinterpret_cast<const void*>(function));
}

// Calls every binding unit's registration, the units in the case-insensitive
// order of their managed class names.
void RegisterScriptBindings();

// The registration table: runs RegisterScriptBindings again (each name gets
// the function it already has; before the runtime starts, nothing is
// registered) and returns the names it registered, in order, repeats kept so
// that a name registered twice shows.
std::vector<std::string> CollectScriptBindingNames();

// What the scripting runtime runs once, right after its root domain exists
// and before any assembly is loaded: RegisterScriptBindings, and the value
// types of the start-up layout check.
void RegisterAllInternalCalls();

// Puts RegisterAllInternalCalls into the scripting runtime's registration
// slot and the game service's answer queue on the player loop; call before
// StartScriptingRuntime.
void InstallScriptBindings();
