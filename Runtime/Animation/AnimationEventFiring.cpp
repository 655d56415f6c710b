/*
 * Delivers one animation event to a game object's scripts through the Mono runtime.
 * FireAnimationEvent walks the components and hands scripts with a managed instance to
 * CallEventOn, which finds the method by name, picks an argument to suit its signature, invokes it
 * and handles the exception or return value. A method that takes the event itself gets a managed
 * object pointing at the native record, a link that is cut straight after the call. Script code
 * may change the scene, so later steps use values read beforehand or check again.
 */
#include "Runtime/Animation/AnimationEventFiring.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>

namespace
{
const char kEventSignatureError[] =
    "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the parameter "
    "can only be: string, float, int, enum, Object and AnimationEvent.";

// Asks the managed object rather than the native component, because after a script call the
// component may be gone while the managed object still exists.
bool BehaviourStillBound(MonoObject* instance)
{
    return instance != nullptr && ScriptingObjectGetCachedPtr(instance) != nullptr;
}

// The managed event object bound to the record: the record's address in its
// m_Ptr field, no constructor run.
MonoObject* MakeManagedEvent(MonoClass* klass, AnimationEvent& event)
{
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    MonoClassField* field = mono_class_get_field_from_name(klass, "m_Ptr");
    if (object == nullptr || field == nullptr)
        return nullptr;
    // Mono copies a pointer-sized field from the address it is given, so the record's address goes
    // into a local and the local's address is passed.
    void* record = &event;
    mono_field_set_value(object, field, &record);
    return object;
}

// A script may keep the event object after its call; with m_Ptr nulled, a kept object no longer
// points at the native record.
void UnbindManagedEvent(MonoObject* object)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), "m_Ptr");
    void* none = nullptr;
    if (field != nullptr)
        mono_field_set_value(object, field, &none);
}

// One script: chooses the argument, invokes, reports.
void CallEventOn(MonoBehaviour& behaviour, AnimationEvent& event, AnimationState& state)
{
    MonoObject* instance = behaviour.GetInstance();
    MonoMethod* method = behaviour.FindMethod(event.functionName.c_str());
    // A script without the method is passed over silently, with no error logged.
    if (instance == nullptr || method == nullptr)
        return;

    MonoMethodSignature* signature = mono_method_signature(method);
    const int parameterCount = int(mono_signature_get_param_count(signature));
    // mono_runtime_invoke wants a pointer to the value for value types and the object itself for
    // reference types. The number cases below therefore point into the event record, while the
    // string and object cases store the object.
    void* argument = nullptr;
    MonoObject* managedEvent = nullptr;
    // Two or more parameters leave this false and end in the error below.
    bool accepted = parameterCount == 0;
    if (parameterCount == 1)
    {
        void* iterator = nullptr;
        MonoType* type = mono_signature_get_params(signature, &iterator);
        MonoClass* parameterClass = mono_class_from_mono_type(type);
        const ScriptingClassTable& table = GetScriptingClassTable();
        MonoClass* eventClass = table.GetClass(kScriptingAnimationEvent);
        MonoClass* objectClass = table.GetClass(kScriptingObject);
        switch (mono_type_get_type(type))
        {
        case MONO_TYPE_R4:
            argument = &event.floatParameter;
            accepted = true;
            break;
        case MONO_TYPE_I4:
            argument = &event.intParameter;
            accepted = true;
            break;
        case MONO_TYPE_STRING:
            argument = CreateScriptingStringFromStdString(event.data);
            accepted = true;
            break;
        case MONO_TYPE_VALUETYPE:
            if (mono_class_is_enum(parameterClass))
            {
                argument = &event.intParameter;
                accepted = true;
            }
            break;
        case MONO_TYPE_CLASS:
            if (eventClass != nullptr && parameterClass == eventClass)
            {
                managedEvent = MakeManagedEvent(eventClass, event);
                accepted = managedEvent != nullptr;
                argument = managedEvent;
                // Both fields describe the call in progress and are reset right after the invoke,
                // whether or not it threw.
                event.eventObject = managedEvent;
                event.firingState = &state;
            }
            else if (objectClass != nullptr &&
                     (parameterClass == objectClass || mono_class_is_subclass_of(parameterClass, objectClass, 0)))
            {
                // The runtime does not check argument types: a referenced
                // object of another class arrives as null.
                MonoObject* wrapper = ScriptingObjectOf(static_cast<Object*>(event.objectReferenceParameter));
                argument =
                    wrapper != nullptr && mono_object_isinst(wrapper, parameterClass) != nullptr ? wrapper : nullptr;
                accepted = true;
            }
            break;
        // Covers double, long and bool, and also System.Object, which Mono reports as a kind of
        // its own rather than as a class.
        default:
            break;
        }
    }
    if (!accepted)
    {
        ErrorStringObject(
            Format(kEventSignatureError, event.functionName.c_str(), behaviour.GetScriptClassName().c_str()),
            behaviour.GetInstanceID());
        return;
    }

    // Read before the invoke, so that an exception can be logged without touching a behaviour the
    // script may have destroyed.
    const InstanceID behaviourID = behaviour.GetInstanceID();
    MonoObject* exception = nullptr;
    void* arguments[] = {argument};
    // Given an exception slot, Mono stores a thrown exception there and returns, instead of
    // unwinding through this native code.
    MonoObject* result = mono_runtime_invoke(method, instance, parameterCount == 1 ? arguments : nullptr, &exception);
    if (managedEvent != nullptr)
    {
        event.firingState = nullptr;
        event.eventObject = nullptr;
        UnbindManagedEvent(managedEvent);
    }
    if (exception != nullptr)
    {
        LogScriptingException(exception, behaviourID, nullptr);
        return;
    }
    // A void method gives a null result. The bound check must come before the behaviour is used
    // again.
    if (result != nullptr && BehaviourStillBound(instance))
        behaviour.StartCoroutineFromReturnValue(method, result);
}
} // namespace

bool FireAnimationEvent(AnimationEvent& event, AnimationState& state, Animation* animation)
{
    if (animation == nullptr)
        return false;
    Orvex::GameObject* gameObject = animation->GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return false;
    // Scripts may add or remove components: the count is read per step, and
    // only behaviours still bound after a call are touched again.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentClassIDAtIndex(i) != kClassIDMonoBehaviour)
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(gameObject->GetComponentAtIndex(i));
        if (behaviour.GetInstance() == nullptr)
            continue;
        ImmediateDestructionGuard guard;
        CallEventOn(behaviour, event, state);
    }
    // True means the walk was made, even if no script had the method.
    return true;
}
