#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

#include <vector>

namespace Orvex
{
class GameObject;
class Component;
} // namespace Orvex

// What the script bindings share when scripts search, message, destroy and
// tag engine objects. Main thread, on a thread attached to the runtime. A
// failure is a logged error with a null or false result; only an undefined
// tag name raises a managed exception (native code entered from a script).

// The class lives in the engine assembly and does not derive from
// MonoBehaviour.
bool IsEngineNonBehaviourClass(MonoClass* klass);
// The class a managed System.Type describes; null for null.
MonoClass* ClassFromReflectionType(MonoObject* type);
inline MonoClass* GetClassFromType(MonoObject* type)
{
    return ClassFromReflectionType(type);
}

// FindAllObjectsOfType modes.
enum FindObjectsMode
{
    // Every object without hide flag 4 (never saved).
    kFindAnyObjects = 0,
    // Scene objects only: no objects of files, no inactive game objects, no
    // components of inactive game objects (script objects are kept).
    kFindActiveSceneObjects = 1,
    // Every object, those with hide flag 4 included.
    kFindObjectsWithHidden = 2,
};
// A managed array of the type holding the wrappers of the matching live
// objects in ascending instance-ID order; null (with a logged error) for a
// null type or one not derived from OrvexEngine.Object.
MonoArray* FindAllObjectsOfType(MonoObject* type, int mode);

// Appends to out the components of the game object (and, recursive, of its
// Transform's descendants, depth first) that match the class: an engine
// class by its class ID, a script class by the behaviours' script classes
// (interfaces counted). firstOnly stops at the first match. An inactive game
// object is searched only with includeInactive; its children are still
// visited when recursive. A null class finds nothing.
void FindComponentsByScriptType(Orvex::GameObject& gameObject, MonoClass* klass, bool firstOnly, bool recursive,
                                bool includeInactive, std::vector<Orvex::Component*>& out);
// The wrapper of the game object's first component of the type (inactive
// game objects included), or null.
MonoObject* FindComponentForScriptByType(Orvex::GameObject& gameObject, MonoObject* type);
// The wrappers of every match as a managed array of the type
// (useTypeForArray) or of Component.
MonoArray* GetComponentsForScript(Orvex::GameObject& gameObject, MonoObject* type, bool useTypeForArray, bool recursive,
                                  bool includeInactive);
// The first component of a registered component class of that name, else the
// first script behaviour whose class derives from the script class of that
// name; its wrapper or null.
MonoObject* GetComponentByName(Orvex::GameObject& gameObject, const char* name);

// Calls the method of that name on every script behaviour of the game object
// that has one (disabled behaviours too) with the argument, in component
// order; false for an inactive game object or when no method was called.
// Script code run by the calls may destroy the objects: the walk stops when
// the game object is gone and skips behaviours that are.
bool SendScriptMessage(Orvex::GameObject& gameObject, const char* name, MonoObject* argument);
// The game object, then the game object of each ancestor Transform.
bool SendScriptMessageUpwards(Orvex::GameObject& gameObject, const char* name, MonoObject* argument);
// The game object, then its descendants depth first in child order (also
// below inactive ones).
bool BroadcastScriptMessage(Orvex::GameObject& gameObject, const char* name, MonoObject* argument);
bool SendMessageFromScript(Orvex::GameObject& gameObject, MonoString* name, MonoObject* argument);
bool SendMessageUpwardsFromScript(Orvex::GameObject& gameObject, MonoString* name, MonoObject* argument);
bool BroadcastMessageFromScript(Orvex::GameObject& gameObject, MonoString* name, MonoObject* argument);

// Destroy from a script: refused with an error outside the running world;
// with a delay of 0 or less a behaviour is disabled at once, a game object
// has its own behaviours and those of its direct children disabled; the
// object is then destroyed by the delayed-call pass after delay seconds.
void DestroyObjectFromScript(MonoObject* object, float delay);
// Disables every Behaviour of the game object, in component order.
void DisableAllComponents(Orvex::GameObject& gameObject);
// The tag number of the name; an undefined name raises the engine exception
// "Tag: <name> is not defined!" and gives 0.
int TagFromScriptString(MonoString* name);
// The same, telling a raise (false, tag 0) from "Untagged" (true, tag 0).
bool TagFromScriptString(MonoString* name, int& tag);
