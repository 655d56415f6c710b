/*
 * Carries out what scripts ask of engine objects: find them, get their components, send them
 * messages, destroy them and resolve tag names. A reflection type becomes a managed class, which
 * then selects either an engine class ID or a script class to match against, and results go back
 * as wrappers. Messages to several objects are sent in two steps, first gathering instance IDs and
 * then resolving each one at its turn, because the called scripts may destroy objects still
 * waiting. No state is kept here between calls.
 */
#include "Runtime/Mono/ScriptingObjectUtility.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <memory>
#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

namespace
{
// The wrapper buffer of FindAllObjectsOfType stays on the stack while it is
// smaller than this many bytes.
constexpr size_t kStackBufferBytes = 2000;

// A class derives from the base or implements it.
bool DerivesFromOrImplements(MonoClass* klass, MonoClass* base)
{
    // The base goes first: the runtime asks whether a variable of the first class can hold an
    // object of the second. Swapping the two would accept base classes in place of derived ones.
    return klass != nullptr && base != nullptr && mono_class_is_assignable_from(base, klass);
}

// A null wrapper gives a null class, which DerivesFromOrImplements refuses, so callers can chain
// the two without a check of their own.
MonoClass* WrapperClass(MonoObject* wrapper)
{
    return wrapper != nullptr ? mono_object_get_class(wrapper) : nullptr;
}

// The order of the tests decides the result. The hide flag comes first, so an active scene object
// carrying it is still left out in kFindActiveSceneObjects mode, and only kFindObjectsWithHidden
// returns it.
bool KeepFoundObject(Object& object, int mode)
{
    if ((object.GetHideFlags() & kDontSave) != 0)
        return mode == kFindObjectsWithHidden;
    // The other modes filter no further: persistent objects and inactive ones are kept.
    if (mode != kFindActiveSceneObjects)
        return true;
    if (object.IsPersistent())
        return false;
    if (IsDerivedFrom(&object, kClassIDGameObject))
        return static_cast<Orvex::GameObject&>(object).IsActive();
    if (IsDerivedFrom(&object, kClassIDComponent) && !static_cast<Orvex::Component&>(object).IsActive())
    {
        // A script object has no game object and is kept all the same.
        return object.GetClassID() == kClassIDMonoBehaviour &&
               static_cast<MonoBehaviour&>(object).GetScriptType() == kScriptTypeScriptableObjectDerived;
    }
    // Reached by active components and by objects that are neither game objects nor components, as
    // long as they are not persistent.
    return true;
}

// What a component search looks for: an engine class ID, or a script class.
struct ComponentQuery
{
    // Read only while scriptClass is null. FindComponentsByScriptType fills exactly one of the two
    // fields before a search starts.
    ClassID classID = kClassIDNone;
    MonoClass* scriptClass = nullptr;
};

bool MatchesQuery(Orvex::Component& component, const ComponentQuery& query)
{
    if (query.scriptClass == nullptr)
        return IsDerivedFrom(&component, query.classID);
    // Only script behaviours have a script class to compare, and the cast below relies on this
    // test.
    if (!IsDerivedFrom(&component, kClassIDMonoBehaviour))
        return false;
    return DerivesFromOrImplements(static_cast<MonoBehaviour&>(component).GetClass(), query.scriptClass);
}

// True when the search is complete (first-only and found).
bool CollectOwnComponents(Orvex::GameObject& gameObject, const ComponentQuery& query, bool firstOnly,
                          bool includeInactive, std::vector<Orvex::Component*>& out)
{
    // False means "keep looking", not "failed": in a recursive search the walk goes on to the
    // children of this inactive object.
    if (!includeInactive && !gameObject.IsActive())
        return false;
    // Component order decides which match is the first one when firstOnly is set.
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
    {
        Orvex::Component* component = gameObject.GetComponentPtrAtIndex(index);
        if (component == nullptr || !MatchesQuery(*component, query))
            continue;
        out.push_back(component);
        if (firstOnly)
            return true;
    }
    return false;
}

void CollectComponents(Orvex::GameObject& gameObject, const ComponentQuery& query, bool firstOnly, bool recursive,
                       bool includeInactive, std::vector<Orvex::Component*>& out)
{
    // Without recursion, or without a Transform to walk from, the search covers the game object
    // alone.
    Transform* root = recursive ? gameObject.QueryTransform() : nullptr;
    if (root == nullptr)
    {
        CollectOwnComponents(gameObject, query, firstOnly, includeInactive, out);
        return;
    }
    // Children of an inactive game object are still searched.
    bool complete = false;
    // The flag is both tested before each search and returned to the walk. Even if another
    // transform is visited after the first match, nothing more is appended, so a firstOnly search
    // yields at most one component.
    WalkTransformHierarchy(
        *root,
        [&](Transform& transform)
        {
            if (!complete && transform.GetGameObjectPtr() != nullptr)
                complete = CollectOwnComponents(transform.GetGameObject(), query, firstOnly, includeInactive, out);
            return !complete;
        },
        [](Transform&) {});
}

// The live game object of an instance ID, without loading anything.
Orvex::GameObject* LiveGameObject(InstanceID instanceID)
{
    // The exact class test makes the cast valid and also covers an ID that now resolves to some
    // other kind of object.
    Object* object = Object::LookupInstanceID(instanceID);
    return object != nullptr && object->GetClassID() == kClassIDGameObject ? static_cast<Orvex::GameObject*>(object)
                                                                           : nullptr;
}

// Sends to each game object of the list that is still alive when its turn
// comes: the scripts of an earlier one may have destroyed it.
bool SendScriptMessageToEach(const std::vector<InstanceID>& gameObjects, const char* name, MonoObject* argument)
{
    bool called = false;
    for (InstanceID instanceID : gameObjects)
    {
        // The send stands on the right of |=, so it runs even when an earlier object has already
        // answered. The result is true if at least one method was called.
        if (Orvex::GameObject* gameObject = LiveGameObject(instanceID))
            called |= SendScriptMessage(*gameObject, name, argument);
    }
    return called;
}

void CollectDescendants(Orvex::GameObject& gameObject, std::vector<InstanceID>& out)
{
    Transform* root = gameObject.QueryTransform();
    // A game object without a Transform has no descendants to walk, but it must still receive the
    // broadcast itself.
    if (root == nullptr)
    {
        out.push_back(gameObject.GetInstanceID());
        return;
    }
    WalkTransformHierarchy(
        *root,
        [&](Transform& transform)
        {
            if (transform.GetGameObjectPtr() != nullptr)
                out.push_back(transform.GetGameObjectPtr()->GetInstanceID());
            return true;
        },
        [](Transform&) {});
}
} // namespace

