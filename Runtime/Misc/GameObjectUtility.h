#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/BaseClasses/ScriptingHostInterface.h"

#include <initializer_list>
#include <string>

class Object;
namespace Orvex
{
class Component;
class GameObject;
} // namespace Orvex

// The one way components are added and objects destroyed. Operations that may
// refuse take an optional error text that receives the reason as a full
// sentence (nothing is logged for it; the caller decides) and return null or
// false. A `script` is a MonoScript (class 115); script behaviours (class 114)
// need one. Main thread only.

// Adds a component of the class after the engine's rules: the class must be a
// concrete component class, unique classes may not be added twice, script
// behaviours need a usable script, and the classes the new component requires
// (and those its script declares) are added first. Required components added
// before a later refusal stay.
Orvex::Component* AddComponent(Orvex::GameObject& gameObject, ClassID classID, Object* script, std::string* error);
// True for a concrete class; for an abstract one, error names the concrete
// classes derived from it.
bool CanAddRequiredComponentClass(Orvex::GameObject& gameObject, ClassID classID, std::string* error);
// Produces, wires up and resets the component without any rule check; for
// AddComponent and for repairs. Null without an error when a script destroyed
// the new component while it was being set up.
Orvex::Component* AddComponentUnchecked(Orvex::GameObject& gameObject, ClassID classID, Object* script,
                                        std::string* error);
// By class name (an optional "OrvexEngine." prefix is ignored), else by the
// class name of a script.
Orvex::Component* AddComponentByName(Orvex::GameObject& gameObject, const char* name, std::string* error);
// Adds the names in order up to the first null; every failure is logged.
void AddComponentsByName(Orvex::GameObject& gameObject, std::initializer_list<const char*> names);

// Whether the component is an instance of the managed class (through its
// script, or the managed class bound to its native class) or of a subclass.
bool IsComponentOfScriptClass(Orvex::Component& component, ScriptingClassPtr klass);
// Whether the component may be removed alone: never the Transform, nor a
// component others on its game object depend on (unless another of the same
// kind stays). False without touching error when the component is not on a
// game object's list.
bool CanRemoveComponent(Orvex::Component& component, std::string* error);
// The script's name followed by " (Script)" for a script behaviour with a
// script, else the registered class name.
std::string GetComponentDisplayName(Orvex::Component& component);

// Destroys the object now: a component alone (unless force, only when nothing
// depends on it), a game object with its whole Transform hierarchy. Refused
// during physics callbacks and for asset bundles; a second destruction of the
// same object is logged and ignored. Null does nothing.
void DestroyObjectImmediate(Object* object, bool force);
// Tells the whole hierarchy (parent before children) that it will be
// destroyed, detaches it from its father, then deletes it children first.
void DestroyGameObjectHierarchy(Orvex::GameObject& gameObject);
// Destroys the object after delay seconds of game time through the
// delayed-call manager (a delay of 0: at the next fixed step, Update or
// LateUpdate pass, never at once).
void DestroyObjectDelayed(Object* object, float delay);
// The delayed call of DestroyObjectDelayed.
void DestroyObjectDelayedCallback(Object* target, void* userData);
// For the unused-asset collector: deletes the live components and the game
// object under the instance-ID table lock, without any notification.
void DeleteGameObjectAndComponentsLocked(Orvex::GameObject& gameObject);
