// Bindings of OrvexEngine.GameObject: creating and finding game objects,
// their components, script messages, tags, layers and activation.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/SampleAnimation.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectUtility.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/GameObjectBindingSupport.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include <vector>

namespace
{
using Orvex::GameObject;

// The shared first step of the bindings that work on an existing game object. Callers must test
// the result: on null they leave at once with null, false, 0 or no action, and the raised
// exception tells the script why.
GameObject* AsGameObject(MonoObject* self)
{
    return ScriptingObjectToObjectOrRaise<GameObject>(self);
}

// Reused by FindGameObjectsWithTag; scripts run on the main thread only.
std::vector<GameObject*>& TaggedScratch()
{
    // The vector lives for the whole process and keeps its last results between calls, so its
    // pointers may be stale until the next search clears it.
    static std::vector<GameObject*> scratch;
    return scratch;
}

// Here the managed object exists first and the engine object is made for it, the reverse of the
// bindings that return a wrapper for an object already in the engine.
void Internal_CreateGameObject(MonoObject* wrapper, MonoString* name)
{
    // CreateGameObjectForScript returns a reference, so there is no null case to handle before
    // binding.
    BindScriptingWrapper(wrapper, &CreateGameObjectForScript(name));
}

MonoObject* CreatePrimitiveBinding(int type)
{
    // The type number is passed on unchecked; a null result becomes a managed null.
    GameObject* gameObject = CreatePrimitive(type);
    return gameObject != nullptr ? ScriptingObjectOf(gameObject) : nullptr;
}

MonoObject* Find(MonoString* path)
{
    // The temporary UTF-8 string lives until the end of this full expression, so the pointer from
    // c_str() is valid during the search but must not be kept afterwards.
    Transform* transform = FindActiveTransformWithPath(MonoStringToUTF8(path).c_str());
    // The search yields a transform, while the script wants its game object, so both steps can end
    // in null.
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? ScriptingObjectOf(gameObject) : nullptr;
}

MonoObject* FindGameObjectWithTagBinding(MonoString* tagName)
{
    int tag = 0;
    // When the string gives no tag, the search is skipped and tag is not used.
    if (!TagFromScriptString(tagName, tag))
        return nullptr;
    GameObject* gameObject = FindGameObjectWithTag(UInt16(tag));
    return gameObject != nullptr ? ScriptingObjectOf(gameObject) : nullptr;
}

// Null and an empty array mean different things: null says the string gave no tag, while a known
// tag that no found object carries gives an array of length 0.
MonoArray* FindGameObjectsWithTagBinding(MonoString* tagName)
{
    int tag = 0;
    if (!TagFromScriptString(tagName, tag))
        return nullptr;
    std::vector<GameObject*>& found = TaggedScratch();
    // Drops the previous call's pointers but keeps the capacity, so repeated searches seldom need
    // to allocate.
    found.clear();
    FindGameObjectsWithTag(UInt16(tag), found);
    // The array is sized from the finished search, so the loop below fills every slot: three
    // objects found give length 3 and indices 0 to 2.
    MonoArray* array = mono_array_new(mono_domain_get(), ScriptingClassOfClassID(kClassIDGameObject), found.size());
    // References are stored with mono_array_setref rather than by plain assignment, so that the
    // garbage collector is told of the write.
    for (size_t i = 0; i < found.size(); ++i)
        mono_array_setref(array, i, ScriptingObjectOf(found[i]));
    return array;
}

// An internal call receives only what the script passes, so the class ID is fixed as a template
// argument. Each instantiation is a separate function with the same signature and can be
// registered under its own property name.
template <ClassID classID> MonoObject* GetComponentOfClass(MonoObject* self)
{
    GameObject* gameObject = AsGameObject(self);
    return gameObject != nullptr ? ScriptingComponentOf(*gameObject, classID) : nullptr;
}

// Lights are found by their exact class.
MonoObject* GetLight(MonoObject* self)
{
    GameObject* gameObject = AsGameObject(self);
    return gameObject != nullptr ? ScriptingComponentOfExactClass(*gameObject, kClassIDLight) : nullptr;
}

// The managed type object is passed on unexamined; the matching is done in
// FindComponentForScriptByType. No exception is raised here for a missing component.
MonoObject* GetComponent(MonoObject* self, MonoObject* type)
{
    GameObject* gameObject = AsGameObject(self);
    return gameObject != nullptr ? FindComponentForScriptByType(*gameObject, type) : nullptr;
}

MonoObject* GetComponentByNameBinding(MonoObject* self, MonoString* name)
{
    GameObject* gameObject = AsGameObject(self);
    // The name is converted only once the game object is known, because the conditional operator
    // evaluates just the chosen branch.
    return gameObject != nullptr ? GetComponentByName(*gameObject, MonoStringToUTF8(name).c_str()) : nullptr;
}

MonoArray* GetComponentsInternal(MonoObject* self, MonoObject* type, MonoBoolean useSearchTypeAsArrayReturnType,
                                 MonoBoolean recursive, MonoBoolean includeInactive)
{
    GameObject* gameObject = AsGameObject(self);
    if (gameObject == nullptr)
        return nullptr;
    // The three flags arrive as integers and are compared with 0, so any nonzero value counts as
    // true. Their order must stay the same as in the managed declaration, since swapped flags
    // would still compile.
    return GetComponentsForScript(*gameObject, type, useSearchTypeAsArrayReturnType != 0, recursive != 0,
                                  includeInactive != 0);
}

MonoObject* Internal_AddComponentWithType(MonoObject* self, MonoObject* type)
{
    GameObject* gameObject = AsGameObject(self);
    // Unlike the lookups, this passes the pointer rather than a reference. The result is handed
    // back to the script as it comes.
    return gameObject != nullptr ? AddComponentWithScriptType(gameObject, type) : nullptr;
}

MonoObject* AddComponent(MonoObject* self, MonoString* className)
{
    GameObject* gameObject = AsGameObject(self);
    // The class name goes on as a managed string, not as UTF-8, unlike in the lookup by name.
    return gameObject != nullptr ? AddComponentByNameForScript(*gameObject, className) : nullptr;
}

// The options of the three message bindings are not examined.
MonoBoolean SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int /*options*/)
{
    GameObject* gameObject = AsGameObject(self);
    // The test for null comes first and short-circuits, so the message is not sent without a game
    // object. The result is false then, and otherwise whatever the send reports.
    return gameObject != nullptr && SendMessageFromScript(*gameObject, methodName, value);
}

