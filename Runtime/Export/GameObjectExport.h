#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Mono/ScriptingTypes.h"

#include <initializer_list>
#include <string>

class Object;
class MonoScript;
namespace Orvex
{
class Component;
class GameObject;
} // namespace Orvex

// Making game objects for the engine and for scripts. Main thread.

// A new active game object (memory label BaseObject, run-time instance ID)
// with the named components added in order. Components that cannot be added
// are logged and left out: the game object is returned all the same.
Orvex::GameObject& CreateGameObject(const std::string& name, std::initializer_list<const char*> componentNames);
// Reset, name, AfterLoad (mode 4), then Activate.
void InitializeNewGameObject(Orvex::GameObject& gameObject, const std::string& name);

// The shapes scripts can make (the values scripts pass).
enum PrimitiveType
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
};
// A game object with Transform, MeshFilter, the shape's collider and a
// MeshRenderer, the shape's built-in mesh and the default material; null
// (nothing made) for any other value.
Orvex::GameObject* CreatePrimitive(int type);

// How a primitive receives its built-in mesh and material: the component
// (the mesh filter or the renderer), the built-in resource found under the
// name (null when there is none) and the name. The mesh slot starts as
// MeshFilter::SetSharedMesh; the renderers' class set-up fills the material
// slot (Renderer::SetMaterialCount to hold the index, then
// Renderer::SetMaterial). Null slots are skipped.
struct PrimitiveResourceSeams
{
    void (*setSharedMesh)(Orvex::Component& meshFilter, Object* mesh, const char* meshName) = nullptr;
    void (*setMaterial)(Orvex::Component& renderer, int index, Object* material, const char* materialName) = nullptr;
};
PrimitiveResourceSeams& GetPrimitiveResourceSeams();

// Fits a component to what was just set on its game object: Reset,
// ResetFull, then AfterLoad (mode 0).
void ResetObject(Object& object);

// Internal_CreateGameObject: a null name gives "New Game Object", an empty
// one stays empty; the game object has a Transform.
Orvex::GameObject& CreateGameObjectForScript(MonoString* name);
// The new component's wrapper, or null. An engine class is added by its
// class ID, a script class as a script behaviour (a script object is made
// for a class that has none). The refusal is logged as a plain entry with
// the game object's instance ID; a null type gives null silently.
MonoObject* AddComponentWithScriptType(Orvex::GameObject* gameObject, MonoObject* type);
// By class name; a refusal is logged as a plain entry.
MonoObject* AddComponentByNameForScript(Orvex::GameObject& gameObject, MonoString* name);

// The first component of the class; for script behaviours (114) the first
// whose managed instance is of the script's class or derives from it (null
// without a script or its class).
Orvex::Component* FindComponentByScriptClass(Orvex::GameObject& gameObject, ClassID classID, MonoScript* script);

// "null" for null, else "<name> (<type>)": the script's full class name for
// a script behaviour, "OrvexEngine.<class>" for any other object.
std::string DescribeObject(Object* object);
