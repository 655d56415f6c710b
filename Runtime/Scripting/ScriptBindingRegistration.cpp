#include "Runtime/Scripting/ScriptBindingRegistration.h"

#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"

#include <mono/metadata/loader.h>

void AddInternalCall(const char* name, const void* function)
{
    // The runtime copies the name and takes its loader lock itself.
    mono_add_internal_call(name, function);
}

void RegisterScriptBindings()
{
    // Case-insensitive order of the managed class names.
    RegisterBehaviourBindings();
    RegisterCoroutineBindings();
    RegisterDebugBindings();
    RegisterMonoBehaviourBindings();
    RegisterObjectBindings();
    RegisterScriptableObjectBindings();
}

void RegisterAllInternalCalls()
{
    RegisterScriptBindings();
}

void InstallScriptBindings()
{
    SetRegisterScriptBindingsFunction(&RegisterAllInternalCalls);
}
