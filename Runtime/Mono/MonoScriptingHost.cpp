/*
 * Answers engine queries about scripts, behaviours, managed classes and GC handles by turning
 * opaque host pointers into Mono types and forwarding the work. Native objects first pass through
 * AsScript or AsBehaviour, which give null for an object of another kind, so a wrong or null
 * object leads to a fallback answer and not to a bad cast. Class and wrapper pointers pass through
 * ToMono and ToHost, which change the pointer's type alone. The methods keep no state of their own
 * here: results come from the object asked, the Mono runtime, the scripting manager or the shared
 * class table.
 */
#include "Runtime/Mono/MonoScriptingHost.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"

#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/reflection.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

namespace
{
// The host's opaque type and the Mono type name the same address, so the cast converts nothing and
// null stays null.
MonoObject* ToMono(ScriptingObjectPtr wrapper)
{
    return reinterpret_cast<MonoObject*>(wrapper);
}

MonoClass* ToMono(ScriptingClassPtr klass)
{
    return reinterpret_cast<MonoClass*>(klass);
}

ScriptingClassPtr ToHost(MonoClass* klass)
{
    return reinterpret_cast<ScriptingClassPtr>(klass);
}

// The class ID must match exactly before the static_cast, which does no check of its own. An
// object with a different ID gives null even if its class were related to MonoScript.
MonoScript* AsScript(Object* object)
{
    return object != nullptr && object->GetClassID() == kClassIDMonoScript ? static_cast<MonoScript*>(object) : nullptr;
}

MonoBehaviour* AsBehaviour(Object* object)
{
    return object != nullptr && object->GetClassID() == kClassIDMonoBehaviour ? static_cast<MonoBehaviour*>(object)
                                                                              : nullptr;
}
} // namespace

// Null and objects that are not MonoScripts get the base class's answer, whereas the other script
// queries here answer false, null or an empty string themselves.
int MonoScriptingHost::GetScriptType(Object* script)
{
    MonoScript* monoScript = AsScript(script);
    return monoScript != nullptr ? monoScript->GetScriptType() : ScriptingHostInterface::GetScriptType(script);
}

bool MonoScriptingHost::IsEditorScript(Object* script)
{
    MonoScript* monoScript = AsScript(script);
    return monoScript != nullptr && monoScript->IsEditorScript();
}

ScriptingClassPtr MonoScriptingHost::GetScriptClass(Object* script)
{
    MonoScript* monoScript = AsScript(script);
    return monoScript != nullptr ? ToHost(monoScript->GetClass()) : nullptr;
}

std::string MonoScriptingHost::GetScriptClassName(Object* script)
{
    MonoScript* monoScript = AsScript(script);
    return monoScript != nullptr ? monoScript->GetScriptClassName() : std::string();
}

Object* MonoScriptingHost::GetBehaviourScript(Object* behaviour)
{
    MonoBehaviour* monoBehaviour = AsBehaviour(behaviour);
    return monoBehaviour != nullptr ? static_cast<MonoScript*>(monoBehaviour->GetScript()) : nullptr;
}

// Needs no checks of its own: a missing behaviour or script comes out of the first call as null,
// and GetScriptClass turns that null into a null class.
ScriptingClassPtr MonoScriptingHost::GetBehaviourScriptClass(Object* behaviour)
{
    return GetScriptClass(GetBehaviourScript(behaviour));
}

bool MonoScriptingHost::IsBehaviourBeingDestroyed(Object* behaviour)
{
    MonoBehaviour* monoBehaviour = AsBehaviour(behaviour);
    return monoBehaviour != nullptr && monoBehaviour->IsBeingDestroyed();
}

void MonoScriptingHost::SetBehaviourScript(Object* behaviour, Object* script)
{
    // A script that is not a MonoScript reaches SetScript as a null reference, so passing the
    // wrong kind of object is the same as passing null.
    if (MonoBehaviour* monoBehaviour = AsBehaviour(behaviour))
        monoBehaviour->SetScript(PPtr<MonoScript>(AsScript(script)), nullptr);
}

// The list is emptied before anything can fail, so a false result never leaves classes from an
// earlier call in it. True means that an array came back, even if it held nothing.
bool MonoScriptingHost::GetRequiredComponents(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& out)
{
    out.clear();
    MonoMethod* method = GetScriptingClassTable().GetMethod(kScriptingGetRequiredComponents);
    if (method == nullptr || klass == nullptr)
        return false;
    // Managed code works with reflection objects, not with MonoClass pointers, so the class is
    // wrapped as the type object of the current domain.
    MonoObject* type =
        reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(ToMono(klass))));
    MonoArray* types = reinterpret_cast<MonoArray*>(
        CallMethodWithArgument(mono_method_get_class(method), nullptr, method, type, nullptr));
    if (types == nullptr)
        return false;
    const uintptr_t length = mono_array_length(types);
    for (uintptr_t index = 0; index < length; ++index)
    {
        // Null elements are skipped, so the list can be shorter than the array: {A, null, B} gives
        // two classes, in array order.
        MonoReflectionType* element = mono_array_get(types, MonoReflectionType*, index);
        if (element != nullptr)
            out.push_back(ToHost(mono_class_from_mono_type(mono_reflection_type_get_type(element))));
    }
    return true;
}