// The three message bindings share one shape and differ only in the function that delivers the
// message, so a change to one usually belongs in all three.
MonoBoolean SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int /*options*/)
{
    GameObject* gameObject = AsGameObject(self);
    return gameObject != nullptr && SendMessageUpwardsFromScript(*gameObject, methodName, value);
}

MonoBoolean BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* parameter, int /*options*/)
{
    GameObject* gameObject = AsGameObject(self);
    return gameObject != nullptr && BroadcastMessageFromScript(*gameObject, methodName, parameter);
}

MonoString* GetTag(MonoObject* self)
{
    GameObject* gameObject = AsGameObject(self);
    // Null can come from two places: no game object for the wrapper, or a tag number without a
    // name, which raises its own exception.
    return gameObject != nullptr ? ScriptingTagNameOf(*gameObject) : nullptr;
}

// Checks the game object before the tag name, the opposite order to CompareTag. If either step
// fails, the old tag stays.
void SetTag(MonoObject* self, MonoString* tagName)
{
    GameObject* gameObject = AsGameObject(self);
    if (gameObject == nullptr)
        return;
    int tag = 0;
    if (TagFromScriptString(tagName, tag))
        gameObject->SetTag(UInt16(tag));
}

// The tag name is converted before this is checked.
MonoBoolean CompareTag(MonoObject* self, MonoString* tagName)
{
    int tag = 0;
    if (!TagFromScriptString(tagName, tag))
        return false;
    // Reached only with a converted tag, so a tag name that fails gives false without looking at
    // the wrapper.
    GameObject* gameObject = AsGameObject(self);
    // Compares tag numbers, not strings; the name was turned into a number once above.
    return gameObject != nullptr && gameObject->GetTag() == tag;
}

int GetLayer(MonoObject* self)
{
    GameObject* gameObject = AsGameObject(self);
    // 0 is returned when there is no game object, so a caller on the native side cannot tell that
    // case from layer 0 by the value alone.
    return gameObject != nullptr ? int(gameObject->GetLayer()) : 0;
}

