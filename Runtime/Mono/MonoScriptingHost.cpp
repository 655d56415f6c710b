#include "Runtime/Mono/MonoScriptingHost.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"

#include <cstring>

#include <mono/metadata/class.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

namespace
{
MonoObject* ToMono(ScriptingObjectPtr wrapper)
{
    return reinterpret_cast<MonoObject*>(wrapper);
}

MonoClass* ToMono(ScriptingClassPtr klass)
{
    return reinterpret_cast<MonoClass*>(klass);
}
} // namespace

ScriptingGCHandle MonoScriptingHost::NewPinnedStrongHandle(ScriptingObjectPtr wrapper)
{
    return mono_gchandle_new(ToMono(wrapper), 1);
}

ScriptingGCHandle MonoScriptingHost::NewWeakHandleTrackingResurrection(ScriptingObjectPtr wrapper)
{
    return mono_gchandle_new_weakref(ToMono(wrapper), 1);
}

void MonoScriptingHost::FreeHandle(ScriptingGCHandle handle)
{
    if (handle != 0)
        mono_gchandle_free(handle);
}

ScriptingObjectPtr MonoScriptingHost::GetHandleTarget(ScriptingGCHandle handle)
{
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
    if (mono_type_get_type(mono_class_get_type(monoClass)) == MONO_TYPE_GENERICINST)
        return true;
    const char* name = mono_class_get_name(monoClass);
    return name != nullptr && std::strchr(name, '`') != nullptr;
}

bool MonoScriptingHost::IsSubclassOrSame(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    if (klass == nullptr || base == nullptr)
        return false;
    return klass == base || mono_class_is_subclass_of(ToMono(klass), ToMono(base), 1);
}

ScriptingClassPtr MonoScriptingHost::ClassIDToScriptingClass(ClassID classID)
{
    ScriptingManager* manager = GetScriptingManagerIfExists();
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
    mono_gc_collect(mono_gc_max_generation());
}

void MonoScriptingHost::ClearCachedGUILayouts()
{
    MonoMethod* clear = GetScriptingClassTable().GetMethod(kScriptingClearCachedLayouts);
    if (clear != nullptr)
        CallStaticMethod(clear, nullptr);
}