Object* MonoScriptingHost::CreateScriptForClass(ScriptingClassPtr klass)
{
    return CreateMonoScriptForClass(ToMono(klass));
}

void MonoScriptingHost::RebuildMonoInstance(Object* behaviour)
{
    if (MonoBehaviour* monoBehaviour = AsBehaviour(behaviour))
        monoBehaviour->RebuildMonoInstance(nullptr);
}

// An object that is not a behaviour answers true, so it does not hold back an unload.
bool MonoScriptingHost::WillUnloadBehaviour(Object* behaviour)
{
    MonoBehaviour* monoBehaviour = AsBehaviour(behaviour);
    return monoBehaviour == nullptr || monoBehaviour->WillUnloadScriptableObject();
}

ScriptingGCHandle MonoScriptingHost::NewPinnedStrongHandle(ScriptingObjectPtr wrapper)
{
    // The 1 asks for pinning: the collector neither frees nor moves the object until the handle
    // goes through FreeHandle.
    return mono_gchandle_new(ToMono(wrapper), 1);
}

ScriptingGCHandle MonoScriptingHost::NewWeakHandleTrackingResurrection(ScriptingObjectPtr wrapper)
{
    // The 1 makes the weak handle track resurrection, so it can still reach its target while the
    // finalizer runs. It does not keep the target alive.
    return mono_gchandle_new_weakref(ToMono(wrapper), 1);
}

void MonoScriptingHost::FreeHandle(ScriptingGCHandle handle)
{
    if (handle != 0)
        mono_gchandle_free(handle);
}

ScriptingObjectPtr MonoScriptingHost::GetHandleTarget(ScriptingGCHandle handle)
{
    // Zero stands for no handle and is not passed to Mono. A valid weak handle can also give null,
    // once its target has been collected.
    if (handle == 0)
        return nullptr;
    return reinterpret_cast<ScriptingObjectPtr>(mono_gchandle_get_target(handle));
}

void MonoScriptingHost::ClearNativeObjectPointer(ScriptingObjectPtr wrapper)
{
    ClearScriptingWrapperNativePointer(ToMono(wrapper));
}

std::string MonoScriptingHost::GetClassName(ScriptingClassPtr klass)
{
    // The leading :: picks the free function; without it the name would find this member, which
    // hides it.
    return ::GetClassName(ToMono(klass));
}

std::string MonoScriptingHost::GetClassNamespace(ScriptingClassPtr klass)
{
    return ::GetClassNamespace(ToMono(klass));
}

bool MonoScriptingHost::IsInterfaceClass(ScriptingClassPtr klass)
{
    return klass != nullptr && (mono_class_get_flags(ToMono(klass)) & kTypeAttributeInterface) != 0;
}

bool MonoScriptingHost::IsGenericClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return false;
    // An instance of a generic type, or a generic definition (whose metadata
    // name carries the arity after a backquote: "List`1").
    MonoClass* monoClass = ToMono(klass);
    // Catches constructed types such as List<int>. The name test below is still needed for the
    // open definition, whose type kind is not GENERICINST.
    if (mono_type_get_type(mono_class_get_type(monoClass)) == MONO_TYPE_GENERICINST)
        return true;
    const char* name = mono_class_get_name(monoClass);
    return name != nullptr && std::strchr(name, '`') != nullptr;
}

bool MonoScriptingHost::IsSubclassOrSame(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    if (klass == nullptr || base == nullptr)
        return false;
    // The final 1 makes Mono check interfaces too, so a class that implements base counts as a
    // subclass of it.
    return klass == base || mono_class_is_subclass_of(ToMono(klass), ToMono(base), 1);
}

ScriptingClassPtr MonoScriptingHost::ClassIDToScriptingClass(ClassID classID)
{
    ScriptingManager* manager = GetScriptingManagerIfExists();
    // Without a scripting manager there is no mapping to consult, so the answer is null, as in the
    // two script searches below.
    if (manager == nullptr)
        return nullptr;
    return reinterpret_cast<ScriptingClassPtr>(manager->ClassIDToScriptClass(classID));
}

Object* MonoScriptingHost::FindScriptByClass(ScriptingClassPtr klass)
{
    ScriptingManager* manager = GetScriptingManagerIfExists();
    return manager != nullptr ? manager->FindScriptByClass(ToMono(klass)) : nullptr;
}

Object* MonoScriptingHost::FindScriptByClassName(const std::string& className)
{
    ScriptingManager* manager = GetScriptingManagerIfExists();
    return manager != nullptr ? manager->FindScriptByClassName(className) : nullptr;
}

void MonoScriptingHost::FullManagedCollection()
{
    // Asking for the highest generation makes this a full collection and not just one of the young
    // objects.
    mono_gc_collect(mono_gc_max_generation());
}

void MonoScriptingHost::ClearCachedGUILayouts()
{
    // With no manager the table is the empty one, so the method is null and the call does nothing.
    MonoMethod* clear = GetScriptingClassTable().GetMethod(kScriptingClearCachedLayouts);
    if (clear != nullptr)
        CallStaticMethod(clear, nullptr);
}
