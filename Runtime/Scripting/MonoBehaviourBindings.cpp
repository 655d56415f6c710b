// Bindings of OrvexEngine.MonoBehaviour.
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include <string>

namespace
{
// A script behaviour's instance is made and bound by the engine; its
// constructor has nothing to do.
void MonoBehaviour_CUSTOM_INTERNAL_CALL_Ctor(MonoObject*)
{
}

// The behaviour of a live wrapper; raises NullReferenceException (empty
// message) and answers null otherwise.
MonoBehaviour* AsMonoBehaviour(MonoObject* self)
{
    return ScriptingObjectToObjectOrRaise<MonoBehaviour>(self);
}

// A null managed string stays null: such a name schedules, stops and cancels
// nothing and answers false.
bool NameOf(MonoString* name, std::string& text)
{
    // Returns before the conversion, leaving text as it was. An empty managed string is not null,
    // so it counts as a name and answers true.
    if (name == nullptr)
        return false;
    text = MonoStringToUTF8(name);
    return true;
}

// A single call is a repeating one with rate 0: Invoke with a delay of 2 reaches the behaviour
// exactly as InvokeRepeating with delay 2 and rate 0 does.
void Invoke(MonoObject* self, MonoString* name, float delay)
{
    if (MonoBehaviour* behaviour = AsMonoBehaviour(self))
    {
        std::string text;
        if (NameOf(name, text))
            behaviour->InvokeRepeatingFromScript(text.c_str(), delay, 0.0f);
    }
}

void InvokeRepeating(MonoObject* self, MonoString* name, float delay, float rate)
{
    if (MonoBehaviour* behaviour = AsMonoBehaviour(self))
    {
        std::string text;
        // Written as a negated test so that NaN, which fails both comparisons, lands here together
        // with negative rates and tiny ones such as 0.000005. Exactly 0 is accepted. This branch
        // runs before the name is looked at, so it is taken for a null name too.
        if (!(rate > 0.00001f || rate == 0.0f))
            behaviour->InvokeRepeatingFromScript("", delay, rate);
        else if (NameOf(name, text))
            behaviour->InvokeRepeatingFromScript(text.c_str(), delay, rate);
    }
}

void CancelInvoke(MonoObject* self, MonoString* name)
{
    if (MonoBehaviour* behaviour = AsMonoBehaviour(self))
    {
        std::string text;
        if (NameOf(name, text))
            behaviour->CancelInvokeFromScript(text.c_str());
    }
}

// Needs no name, so only a null or destroyed self stops it.
void CancelInvokeAll(MonoObject* self)
{
    if (MonoBehaviour* behaviour = AsMonoBehaviour(self))
        behaviour->CancelAllInvokesFromScript();
}

bool IsInvoking(MonoObject* self, MonoString* name)
{
    MonoBehaviour* behaviour = AsMonoBehaviour(self);
    std::string text;
    // The order matters: the name is converted only for a live behaviour, and the query runs only
    // once text is filled. A dead self answers false with the exception pending.
    return behaviour != nullptr && NameOf(name, text) && behaviour->IsInvokingFromScript(text.c_str());
}

// Self is resolved before the name, so a dead behaviour raises even when the name is null. A null
// name on a live one just returns null.
MonoObject* StartCoroutine(MonoObject* self, MonoString* name, MonoObject* argument)
{
    MonoBehaviour* behaviour = AsMonoBehaviour(self);
    std::string text;
    if (behaviour == nullptr || !NameOf(name, text))
        return nullptr;
    // The native coroutine started by name is wrapped for the script here, while
    // StartCoroutineAuto returns the behaviour's managed object directly.
    return CreateManagedCoroutine(behaviour->StartCoroutineByName(text.c_str(), argument));
}

MonoObject* StartCoroutineAuto(MonoObject* self, MonoObject* routine)
{
    // Tested before self: when both are null, the script gets this exception with its message, not
    // the one with an empty message from AsMonoBehaviour.
    if (routine == nullptr)
    {
        RaiseNullExceptionWithMessage("(null)");
        return nullptr;
    }
    MonoBehaviour* behaviour = AsMonoBehaviour(self);
    return behaviour != nullptr ? behaviour->StartCoroutineAuto(routine) : nullptr;
}

// Stops by method name; a routine object cannot be given here.
void StopCoroutine(MonoObject* self, MonoString* name)
{
    if (MonoBehaviour* behaviour = AsMonoBehaviour(self))
    {
        std::string text;
        if (NameOf(name, text))
            behaviour->StopCoroutine(text.c_str());
    }
}

void StopAllCoroutines(MonoObject* self)
{
    if (MonoBehaviour* behaviour = AsMonoBehaviour(self))
        behaviour->StopAllCoroutines();
}
} // namespace

void RegisterMonoBehaviourBindings()
{
    struct Binding
    {
        const char* name;
        // Held as an untyped address so that functions of different signatures fit in one table.
        // The compiler therefore cannot compare them with the managed declarations.
        const void* function;
    };
    // Some managed names differ from the native ones, such as Internal_CancelInvokeAll and
    // StartCoroutine_Auto, so each pair has to be matched by hand.
    static const Binding kBindings[] = {
        {"OrvexEngine.MonoBehaviour::.ctor", reinterpret_cast<const void*>(&MonoBehaviour_CUSTOM_INTERNAL_CALL_Ctor)},
        {"OrvexEngine.MonoBehaviour::Invoke", reinterpret_cast<const void*>(&Invoke)},
        {"OrvexEngine.MonoBehaviour::InvokeRepeating", reinterpret_cast<const void*>(&InvokeRepeating)},
        {"OrvexEngine.MonoBehaviour::CancelInvoke", reinterpret_cast<const void*>(&CancelInvoke)},
        {"OrvexEngine.MonoBehaviour::Internal_CancelInvokeAll", reinterpret_cast<const void*>(&CancelInvokeAll)},
        {"OrvexEngine.MonoBehaviour::IsInvoking", reinterpret_cast<const void*>(&IsInvoking)},
        {"OrvexEngine.MonoBehaviour::StartCoroutine_Auto", reinterpret_cast<const void*>(&StartCoroutineAuto)},
        {"OrvexEngine.MonoBehaviour::StartCoroutine", reinterpret_cast<const void*>(&StartCoroutine)},
        {"OrvexEngine.MonoBehaviour::StopCoroutine", reinterpret_cast<const void*>(&StopCoroutine)},
        {"OrvexEngine.MonoBehaviour::StopAllCoroutines", reinterpret_cast<const void*>(&StopAllCoroutines)},
    };
    for (const Binding& binding : kBindings)
        AddInternalCall(binding.name, binding.function);
}
