// Bindings of OrvexEngine.Resources: the game's resources by path.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectUtility.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// Every container entry at or under the path (ignoring case) whose asset is
// of the type, or whose game object has a component of the type, in the
// container's order; the dependencies of each taken asset are loaded.
MonoArray* LoadAll(MonoString* path, MonoObject* type)
{
    if (type == nullptr)
    {
        RaiseNullExceptionWithMessage("(null)");
        return nullptr;
    }
    MonoClass* requested = GetClassFromType(type);
    const std::string folder = ToLower(MonoStringToUTF8(path));

    ResourceManager& resources = GetResourceManager();
    std::vector<MonoObject*> found;
    for (const auto& [entryPath, reference] : resources.GetContainer())
    {
        if (!PathStartsWithCaseInsensitive(entryPath, folder))
            continue;
        MonoObject* wrapper = ScriptingObjectOfInstanceID(reference.GetInstanceID(), false);
        if (wrapper == nullptr)
            continue;
        if (requested != nullptr && mono_class_is_assignable_from(requested, mono_object_get_class(wrapper)))
        {
            found.push_back(wrapper);
            resources.PreloadDependencies(reference.GetInstanceID());
            continue;
        }
        auto* gameObject = dynamic_cast<Orvex::GameObject*>(ScriptingObjectToObject(wrapper));
        if (gameObject == nullptr)
            continue;
        if (MonoObject* component = FindComponentForScriptByType(*gameObject, type))
        {
            found.push_back(component);
            resources.PreloadDependencies(reference.GetInstanceID());
        }
    }

    MonoArray* result =
        mono_array_new(mono_domain_get(), GetScriptingClassTable().GetClass(kScriptingObject), found.size());
    for (size_t index = 0; index < found.size(); ++index)
        mono_array_setref(result, index, found[index]);
    return result;
}
} // namespace

void RegisterResourcesBindings()
{
    AddInternalCall("OrvexEngine.Resources::LoadAll", &LoadAll);
}
