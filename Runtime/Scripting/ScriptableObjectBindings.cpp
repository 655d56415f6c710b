// Bindings of OrvexEngine.ScriptableObject.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"

namespace
{
// An object made with "new" instead of by the engine gets its behaviour here.
void ScriptableObject_CUSTOM_INTERNAL_CALL_Ctor(MonoObject* self)
{
    CreateScriptableObjectFromNew(self);
}

void Register_OrvexEngine_ScriptableObject_Ctor()
{
    AddInternalCall("OrvexEngine.ScriptableObject::.ctor",
                    reinterpret_cast<const void*>(&ScriptableObject_CUSTOM_INTERNAL_CALL_Ctor));
}
} // namespace

void RegisterScriptableObjectBindings()
{
    Register_OrvexEngine_ScriptableObject_Ctor();
}
