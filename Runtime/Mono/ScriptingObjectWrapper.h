#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"
#include "Runtime/Mono/ScriptingTypes.h"

class Object;

// Engine objects and their managed wrappers (instances of OrvexEngine.Object
// or a subclass). The wrapper holds the object's instance ID and native
// pointer in the fields named in ScriptingTypes.h; the object caches its
// wrapper with a pinned strong GC handle.

// The object's wrapper, made and bound on first use: null for null, the
// cached one when bound, else (never for a script behaviour, class 114) a new
// wrapper of the class mapped to the object's class ID; null when unmapped.
MonoObject* ScriptingObjectOf(Object* object);
inline MonoObject* GetScriptingObject(Object* object)
{
    return ScriptingObjectOf(object);
}
// Binds a new wrapper to the object under the instance-ID table lock and
// returns the wrapper in use: the object's existing one when it already had
// one (the new one is dropped), else the new one.
MonoObject* BindScriptingWrapper(MonoObject* wrapper, Object* object);
// threaded = false: the ID is resolved like a persistent reference (loading
// the object when needed). threaded = true (loading thread): 0 gives null, a
// live object is looked up under the table lock, else the persistent
// manager's threaded read provides it.
MonoObject* ScriptingObjectOfInstanceID(InstanceID instanceID, bool threaded);
// The wrapper's native pointer; null for a null wrapper.
Object* ScriptingObjectGetCachedPtr(MonoObject* wrapper);
InstanceID ScriptingObjectGetInstanceID(MonoObject* wrapper);
// The engine object behind a wrapper, without a class test: null for null,
// the cached pointer when set, else the instance ID resolved like a
// persistent reference.
Object* ScriptingObjectToObject(MonoObject* wrapper);
// A wrapper is dead when null or its object cannot be found; two dead
// wrappers are equal, a dead and a live one are not, live ones compare by
// instance ID. A destroyed object's wrapper therefore equals null.
bool CompareBaseObjects(MonoObject* a, MonoObject* b);

// The wrapper of a native record that is not an engine object: the record's
// first word holds a GC handle. A live target is returned; otherwise the
// stale handle is freed and a new object of the class (no constructor) is
// made, pinned in the record, with the record's address in its m_Ptr field.
MonoObject* GetCachedScriptingObject(ScriptingGCHandle* record, MonoClass* klass);

// Field access of the wrapper layout, set from OrvexEngine.Object when the
// engine assembly loads; false before that.
bool HasScriptingWrapperLayout();
void SetScriptingWrapperLayout(int instanceIDOffset, int cachedPtrOffset);
// An engine object's wrapper loses its cached pointer, a record's wrapper
// its m_Ptr.
void ClearScriptingWrapperNativePointer(MonoObject* wrapper);
// The m_Ptr field of a record's or pointer wrapper's class (found from the
// class up); null for null or a class without it. Each thread keeps the fields
// of the last few classes it asked about, until the assemblies are reloaded.
MonoClassField* GetScriptingNativePtrField(MonoClass* klass);
// The classes are about to change (an assembly reload): every thread looks
// its m_Ptr field up again.
void ForgetScriptingNativePtrFields();
// Both fields to zero: the wrapper names no object any more.
void ClearScriptingWrapperFields(MonoObject* wrapper);