// Types --------------------------------------------------------------------------

bool IsEngineNonBehaviourClass(MonoClass* klass)
{
    MonoManager* manager = GetMonoManagerIfExists();
    MonoImage* engine = manager != nullptr ? manager->GetImage(0) : nullptr;
    // Without a manager or an engine image the answer is false, so FindComponentsByScriptType then
    // treats the class as a script class.
    if (klass == nullptr || engine == nullptr || mono_class_get_image(klass) != engine)
        return false;
    MonoClass* behaviour = GetScriptingClassTable().GetClass(kScriptingMonoBehaviour);
    // While the MonoBehaviour class is unknown, every class of the engine image counts as a
    // non-behaviour.
    return behaviour == nullptr || !mono_class_is_subclass_of(klass, behaviour, false);
}

MonoClass* ClassFromReflectionType(MonoObject* type)
{
    if (type == nullptr)
        return nullptr;
    // The cast is unchecked: the object passed in has to be a System.Type.
    MonoType* described = mono_reflection_type_get_type(reinterpret_cast<MonoReflectionType*>(type));
    return described != nullptr ? mono_class_from_mono_type(described) : nullptr;
}

// Objects and components -----------------------------------------------------------

MonoArray* FindAllObjectsOfType(MonoObject* type, int mode)
{
    MonoClass* klass = ClassFromReflectionType(type);
    if (klass == nullptr)
    {
        ErrorString("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    // The object search works on engine class IDs, so the managed class is first mapped to one.
    // Where that ID is broader than the class asked for, the check on the wrapper further down
    // narrows the result.
    const ClassID classID = ClassIDOfScriptClass(klass);
    if (classID == kClassIDNone)
    {
        ErrorString("FindAllObjectsOfType: The type has to be derived from OrvexEngine.Object. Type is " +
                    GetClassName(klass) + ".");
        return nullptr;
    }

    std::vector<InstanceID> instanceIDs;
    Object::FindAllDerivedObjects(classID, &instanceIDs, true);

    // Each wrapper taken is held by its object's pinned handle (a behaviour's
    // instance too), so the native buffer needs no GC root of its own.
    MonoObject* stackBuffer[kStackBufferBytes / sizeof(MonoObject*)];
    std::unique_ptr<MonoObject*[]> heapBuffer;
    MonoObject** taken = stackBuffer;
    // The number of IDs is an upper limit for the wrappers kept, so the loop can write without a
    // bounds check. With 8-byte pointers the stack buffer has 250 slots: 249 IDs take 1992 bytes
    // and stay on the stack, while 250 take 2000 and go to the heap.
    if (instanceIDs.size() * sizeof(MonoObject*) >= kStackBufferBytes)
    {
        heapBuffer.reset(new MonoObject*[instanceIDs.size()]);
        taken = heapBuffer.get();
    }

    size_t count = 0;
    for (InstanceID instanceID : instanceIDs)
    {
        Object* object = Object::IDToPointer(instanceID);
        if (object == nullptr || !KeepFoundObject(*object, mode))
            continue;
        // Comes after the filter because it may create a wrapper, which would be wasted on a
        // rejected object. A behaviour without a script instance gives null and is skipped.
        MonoObject* wrapper = ScriptingObjectOf(object);
        if (wrapper == nullptr)
            continue;
        const ClassID objectClass = object->GetClassID();
        // Script behaviours of every class share one class ID, so the ID match says nothing about
        // the script class. For these two kinds the wrapper itself is checked, since
        // mono_array_setref does not test whether an element fits the array.
        if ((objectClass == kClassIDMonoBehaviour || objectClass == kClassIDCubemap) &&
            !DerivesFromOrImplements(WrapperClass(wrapper), klass))
            continue;
        taken[count++] = wrapper;
    }

    // Allocated only now because a managed array cannot shrink and the count is known after
    // filtering. No match gives an empty array, not null.
    MonoArray* array = mono_array_new(mono_domain_get(), klass, count);
    for (size_t index = 0; index < count; ++index)
        mono_array_setref(array, index, taken[index]);
    return array;
}

void FindComponentsByScriptType(Orvex::GameObject& gameObject, MonoClass* klass, bool firstOnly, bool recursive,
                                bool includeInactive, std::vector<Orvex::Component*>& out)
{
    if (klass == nullptr)
        return;
    ComponentQuery query;
    // An engine class such as Transform is searched by class ID. A class derived from
    // MonoBehaviour, or an interface declared by a script, is compared through the managed classes
    // instead.
    if (IsEngineNonBehaviourClass(klass))
    {
        // The link between the two worlds is the bare class name, without its namespace. A managed
        // class with no registered engine class of that name finds nothing.
        query.classID = Object::StringToClassID(mono_class_get_name(klass));
        if (query.classID == kClassIDNone)
            return;
    }
    else
        query.scriptClass = klass;
    // Matches are added behind whatever out already holds; it is not cleared.
    CollectComponents(gameObject, query, firstOnly, recursive, includeInactive, out);
}

MonoObject* FindComponentForScriptByType(Orvex::GameObject& gameObject, MonoObject* type)
{
    std::vector<Orvex::Component*> found;
    // The flags ask for the first match, on this object only, even if it is inactive. A null type
    // becomes a null class and leaves the list empty.
    FindComponentsByScriptType(gameObject, ClassFromReflectionType(type), true, false, true, found);
    return found.empty() ? nullptr : ScriptingObjectOf(found.front());
}

MonoArray* GetComponentsForScript(Orvex::GameObject& gameObject, MonoObject* type, bool useTypeForArray, bool recursive,
                                  bool includeInactive)
{
    MonoClass* klass = ClassFromReflectionType(type);
    std::vector<Orvex::Component*> found;
    FindComponentsByScriptType(gameObject, klass, false, recursive, includeInactive, found);
    // A null type finds no components. It then returns null with useTypeForArray, as there is no
    // element class, but an empty Component array without it.
    MonoClass* elementClass = useTypeForArray ? klass : GetScriptingClassTable().GetClass(kScriptingComponent);
    if (elementClass == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), elementClass, found.size());
    // A matching behaviour that has no script instance leaves a null element, so the array length
    // equals the number of components found, not of wrappers.
    for (size_t index = 0; index < found.size(); ++index)
        mono_array_setref(array, index, ScriptingObjectOf(found[index]));
    return array;
}

MonoObject* GetComponentByName(Orvex::GameObject& gameObject, const char* name)
{
    const ClassID classID = Object::StringToClassID(name);
    // An engine component name settles the search: if the game object lacks that component the
    // result is null, and no script of the same name is tried.
    if (classID != kClassIDNone && IsDerivedFromClassID(classID, kClassIDComponent))
        return ScriptingObjectOf(gameObject.FindComponent(classID));

    MonoManager* manager = GetMonoManagerIfExists();
    MonoScript* script = manager != nullptr ? ObjectAsClass<MonoScript>(manager->FindScriptByClassName(name)) : nullptr;
    MonoClass* scriptClass = script != nullptr ? script->GetClass() : nullptr;
    if (scriptClass == nullptr)
        return nullptr;
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
    {
        Orvex::Component* component = gameObject.GetComponentPtrAtIndex(index);
        if (component == nullptr || component->GetClassID() != kClassIDMonoBehaviour)
            continue;
        // For a behaviour the cached object is its script instance. One without an instance has no
        // class to compare and is passed over, unlike in MatchesQuery, which asks the behaviour
        // for its class.
        MonoObject* wrapper = reinterpret_cast<MonoObject*>(component->GetCachedScriptingObject());
        if (DerivesFromOrImplements(WrapperClass(wrapper), scriptClass))
            return wrapper;
    }
    return nullptr;
}

// Messages -----------------------------------------------------------------------

bool SendScriptMessage(Orvex::GameObject& gameObject, const char* name, MonoObject* argument)
{
    if (!gameObject.IsActive())
        return false;
    // Taken before any script runs, because the reference may be dead after a call. The check
    // after each call compares addresses through this ID and does not read the object.
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    bool called = false;
    // The count is read again on each turn because a called script may add or remove components.
    // The pointer is fetched only once the class ID at that index shows a script behaviour.
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
    {
        if (gameObject.GetComponentClassIDAtIndex(index) != kClassIDMonoBehaviour)
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(index));
        MonoObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
        if (instance == nullptr)
            continue;
        MonoMethod* method = behaviour->FindMethod(name);
        // Behaviours without the method are skipped silently; the caller learns only through the
        // result that nobody answered.
        if (method == nullptr)
            continue;
        behaviour->InvokeMethodOrCoroutine(method, argument);
        called = true;
        // The script may have destroyed the game object it was called on;
        // that unbinds the called instance too, so the instance's native
        // pointer (one read) tells when the table must be asked.
        if (ScriptingObjectGetCachedPtr(instance) == nullptr && LiveGameObject(gameObjectID) != &gameObject)
            break;
    }
    // Stays true when the walk was cut short, since at least one method had run by then.
    return called;
}

