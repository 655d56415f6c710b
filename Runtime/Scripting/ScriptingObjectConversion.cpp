#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include "Runtime/Mono/ScriptingObjectWrapper.h"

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
