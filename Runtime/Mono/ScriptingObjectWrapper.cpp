#include "Runtime/Mono/ScriptingObjectWrapper.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <atomic>
#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

namespace
{
// Offsets (header included) of the wrapper's two fields in every instance of
// OrvexEngine.Object; -1 until the engine assembly is loaded.
int gInstanceIDOffset = -1;
int gCachedPtrOffset = -1;
// Raised by every assembly reload: a thread's kept m_Ptr field is of an
// older generation then.
std::atomic<unsigned> gNativePtrFieldGeneration{0};

template <class T> T* FieldAt(MonoObject* object, int offset)
{
    return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset);
}

// The engine's wrappers all derive from OrvexEngine.Object; anything else
// has no instance-ID field.
bool IsWrapper(MonoObject* object)
{
    if (object == nullptr || gInstanceIDOffset < 0)
        return false;
    MonoClass* wrapperBase = GetScriptingClassTable().GetClass(kScriptingObject);
    MonoClass* klass = mono_object_get_class(object);
    return wrapperBase != nullptr && (klass == wrapperBase || mono_class_is_subclass_of(klass, wrapperBase, 0));
}
} // namespace

bool HasScriptingWrapperLayout()
{
    return gInstanceIDOffset >= 0 && gCachedPtrOffset >= 0;
}

void SetScriptingWrapperLayout(int instanceIDOffset, int cachedPtrOffset)
{
    gInstanceIDOffset = instanceIDOffset;
    gCachedPtrOffset = cachedPtrOffset;
}

void ClearScriptingWrapperNativePointer(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return;
    if (IsWrapper(wrapper))
    {
        *FieldAt<void*>(wrapper, gCachedPtrOffset) = nullptr;
        return;
    }
    // A record's wrapper (an AnimationState's) has no cached-pointer field:
    // its one field is m_Ptr, at an offset of its own class.
    if (MonoClassField* field = GetScriptingNativePtrField(mono_object_get_class(wrapper)))
        *FieldAt<void*>(wrapper, int(mono_field_get_offset(field))) = nullptr;
}

MonoClassField* GetScriptingNativePtrField(MonoClass* klass)
{
    // Wrappers are cleared as their objects go and read on every binding
    // call: a name look-up each time would cost more than the work itself.
    // A frame mixes a few wrapper classes (GUI ID lists, coroutines,
    // animation states, keyboards), so each thread keeps a few of them.
    struct Kept
    {
        MonoClass* klass = nullptr;
        MonoClassField* field = nullptr;
    };
    constexpr unsigned kKeptClasses = 4;
    thread_local Kept kept[kKeptClasses];
    thread_local unsigned keptGeneration = 0;
    thread_local unsigned nextSlot = 0;
    if (klass == nullptr)
        return nullptr;
    const unsigned generation = gNativePtrFieldGeneration.load(std::memory_order_acquire);
    if (generation != keptGeneration)
    {
        for (Kept& entry : kept)
            entry = Kept();
        keptGeneration = generation;
    }
    for (const Kept& entry : kept)
        if (entry.klass == klass)
            return entry.field;
    Kept& slot = kept[nextSlot];
    nextSlot = (nextSlot + 1) % kKeptClasses;
    slot.klass = klass;
    slot.field = mono_class_get_field_from_name(klass, kScriptingNativePtrField);
    return slot.field;
}

void ForgetScriptingNativePtrFields()
{
    gNativePtrFieldGeneration.fetch_add(1, std::memory_order_acq_rel);
}

void ClearScriptingWrapperFields(MonoObject* wrapper)
{
    if (wrapper == nullptr || !HasScriptingWrapperLayout())
        return;
    *FieldAt<SInt32>(wrapper, gInstanceIDOffset) = 0;
    *FieldAt<void*>(wrapper, gCachedPtrOffset) = nullptr;
}

MonoObject* ScriptingObjectOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr cached = object->GetCachedScriptingObject())
        return reinterpret_cast<MonoObject*>(cached);
    // A script behaviour's wrapper is its script instance, made only by its
    // script.
    if (object->GetClassID() == kClassIDMonoBehaviour)
        return nullptr;
    MonoObject* wrapper = NewScriptingWrapperForClassID(object->GetClassID());
    if (wrapper == nullptr)
        return nullptr;
    return BindScriptingWrapper(wrapper, object);
}

MonoObject* BindScriptingWrapper(MonoObject* wrapper, Object* object)
{
    if (wrapper == nullptr || object == nullptr || !HasScriptingWrapperLayout())
        return nullptr;
    Object::LockIDTable();
    if (ScriptingObjectPtr existing = object->GetCachedScriptingObject())
    {
        Object::UnlockIDTable();
        return reinterpret_cast<MonoObject*>(existing);
    }
    *FieldAt<SInt32>(wrapper, gInstanceIDOffset) = object->GetInstanceID();
    *FieldAt<void*>(wrapper, gCachedPtrOffset) = object;
    object->SetCachedScriptingObject(reinterpret_cast<ScriptingObjectPtr>(wrapper));
    Object::UnlockIDTable();
    return wrapper;
}

MonoObject* ScriptingObjectOfInstanceID(InstanceID instanceID, bool threaded)
{
    if (!threaded)
        return ScriptingObjectOf(Object::IDToPointer(instanceID));
    if (instanceID == 0)
        return nullptr;
    Object::LockIDTable();
    Object* object = Object::LookupInstanceIDLocked(instanceID);
    Object::UnlockIDTable();
    if (object == nullptr)
    {
        if (PersistentManager* persistentManager = GetPersistentManager())
            object = persistentManager->ReadObjectThreaded(instanceID);
    }
    return ScriptingObjectOf(object);
}

Object* ScriptingObjectGetCachedPtr(MonoObject* wrapper)
{
    if (wrapper == nullptr || gCachedPtrOffset < 0)
        return nullptr;
    return *FieldAt<Object*>(wrapper, gCachedPtrOffset);
}

InstanceID ScriptingObjectGetInstanceID(MonoObject* wrapper)
{
    if (!IsWrapper(wrapper))
        return 0;
    return *FieldAt<SInt32>(wrapper, gInstanceIDOffset);
}

Object* ScriptingObjectToObject(MonoObject* wrapper)
{
    if (wrapper == nullptr || !HasScriptingWrapperLayout())
        return nullptr;
    if (Object* cached = ScriptingObjectGetCachedPtr(wrapper))
        return cached;
    return Object::IDToPointer(*FieldAt<SInt32>(wrapper, gInstanceIDOffset));
}

bool CompareBaseObjects(MonoObject* a, MonoObject* b)
{
    const bool aDead = ScriptingObjectToObject(a) == nullptr;
    const bool bDead = ScriptingObjectToObject(b) == nullptr;
    if (aDead || bDead)
        return aDead && bDead;
    return *FieldAt<SInt32>(a, gInstanceIDOffset) == *FieldAt<SInt32>(b, gInstanceIDOffset);
}

MonoObject* GetCachedScriptingObject(ScriptingGCHandle* record, MonoClass* klass)
{
    if (record == nullptr)
        return nullptr;
    if (*record != 0)
    {
        if (MonoObject* target = mono_gchandle_get_target(*record))
            return target;
        mono_gchandle_free(*record);
        *record = 0;
    }
    if (klass == nullptr)
        return nullptr;
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    if (object == nullptr)
        return nullptr;
    *record = mono_gchandle_new(object, 1);
    if (MonoClassField* field = GetScriptingNativePtrField(klass))
        *FieldAt<void*>(object, int(mono_field_get_offset(field))) = record;
    return object;
}
