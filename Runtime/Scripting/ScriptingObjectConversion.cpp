#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include "Runtime/Mono/ScriptingObjectWrapper.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// Bindings read the field on every call (a keyboard's text in every
// repaint): the field of the class last asked about is kept per thread.
// Loaded classes stay for the life of the process, so a kept class pointer
// never comes to name another class.
MonoClassField* PointerField(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    thread_local MonoClass* lastClass = nullptr;
    thread_local MonoClassField* lastField = nullptr;
    MonoClass* klass = mono_object_get_class(wrapper);
    if (klass != lastClass)
    {
        lastField = mono_class_get_field_from_name(klass, "m_Ptr");
        lastClass = klass;
    }
    return lastField;
}
} // namespace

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
