#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingTypes.h"

#include <cstdint>

// Argument and result conversions shared by the bindings.

// The engine object behind a wrapper, if it is of the class or derives from
// it: null for a null wrapper; a non-zero cached pointer as it is, with no
// class test (a bound wrapper is always of its object's class); otherwise the
// instance ID resolved like a persistent reference (an unloaded asset is read
// again), then null unless the object's class derives from classID. A
// destroyed object has left the table and cleared its wrapper: null.
Object* ScriptingObjectToObjectOfClass(MonoObject* wrapper, ClassID classID);

template <class T> T* ScriptingObjectToObject(MonoObject* wrapper)
{
    return static_cast<T*>(ScriptingObjectToObjectOfClass(wrapper, T::GetClassIDStatic()));
}

// The object behind a binding's "this", raising NullReferenceException (empty
// message) when the wrapper is null, unbound or of another class.
template <class T> T* ScriptingObjectToObjectOrRaise(MonoObject* wrapper)
{
    T* object = ScriptingObjectToObject<T>(wrapper);
    if (object == nullptr)
        RaiseNullException();
    return object;
}

// A managed bool argument arrives as one byte.
inline bool ScriptingBoolToBool(std::uint8_t value)
{
    return value != 0;
}

// Strings arrive through MonoStringToUTF8 (null and empty give the same
// empty text) and leave through CreateScriptingStringOrEmpty.

// The constructor pattern of engine classes scripts may create: makes a new
// object of classID, binds it to the wrapper whose constructor runs and
// returns it. Null (nothing bound) when the class cannot be made.
Object* InternalCreateObject(MonoObject* wrapper, ClassID classID);

// Pointer wrappers (AsyncOperation and the classes derived from it): the
// native address in the "m_Ptr" field, found from the wrapper's class up;
// null for a null wrapper or a class without the field.
void* GetPointerWrapperAddress(MonoObject* wrapper);
void SetPointerWrapperAddress(MonoObject* wrapper, void* address);
