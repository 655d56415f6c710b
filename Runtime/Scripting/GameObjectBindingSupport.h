#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Mono/ScriptingTypes.h"

namespace Orvex
{
class GameObject;
}

// What the Component and GameObject bindings share.

// The wrapper of the game object's first component of the class or one
// derived from it, or null. Linear, no allocation.
MonoObject* ScriptingComponentOf(Orvex::GameObject& gameObject, ClassID classID);
// The wrapper of the first component of exactly the class, or null.
MonoObject* ScriptingComponentOfExactClass(Orvex::GameObject& gameObject, ClassID classID);
// get_tag: the tag's name; a number no tag has raises "GameObject has
// undefined tag!" and gives null.
MonoString* ScriptingTagNameOf(Orvex::GameObject& gameObject);
// The managed array class registered for the class ID's engine class.
MonoClass* ScriptingClassOfClassID(ClassID classID);
