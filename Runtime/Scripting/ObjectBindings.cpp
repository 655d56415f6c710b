// Bindings of OrvexEngine.Object: naming, comparing, copying, destroying and
// finding engine objects.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectUtility.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include <mono/metadata/object.h>

#include <type_traits>

// The copy takes its position and rotation by address, read in place as the
// engine's own types.
static_assert(std::is_trivially_copyable_v<Vector3f> && std::is_standard_layout_v<Vector3f> && sizeof(Vector3f) == 12);
// The rotation is read as 16 bytes straight from the caller's value, so a change of size or layout
// must stop the build.
static_assert(std::is_trivially_copyable_v<Quaternionf> && std::is_standard_layout_v<Quaternionf> &&
              sizeof(Quaternionf) == 16);

namespace
{
// Used where a dead object is an error: reading or setting the name, and copying. Callers return
// at once on null, leaving the exception pending.
Object* AsObject(MonoObject* self)
{
    return ScriptingObjectToObjectOrRaise<Object>(self);
}

// A dead object gives "null", not an exception.
MonoString* ToString(MonoObject* self)
{
    return CreateScriptingStringFromStdString(DescribeObject(ScriptingObjectToObjectOfClass(self, kClassIDObject)));
}

MonoString* GetName(MonoObject* self)
{
    // A null result goes with the pending exception; a live object is answered through the helper
    // that gives an empty string in place of none.
    Object* object = AsObject(self);
    return object != nullptr ? CreateScriptingStringOrEmpty(object->GetName()) : nullptr;
}

// Null and "" arrive as the same empty name.
void SetName(MonoObject* self, MonoString* name)
{
    if (Object* object = AsObject(self))
        object->SetName(MonoStringToUTF8(name).c_str());
}

// Two wrappers are equal when both are dead (null or destroyed) or both
// stand for the same live object.
MonoBoolean Object_CUSTOM_CompareBaseObjects(MonoObject* lhs, MonoObject* rhs)
{
    // Written out as 1 or 0 because the managed side expects the runtime's own boolean type.
    return CompareBaseObjects(lhs, rhs) ? 1 : 0;
}

// Null and dead objects are ignored.
void Destroy(MonoObject* object, float delay)
{
    DestroyObjectFromScript(object, delay);
}

MonoArray* FindObjectsOfType(MonoObject* type)
{
    // The search is limited by kFindActiveSceneObjects; another flag would change what scripts can
    // find.
    return FindAllObjectsOfType(type, kFindActiveSceneObjects);
}

// Copies the source without a placement, in contrast to the binding below, which passes a position
// and rotation.
MonoObject* Internal_CloneSingle(MonoObject* data)
{
    Object* source = AsObject(data);
    if (source == nullptr)
        return nullptr;
    Object* copy = CloneSingle(*source);
    // The copy can be null, and a script then receives null without an exception raised here.
    return copy != nullptr ? ScriptingObjectOf(copy) : nullptr;
}

MonoObject* INTERNAL_CALL_Internal_InstantiateSingle(MonoObject* data, const Vector3f* position,
                                                     const Quaternionf* rotation)
{
    Object* source = AsObject(data);
    if (source == nullptr)
        return nullptr;
    // Both pointers are dereferenced without a test, so the managed caller must pass the address
    // of an actual position and rotation. They are reached only once the source is known to be
    // live.
    Object* copy = InstantiateSingle(*source, *position, *rotation);
    return copy != nullptr ? ScriptingObjectOf(copy) : nullptr;
}
} // namespace

// Declared outside the unnamed namespace, so unlike the bindings above it can be linked to from
// other sources. A null or dead target is skipped without raising.
void DontDestroyOnLoadFromScript(MonoObject* target)
{
    if (Object* object = ScriptingObjectToObjectOfClass(target, kClassIDObject))
        DontDestroyOnLoad(object);
}

// The names must match the managed declarations exactly, since the runtime looks the functions up
// by these strings.
void RegisterObjectBindings()
{
    AddInternalCall("OrvexEngine.Object::CompareBaseObjects", &Object_CUSTOM_CompareBaseObjects);
    AddInternalCall("OrvexEngine.Object::ToString", &ToString);
    AddInternalCall("OrvexEngine.Object::get_name", &GetName);
    AddInternalCall("OrvexEngine.Object::set_name", &SetName);
    AddInternalCall("OrvexEngine.Object::Destroy", &Destroy);
    // Both managed names share one native function, so a change to Destroy affects both.
    AddInternalCall("OrvexEngine.Object::DestroyObject", &Destroy);
    AddInternalCall("OrvexEngine.Object::DontDestroyOnLoad", &DontDestroyOnLoadFromScript);
    AddInternalCall("OrvexEngine.Object::FindObjectsOfType", &FindObjectsOfType);
    AddInternalCall("OrvexEngine.Object::Internal_CloneSingle", &Internal_CloneSingle);
    AddInternalCall("OrvexEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
                    &INTERNAL_CALL_Internal_InstantiateSingle);
}
