// Bindings of OrvexEngine.Object.
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"

#include <mono/metadata/object.h>

namespace
{
// Two wrappers are equal when both are dead (null or destroyed) or both
// stand for the same live object.
MonoBoolean Object_CUSTOM_CompareBaseObjects(MonoObject* lhs, MonoObject* rhs)
{
    return CompareBaseObjects(lhs, rhs) ? 1 : 0;
}

void Register_OrvexEngine_Object_CompareBaseObjects()
{
    AddInternalCall("OrvexEngine.Object::CompareBaseObjects",
                    reinterpret_cast<const void*>(&Object_CUSTOM_CompareBaseObjects));
}
} // namespace

void RegisterObjectBindings()
{
    Register_OrvexEngine_Object_CompareBaseObjects();
}