bool SendScriptMessageUpwards(Orvex::GameObject& gameObject, const char* name, MonoObject* argument)
{
    // The whole chain is recorded before the first call, so a script that changes parents does not
    // alter who receives the message. For C below B below A the order is C, B, A.
    std::vector<InstanceID> chain{gameObject.GetInstanceID()};
    Transform* transform = gameObject.QueryTransform();
    for (Transform* ancestor = transform != nullptr ? transform->GetParent() : nullptr; ancestor != nullptr;
         ancestor = ancestor->GetParent())
    {
        if (ancestor->GetGameObjectPtr() != nullptr)
            chain.push_back(ancestor->GetGameObjectPtr()->GetInstanceID());
    }
    return SendScriptMessageToEach(chain, name, argument);
}

bool BroadcastScriptMessage(Orvex::GameObject& gameObject, const char* name, MonoObject* argument)
{
    std::vector<InstanceID> tree;
    // Recorded up front as well: objects that a script adds to the tree during the broadcast do
    // not receive it.
    CollectDescendants(gameObject, tree);
    return SendScriptMessageToEach(tree, name, argument);
}

bool SendMessageFromScript(Orvex::GameObject& gameObject, MonoString* name, MonoObject* argument)
{
    // The converted string is a temporary that lives until the end of the full expression, so the
    // pointer stays valid for the entire send, scripts included. Storing c_str() in a variable
    // first would leave it dangling.
    return SendScriptMessage(gameObject, MonoStringToUTF8(name).c_str(), argument);
}