void SetLayer(MonoObject* self, int layer)
{
    // The signed value is converted without a range check here: 8 stays 8, while -1 arrives as
    // 4294967295.
    if (GameObject* gameObject = AsGameObject(self))
        gameObject->SetLayer(UInt32(layer));
}

MonoBoolean GetActive(MonoObject* self)
{
    GameObject* gameObject = AsGameObject(self);
    // Reports the object's own IsActive() answer; the binding does not look at parents.
    return gameObject != nullptr && gameObject->IsActive();
}

void SetActive(MonoObject* self, MonoBoolean value)
{
    GameObject* gameObject = AsGameObject(self);
    if (gameObject == nullptr)
        return;
    // Any nonzero value activates. Both branches call the object itself; the recursive form is a
    // separate binding below.
    if (value != 0)
        gameObject->Activate();
    else
        gameObject->Deactivate(Orvex::kNormalDeactivate);
}

void SetActiveRecursively(MonoObject* self, MonoBoolean state)
{
    if (GameObject* gameObject = AsGameObject(self))
        gameObject->SetActiveRecursively(state != 0);
}

MonoBoolean GetIsStatic(MonoObject* self)
{
    GameObject* gameObject = AsGameObject(self);
    return gameObject != nullptr && gameObject->IsStatic();
}

void SetIsStatic(MonoObject* self, MonoBoolean value)
{
    if (GameObject* gameObject = AsGameObject(self))
        gameObject->SetIsStatic(value != 0);
}

// Has no matching setter: the answer is read from the game object, and scripts change only the
// static flag through this class.
MonoBoolean GetIsStaticBatchable(MonoObject* self)
{
    GameObject* gameObject = AsGameObject(self);
    return gameObject != nullptr && gameObject->IsStaticBatchable();
}

// The game object is checked before the clip, so when both are bad the exception is the one for
// the game object.
void SampleAnimation(MonoObject* self, MonoObject* clipWrapper, float time)
{
    GameObject* gameObject = AsGameObject(self);
    if (gameObject == nullptr)
        return;
    // Asks for the class ID explicitly and gets a plain Object back, which is why a cast follows.
    Object* clip = ScriptingObjectToObjectOfClass(clipWrapper, kClassIDAnimationClip);
    if (clip == nullptr)
    {
        // Raising does not replace the return: without it the code below would dereference a null
        // clip.
        RaiseNullException();
        return;
    }
    // static_cast makes no check at run time; it relies on the class ID requested in the
    // conversion above.
    AnimationClip& animationClip = static_cast<AnimationClip&>(*clip);
    // The wrap mode is the clip's own, so a script can choose the time but not the mode through
    // this call.
    SampleAnimationOnGameObject(*gameObject, animationClip, time, animationClip.GetWrapMode());
}

// Retired calls: they only log and never look at their arguments.
void PlayAnimation(MonoObject* /*self*/, MonoObject* /*animation*/)
{
    ErrorString("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();");
}

void StopAnimation(MonoObject* /*self*/)
{
    ErrorString("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();");
}
} // namespace

