/*
 * Turns engine-side answers into managed ones for the bindings. The component lookups differ only
 * in how the class ID is matched, and both give null when nothing is found. The tag and class
 * lookups go through the tag table and the Mono manager.
 */
#include "Runtime/Scripting/GameObjectBindingSupport.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"

#include <mono/metadata/object.h>

MonoObject* ScriptingComponentOf(Orvex::GameObject& gameObject, ClassID classID)
{
    Orvex::Component* component = gameObject.FindComponent(classID);
    return component != nullptr ? ScriptingObjectOf(component) : nullptr;
}

MonoObject* ScriptingComponentOfExactClass(Orvex::GameObject& gameObject, ClassID classID)
{
    Orvex::Component* component = gameObject.FindComponentExactClassID(classID);
    return component != nullptr ? ScriptingObjectOf(component) : nullptr;
}

MonoString* ScriptingTagNameOf(Orvex::GameObject& gameObject)
{
    const std::string& name = TagToString(gameObject.GetTag());
    if (name.empty())
    {
        // An empty name is how an unknown tag number shows itself here. The return is still needed
        // after raising.
        RaiseFormattedEngineException("GameObject has undefined tag!");
        return nullptr;
    }
    return CreateScriptingStringFromStdString(name);
}

MonoClass* ScriptingClassOfClassID(ClassID classID)
{
    // Gives null without a manager or a registered class.
    MonoManager* manager = GetMonoManagerIfExists();
    MonoVTable* vtable = manager != nullptr ? manager->ClassIDToVTable(classID) : nullptr;
    return vtable != nullptr ? mono_vtable_class(vtable) : nullptr;
}
