// Bindings of OrvexEngine.Component: a component's game object and its
// sibling components.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectUtility.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/GameObjectBindingSupport.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"

#include <mono/metadata/object.h>

namespace
{
// Gives scripts their view of a component: each call receives the managed wrapper, turns it into
// the native component, steps to its game object and answers from there with a wrapper, a tag or
// the result of a message. Failures travel as a pending managed exception next to a null or false
// result, so every step tests for null and returns at once. No state is kept here; the function at
// the end ties the entry points to their managed names.
Orvex::Component* AsComponent(MonoObject* self)
{
    return ScriptingObjectToObjectOrRaise<Orvex::Component>(self);
}

// The component's game object; null with the exception pending for a dead
// component or one attached to none.
Orvex::GameObject* GetAttachedGameObject(MonoObject* self)
{
    Orvex::Component* component = AsComponent(self);
    if (component == nullptr)
        return nullptr;
    // A dead component has returned above with its own exception, so the message below is raised
    // just for a live component without a game object.
    Orvex::GameObject* gameObject = component->GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseFormattedEngineException("The component is not attached to any game object!");
    return gameObject;
}

// An internal call receives nothing but the managed arguments, so the class ID is fixed at compile
// time and each ID becomes an entry point of its own.
template <ClassID classID> MonoObject* GetSibling(MonoObject* self)
{
    Orvex::GameObject* gameObject = GetAttachedGameObject(self);
    return gameObject != nullptr ? ScriptingComponentOf(*gameObject, classID) : nullptr;
}

// Reads the game object directly instead of through GetAttachedGameObject, so a live component
// attached to none gives the script null without an exception.
MonoObject* GetGameObject(MonoObject* self)
{
    Orvex::Component* component = AsComponent(self);
    if (component == nullptr)
        return nullptr;
    Orvex::GameObject* gameObject = component->GetGameObjectPtr();
    return gameObject != nullptr ? ScriptingObjectOf(gameObject) : nullptr;
}

MonoObject* ComponentGetComponent(MonoObject* self, MonoObject* type)
{
    Orvex::GameObject* gameObject = GetAttachedGameObject(self);
    return gameObject != nullptr ? FindComponentForScriptByType(*gameObject, type) : nullptr;
}

MonoString* ComponentGetTag(MonoObject* self)
{
    Orvex::GameObject* gameObject = GetAttachedGameObject(self);
    return gameObject != nullptr ? ScriptingTagNameOf(*gameObject) : nullptr;
}

// The options are not examined: a message without a receiver is silent.
MonoBoolean ComponentSendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int /*options*/)
{
    Orvex::GameObject* gameObject = GetAttachedGameObject(self);
    // The short circuit keeps a null game object from being dereferenced; the false then
    // accompanies the pending exception.
    return gameObject != nullptr && SendMessageFromScript(*gameObject, methodName, value);
}

MonoBoolean ComponentBroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* parameter, int /*options*/)
{
    Orvex::GameObject* gameObject = GetAttachedGameObject(self);
    return gameObject != nullptr && BroadcastMessageFromScript(*gameObject, methodName, parameter);
}

} // namespace

void RegisterComponentBindings()
{
    // Mono finds an internal call by this string and does not compare parameter types, so name and
    // signature must both follow the managed declaration.
    AddInternalCall("OrvexEngine.Component::get_gameObject", &GetGameObject);
    AddInternalCall("OrvexEngine.Component::get_transform", &GetSibling<kClassIDTransform>);
    AddInternalCall("OrvexEngine.Component::get_rigidbody", &GetSibling<kClassIDRigidbody>);
    AddInternalCall("OrvexEngine.Component::get_camera", &GetSibling<kClassIDCamera>);
    AddInternalCall("OrvexEngine.Component::get_animation", &GetSibling<kClassIDAnimation>);
    AddInternalCall("OrvexEngine.Component::get_renderer", &GetSibling<kClassIDRenderer>);
    AddInternalCall("OrvexEngine.Component::get_audio", &GetSibling<kClassIDAudioSource>);
    AddInternalCall("OrvexEngine.Component::get_guiTexture", &GetSibling<kClassIDGUITexture>);
    AddInternalCall("OrvexEngine.Component::get_collider", &GetSibling<kClassIDCollider>);
    AddInternalCall("OrvexEngine.Component::get_particleEmitter", &GetSibling<kClassIDParticleEmitter>);
    AddInternalCall("OrvexEngine.Component::GetComponent", &ComponentGetComponent);
    AddInternalCall("OrvexEngine.Component::get_tag", &ComponentGetTag);
    AddInternalCall("OrvexEngine.Component::SendMessage", &ComponentSendMessage);
    AddInternalCall("OrvexEngine.Component::BroadcastMessage", &ComponentBroadcastMessage);
}