// Ties each managed method name to its function. Instance methods receive the wrapper as an extra
// first argument, while static ones such as Find do not, so a signature must follow how the
// managed method is declared.
void RegisterGameObjectBindings()
{
    AddInternalCall("OrvexEngine.GameObject::Internal_CreateGameObject", &Internal_CreateGameObject);
    // The managed name has no Binding suffix; the suffix keeps the function here apart from the
    // engine function of the same name that it calls.
    AddInternalCall("OrvexEngine.GameObject::CreatePrimitive", &CreatePrimitiveBinding);
    AddInternalCall("OrvexEngine.GameObject::Find", &Find);
    AddInternalCall("OrvexEngine.GameObject::FindGameObjectWithTag", &FindGameObjectWithTagBinding);
    AddInternalCall("OrvexEngine.GameObject::FindGameObjectsWithTag", &FindGameObjectsWithTagBinding);
    AddInternalCall("OrvexEngine.GameObject::get_transform", &GetComponentOfClass<kClassIDTransform>);
    AddInternalCall("OrvexEngine.GameObject::get_rigidbody", &GetComponentOfClass<kClassIDRigidbody>);
    AddInternalCall("OrvexEngine.GameObject::get_camera", &GetComponentOfClass<kClassIDCamera>);
    // The one component property not served by the template, because it needs the exact class
    // match.
    AddInternalCall("OrvexEngine.GameObject::get_light", &GetLight);
    AddInternalCall("OrvexEngine.GameObject::get_animation", &GetComponentOfClass<kClassIDAnimation>);
    AddInternalCall("OrvexEngine.GameObject::get_constantForce", &GetComponentOfClass<kClassIDConstantForce>);
    // The lookup accepts derived classes, so asking for the base class ID returns the first
    // renderer of whatever kind; the same holds for get_collider and get_guiElement.
    AddInternalCall("OrvexEngine.GameObject::get_renderer", &GetComponentOfClass<kClassIDRenderer>);
    AddInternalCall("OrvexEngine.GameObject::get_audio", &GetComponentOfClass<kClassIDAudioSource>);
    AddInternalCall("OrvexEngine.GameObject::get_guiText", &GetComponentOfClass<kClassIDGUIText>);
    AddInternalCall("OrvexEngine.GameObject::get_networkView", &GetComponentOfClass<kClassIDNetworkView>);
    AddInternalCall("OrvexEngine.GameObject::get_guiElement", &GetComponentOfClass<kClassIDGUIElement>);
    AddInternalCall("OrvexEngine.GameObject::get_guiTexture", &GetComponentOfClass<kClassIDGUITexture>);
    AddInternalCall("OrvexEngine.GameObject::get_collider", &GetComponentOfClass<kClassIDCollider>);
    AddInternalCall("OrvexEngine.GameObject::get_hingeJoint", &GetComponentOfClass<kClassIDHingeJoint>);
    AddInternalCall("OrvexEngine.GameObject::get_particleEmitter", &GetComponentOfClass<kClassIDParticleEmitter>);
    AddInternalCall("OrvexEngine.GameObject::GetComponent", &GetComponent);
    AddInternalCall("OrvexEngine.GameObject::GetComponentByName", &GetComponentByNameBinding);
    AddInternalCall("OrvexEngine.GameObject::GetComponentsInternal", &GetComponentsInternal);
    AddInternalCall("OrvexEngine.GameObject::Internal_AddComponentWithType", &Internal_AddComponentWithType);
    AddInternalCall("OrvexEngine.GameObject::AddComponent", &AddComponent);
    AddInternalCall("OrvexEngine.GameObject::SendMessageUpwards", &SendMessageUpwards);
    AddInternalCall("OrvexEngine.GameObject::SendMessage", &SendMessage);
    AddInternalCall("OrvexEngine.GameObject::BroadcastMessage", &BroadcastMessage);
    AddInternalCall("OrvexEngine.GameObject::get_tag", &GetTag);
    AddInternalCall("OrvexEngine.GameObject::set_tag", &SetTag);
    AddInternalCall("OrvexEngine.GameObject::CompareTag", &CompareTag);
    AddInternalCall("OrvexEngine.GameObject::get_layer", &GetLayer);
    AddInternalCall("OrvexEngine.GameObject::set_layer", &SetLayer);
    AddInternalCall("OrvexEngine.GameObject::get_active", &GetActive);
    AddInternalCall("OrvexEngine.GameObject::set_active", &SetActive);
    AddInternalCall("OrvexEngine.GameObject::SetActiveRecursively", &SetActiveRecursively);
    AddInternalCall("OrvexEngine.GameObject::get_isStatic", &GetIsStatic);
    AddInternalCall("OrvexEngine.GameObject::set_isStatic", &SetIsStatic);
    AddInternalCall("OrvexEngine.GameObject::get_isStaticBatchable", &GetIsStaticBatchable);
    AddInternalCall("OrvexEngine.GameObject::SampleAnimation", &SampleAnimation);
    // The retired names stay registered, so old scripts that call them get the logged message
    // rather than a missing-method error from Mono.
    AddInternalCall("OrvexEngine.GameObject::PlayAnimation", &PlayAnimation);
    AddInternalCall("OrvexEngine.GameObject::StopAnimation", &StopAnimation);
}
