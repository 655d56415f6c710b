/*
 * Builds game objects for the engine and for scripts, adds components on behalf of scripts and
 * finds or describes existing objects. CreateGameObject is the common base: it produces and
 * activates the object, then adds components by name, and both CreatePrimitive and the script
 * entry point go through it. CreatePrimitive then hands the mesh and material over through a
 * shared table of function pointers, so that table has to be filled before primitives are made.
 * The script-side adds end in WrapperOrLog, which turns a component into its managed wrapper or a
 * refusal into a log entry.
 */
#include "Runtime/Export/GameObjectExport.h"

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjectUtility.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// Log entries of the script-side adds carry this source and these lines.
const char* const kExportLogFile = "Runtime/Export/GameObjectExport";
constexpr int kAddByNameLogLine = 29;
constexpr int kAddByTypeLogLine = 69;

// One primitive shape: the name given to the game object, the class name of its collider as
// AddComponentsByName takes it, and the name its mesh has among the built-in resources.
struct PrimitiveRow
{
    const char* name;
    const char* collider;
    const char* mesh;
};
// Indexed by PrimitiveType. The cylinder takes the capsule's collider.
const PrimitiveRow kPrimitiveRows[] = {
    {"Sphere", "SphereCollider", "New-Sphere.fbx"},      {"Capsule", "CapsuleCollider", "New-Capsule.fbx"},
    {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx"}, {"Cube", "BoxCollider", "Cube.fbx"},
    {"Plane", "MeshCollider", "New-Plane.fbx"},
};
const char* const kPrimitiveMaterial = "Default-Diffuse.mat";

void SetMeshFilterSharedMesh(Orvex::Component& meshFilter, Object* mesh, const char* /*meshName*/)
{
    // The class test guards the cast below; a component of another class is left untouched. A null
    // mesh is passed on and gives the filter a null reference.
    if (meshFilter.GetClassID() == kClassIDMeshFilter || IsDerivedFrom(&meshFilter, kClassIDMeshFilter))
        static_cast<MeshFilter&>(meshFilter).SetSharedMesh(PPtr<Mesh>(static_cast<Mesh*>(mesh)));
}

PrimitiveResourceSeams MakeDefaultSeams()
{
    PrimitiveResourceSeams seams;
    seams.setSharedMesh = &SetMeshFilterSharedMesh;
    return seams;
}

void LogExportFailure(const std::string& text, int line, Orvex::GameObject* gameObject)
{
    // The game object's instance ID ties the entry to that object; 0 stands in when there is none.
    LogMessageString(text, 0, kExportLogFile, line, kLogEngineLog,
                     gameObject != nullptr ? gameObject->GetInstanceID() : 0, 0);
}

MonoObject* WrapperOrLog(Orvex::Component* component, const std::string& error, int line, Orvex::GameObject* gameObject)
{
    if (component == nullptr)
    {
        LogExportFailure(error, line, gameObject);
        return nullptr;
    }
    return ScriptingObjectOf(component);
}
} // namespace

PrimitiveResourceSeams& GetPrimitiveResourceSeams()
{
    // Made on the first call and returned by reference, so a slot that start-up code writes is
    // seen by each later CreatePrimitive.
    static PrimitiveResourceSeams seams = MakeDefaultSeams();
    return seams;
}

void InitializeNewGameObject(Orvex::GameObject& gameObject, const std::string& name)
{
    gameObject.Reset();
    // The name is set after Reset and before Activate, so the object already carries it when it
    // becomes active.
    gameObject.SetName(name.c_str());
    gameObject.AfterLoad(kAfterLoadInstantiateOrCode);
    gameObject.Activate();
}

Orvex::GameObject& CreateGameObject(const std::string& name, std::initializer_list<const char*> componentNames)
{
    Object* made = Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault);
    Orvex::GameObject& gameObject = *static_cast<Orvex::GameObject*>(made);
    InitializeNewGameObject(gameObject, name);
    // The object is already active at this point, so the components join a live game object one
    // after another.
    AddComponentsByName(gameObject, componentNames);
    return gameObject;
}

void ResetObject(Object& object)
{
    object.Reset();
    // For a sphere collider, Reset restores radius 0.5 and a zero centre, ResetFull then replaces
    // them with a fit to the bounds if there are any, and AfterLoad pushes the result into the
    // physics shape. In another order the fit would be lost or never reach the shape.
    object.ResetFull();
    object.AfterLoad(kAfterLoadDefault);
}