bool SendMessageUpwardsFromScript(Orvex::GameObject& gameObject, MonoString* name, MonoObject* argument)
{
    return SendScriptMessageUpwards(gameObject, MonoStringToUTF8(name).c_str(), argument);
}

bool BroadcastMessageFromScript(Orvex::GameObject& gameObject, MonoString* name, MonoObject* argument)
{
    return BroadcastScriptMessage(gameObject, MonoStringToUTF8(name).c_str(), argument);
}

// Destruction and tags -------------------------------------------------------------

void DestroyObjectFromScript(MonoObject* object, float delay)
{
    if (!IsWorldRunning())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                    "really want to destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    Object* target = ScriptingObjectToObject(object);
    // A null or already destroyed object is ignored without an error, so destroying something
    // twice does no harm.
    if (target == nullptr)
        return;
    // The destruction comes in a later pass, so behaviours are switched off here to stop them in
    // the meantime. With a positive delay, such as 2.5 seconds, they stay enabled and the target
    // goes straight to the delayed call.
    if (delay <= 0.0F)
    {
        if (IsDerivedFrom(target, kClassIDBehaviour))
            static_cast<Behaviour*>(target)->SetEnabled(false);
        else if (target->GetClassID() == kClassIDGameObject)
        {
            // One level only: deeper descendants stay enabled until the
            // destruction itself.
            Orvex::GameObject& gameObject = *static_cast<Orvex::GameObject*>(target);
            DisableAllComponents(gameObject);
            if (Transform* transform = gameObject.QueryTransform())
            {
                for (int index = 0; index < transform->GetChildrenCount(); ++index)
                {
                    if (Orvex::GameObject* child = transform->GetChild(index).GetGameObjectPtr())
                        DisableAllComponents(*child);
                }
            }
        }
    }
    // Reached for every live target. One that is neither a behaviour nor a game object has nothing
    // to disable and is only scheduled.
    DestroyObjectDelayed(target, delay);
}

void DisableAllComponents(Orvex::GameObject& gameObject)
{
    for (int index = 0; index < gameObject.GetComponentCount(); ++index)
    {
        Orvex::Component* component = gameObject.GetComponentPtrAtIndex(index);
        // Components that are not behaviours, a Transform for example, have no enabled state here
        // and are left alone.
        if (component != nullptr && IsDerivedFrom(component, kClassIDBehaviour))
            static_cast<Behaviour*>(component)->SetEnabled(false);
    }
}

bool TagFromScriptString(MonoString* name, int& tag)
{
    const std::string text = MonoStringToUTF8(name);
    tag = StringToTag(text);
    // StringToTag reports an unknown name as -1. That value is replaced by 0 below, so callers
    // that use the tag as a number do not see a negative one.
    if (tag != -1)
        return true;
    RaiseFormattedEngineException("Tag: %s is not defined!", text.c_str());
    tag = 0;
    return false;
}

int TagFromScriptString(MonoString* name)
{
    int tag = 0;
    // The success flag is dropped, so a caller of this form cannot tell a 0 for an undefined name
    // from a real tag 0. Use the two-argument form where that matters.
    TagFromScriptString(name, tag);
    return tag;
}
