#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include "Runtime/Mono/ScriptingObjectWrapper.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
MonoClassField* PointerField(MonoObject* wrapper)
{
    thread_local WrapperFieldCache cache;
    return FindWrapperField(wrapper, "m_Ptr", cache);
}
} // namespace

MonoClassField* FindWrapperField(MonoObject* wrapper, const char* name, WrapperFieldCache& cache)
{
    if (wrapper == nullptr)
        return nullptr;
    MonoClass* klass = mono_object_get_class(wrapper);
    if (klass != cache.klass)
    {
        cache.field = mono_class_get_field_from_name(klass, name);
        cache.klass = klass;
    }
    return cache.field;
}

Object* ScriptingObjectToObjectOfClass(MonoObject* wrapper, ClassID classID)
{
    if (wrapper == nullptr)
        return nullptr;
    if (Object* cached = ScriptingObjectGetCachedPtr(wrapper))
        return cached;
    Object* object = Object::IDToPointer(ScriptingObjectGetInstanceID(wrapper));
    if (object == nullptr || !IsDerivedFrom(object, classID))
        return nullptr;
    return object;
}

Object* InternalCreateObject(MonoObject* wrapper, ClassID classID)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    object->Reset();
    object->AfterLoad(kAfterLoadDefault);
    BindScriptingWrapper(wrapper, object);
    return object;
}

void* GetPointerWrapperAddress(MonoObject* wrapper)
{
    void* address = nullptr;
    if (MonoClassField* field = PointerField(wrapper))
        mono_field_get_value(wrapper, field, &address);
    return address;
}

void SetPointerWrapperAddress(MonoObject* wrapper, void* address)
{
    if (MonoClassField* field = PointerField(wrapper))
        mono_field_set_value(wrapper, field, &address);
}
