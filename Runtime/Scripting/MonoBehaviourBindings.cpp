// Bindings of OrvexEngine.MonoBehaviour.
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Mono/ScriptingTypes.h"

namespace
{
// A script behaviour's instance is made and bound by the engine; its
// constructor has nothing to do.
void MonoBehaviour_CUSTOM_INTERNAL_CALL_Ctor(MonoObject*)
{
}

void Register_OrvexEngine_MonoBehaviour_Ctor()
{
    AddInternalCall("OrvexEngine.MonoBehaviour::.ctor",
                    reinterpret_cast<const void*>(&MonoBehaviour_CUSTOM_INTERNAL_CALL_Ctor));
}
} // namespace

void RegisterMonoBehaviourBindings()
{
    Register_OrvexEngine_MonoBehaviour_Ctor();
}
