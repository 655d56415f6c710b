// Bindings of OrvexEngine.Behaviour.
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

namespace
{
// Null when the wrapper is null or its behaviour destroyed, so each caller tests the result before
// using it.
Behaviour* AsBehaviour(MonoObject* self)
{
    return ScriptingObjectToObjectOrRaise<Behaviour>(self);
}

// Reads false when no behaviour resolves.
bool GetEnabled(MonoObject* self)
{
    Behaviour* behaviour = AsBehaviour(self);
    return behaviour != nullptr && behaviour->GetEnabled();
}

// The managed bool arrives as a byte and is converted before it reaches the behaviour.
void SetEnabled(MonoObject* self, std::uint8_t value)
{
    if (Behaviour* behaviour = AsBehaviour(self))
        behaviour->SetEnabled(ScriptingBoolToBool(value));
}
} // namespace

void RegisterBehaviourBindings()
{
    // The cast drops the signature, so the compiler can't check it against the managed
    // declaration; change both together.
    AddInternalCall("OrvexEngine.Behaviour::get_enabled", reinterpret_cast<const void*>(&GetEnabled));
    AddInternalCall("OrvexEngine.Behaviour::set_enabled", reinterpret_cast<const void*>(&SetEnabled));
}
