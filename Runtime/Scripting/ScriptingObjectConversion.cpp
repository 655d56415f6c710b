/*
 * Leads from a managed wrapper to its native side by two routes: engine objects by cached pointer
 * or instance ID, and bare addresses held in a pointer field. InternalCreateObject goes the other
 * way and ties a new engine object to a wrapper.
 */
#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include "Runtime/Mono/ScriptingObjectWrapper.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// Bindings read the field on every call (a keyboard's text in every
// repaint): the look-up is kept per class.
MonoClassField* PointerField(MonoObject* wrapper)
{
    return wrapper != nullptr ? GetScriptingNativePtrField(mono_object_get_class(wrapper)) : nullptr;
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
    // Bound last, after Reset and AfterLoad; a failed Produce returns earlier and leaves the
    // wrapper as it was.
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

// The old address is overwritten, not freed, so the caller must release what it pointed to.
void SetPointerWrapperAddress(MonoObject* wrapper, void* address)
{
    if (MonoClassField* field = PointerField(wrapper))
        mono_field_set_value(wrapper, field, &address);
}