Orvex::GameObject* CreatePrimitive(int type)
{
    // Also the bounds check for the table below, which has rows 0 to 4: 5 or -1 returns before
    // anything is made.
    if (type < kPrimitiveSphere || type > kPrimitivePlane)
        return nullptr;
    const PrimitiveRow& row = kPrimitiveRows[type];
    Orvex::GameObject& gameObject = CreateGameObject(row.name, {"MeshFilter", row.collider, "MeshRenderer"});
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    const PrimitiveResourceSeams& seams = GetPrimitiveResourceSeams();

    // The mesh has to be in place before the collider is reset further down, because that reset
    // fits the collider to the object's bounds.
    if (Orvex::Component* meshFilter = gameObject.FindComponent(kClassIDMeshFilter))
    {
        Object* mesh = resources.GetResource(kClassIDMesh, row.mesh);
        if (seams.setSharedMesh != nullptr)
            seams.setSharedMesh(*meshFilter, mesh, row.mesh);
    }
    // Asked for by the base class ID, since the concrete collider class differs from row to row.
    if (Orvex::Component* collider = gameObject.FindComponent(kClassIDCollider))
        ResetObject(*collider);
    if (Orvex::Component* renderer = gameObject.FindComponent(kClassIDRenderer))
    {
        Object* material = resources.GetResource(kClassIDMaterial, kPrimitiveMaterial);
        // The 0 is the material index: a primitive gets one material, in the first slot.
        if (seams.setMaterial != nullptr)
            seams.setMaterial(*renderer, 0, material, kPrimitiveMaterial);
    }
    return &gameObject;
}

Orvex::GameObject& CreateGameObjectForScript(MonoString* name)
{
    const std::string text = name != nullptr ? MonoStringToUTF8(name) : std::string("New Game Object");
    return CreateGameObject(text, {"Transform"});
}

MonoObject* AddComponentWithScriptType(Orvex::GameObject* gameObject, MonoObject* type)
{
    MonoClass* klass = ClassFromReflectionType(type);
    if (klass == nullptr || gameObject == nullptr)
        return nullptr;
    std::string error;
    Orvex::Component* component = nullptr;
    // Engine classes that are not behaviours have a class ID of their own, found by class name.
    // Everything else is added as a MonoBehaviour, which needs a script object to say which class
    // it runs.
    if (IsEngineNonBehaviourClass(klass))
    {
        component = AddComponent(*gameObject, Object::StringToClassID(GetClassName(klass)), nullptr, &error);
    }
    else
    {
        Object* script = nullptr;
        if (ScriptingManager* manager = GetScriptingManagerIfExists())
            script = manager->FindScriptByClass(klass);
        // A script the manager already knows is preferred; a new one is made only when there is no
        // manager or it has none for this class.
        if (script == nullptr)
            script = CreateMonoScriptForClass(klass);
        if (script != nullptr)
            component = AddComponent(*gameObject, kClassIDMonoBehaviour, script, &error);
    }
    return WrapperOrLog(component, error, kAddByTypeLogLine, gameObject);
}

MonoObject* AddComponentByNameForScript(Orvex::GameObject& gameObject, MonoString* name)
{
    std::string error;
    Orvex::Component* component = AddComponentByName(gameObject, MonoStringToUTF8(name).c_str(), &error);
    return WrapperOrLog(component, error, kAddByNameLogLine, &gameObject);
}

Orvex::Component* FindComponentByScriptClass(Orvex::GameObject& gameObject, ClassID classID, MonoScript* script)
{
    // For engine classes the ID alone decides and the script argument is ignored.
    if (classID != kClassIDMonoBehaviour)
        return gameObject.FindComponent(classID);
    MonoClass* klass = script != nullptr ? script->GetClass() : nullptr;
    if (klass == nullptr)
        return nullptr;
    const int count = gameObject.GetComponentCount();
    for (int i = 0; i < count; ++i)
    {
        // Skips components that are no script behaviours, which also makes the cast below valid.
        if (!IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), kClassIDMonoBehaviour))
            continue;
        auto& behaviour = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i));
        MonoObject* instance = behaviour.GetInstance();
        // Compares the class of the live managed object, so a behaviour without an instance never
        // matches. Passing false leaves interfaces out: only the class itself and classes derived
        // from it count.
        if (instance != nullptr && mono_class_is_subclass_of(mono_object_get_class(instance), klass, false))
            return &behaviour;
    }
    return nullptr;
}

std::string DescribeObject(Object* object)
{
    if (object == nullptr)
        return "null";
    std::string typeName;
    // A sphere collider named Ball reads "Ball (OrvexEngine.SphereCollider)", while a behaviour
    // shows its script's class instead, as its engine class would be the same for every script.
    if (object->GetClassID() == kClassIDMonoBehaviour)
        typeName = static_cast<MonoBehaviour*>(object)->GetScriptFullClassName();
    else
        typeName = "OrvexEngine." + object->GetClassName();
    return std::string(object->GetName()) + " (" + typeName + ")";
}
