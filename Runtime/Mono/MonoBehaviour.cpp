/*
 * Binds a native behaviour to its managed script object and carries engine events into the
 * script's methods. Setting a script leads to RebuildMonoInstanceInternal, which creates or adopts
 * the instance; AfterLoad, AddToManager and the frame hooks then run Awake, OnEnable, Start and
 * the updates through cached methods or their compiled entries. Script code can destroy or rebind
 * the behaviour during a call, so the instance is captured first and tested with IsBound
 * afterwards. Coroutines, delayed Start and Invoke calls sit in the delayed-call manager under the
 * instance ID. ReleaseMonoInstance undoes a binding; the destructor also stops coroutines and
 * cancels Invokes.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingGUIUtility.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdlib>
#include <cstring>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/object.h>

namespace
{
// Awake before Start before every call of delay 0 or more: both are due at
// once, ordered by their negative times.
constexpr float kAwakeDelay = -1000.0f;
constexpr float kStartDelay = -10.0f;
// Shared by the delayed Awake and the delayed Start, so both are eligible in the same passes and
// their order rests on the delays alone. Unlike kInvokeMode further down, it includes the startup
// frame.
constexpr int kStartupCallMode = kRunFixedFrameRate | kRunDynamicFrameRate | kRunStartupFrame;

// The unmanaged entries of parameterless instance methods.
typedef void (*VoidEntry)(MonoObject* instance, MonoException** exception);
// For methods that return a reference; ReturnsReference picks between this and VoidEntry. A
// managed exception comes back through the second argument, so callers set it to null before the
// call and test it before using the result.
typedef MonoObject* (*ObjectEntry)(MonoObject* instance, MonoException** exception);

// A captured instance is bound while its native pointer is set; reading it
// never touches the engine object, which may be gone.
bool IsBound(MonoObject* instance)
{
    // Reads the managed object alone. ReleaseMonoInstanceAfterFilter clears the wrapper's fields,
    // which is how an instance captured before a script call shows afterwards that its behaviour
    // was destroyed or given another instance.
    return instance != nullptr && ScriptingObjectGetCachedPtr(instance) != nullptr;
}

// A compiled entry of a method returning int or bool leaves no object pointer to read.
// InvokeMethodWithArgument therefore calls such a method as a VoidEntry and drops its value, while
// a method returning string or IEnumerator goes through ObjectEntry.
bool ReturnsReference(MonoMethod* method)
{
    MonoType* returnType = mono_signature_get_return_type(mono_method_signature(method));
    return returnType != nullptr && mono_type_is_reference(returnType);
}

// Compares the method's return class with IEnumerator itself, not with what the returned object
// implements. A method declared to return object is no coroutine even when it hands back an
// enumerator. With no IEnumerator class in the table the answer is false.
bool ReturnsEnumerator(MonoMethod* method)
{
    MonoClass* enumerator = GetScriptingClassTable().GetClass(kScriptingIEnumerator);
    return enumerator != nullptr && GetMethodReturnClass(method) == enumerator;
}

// A null iterator starts the walk over the signature, so this single step yields the first
// parameter. For a method without parameters the result is null, which is why both callers look at
// ParameterCount first.
MonoType* FirstParameterType(MonoMethod* method)
{
    void* iterator = nullptr;
    return mono_signature_get_params(mono_method_signature(method), &iterator);
}

// No check is needed here: CallAwake itself returns when Awake has already run, the instance is
// gone or the behaviour became inactive between scheduling and this call.
void DelayedAwake(Object* target, void*)
{
    static_cast<MonoBehaviour*>(target)->CallAwake();
}

// The address of this function is also the key by which RemoveFromManager cancels a pending Start,
// so scheduling and cancelling must name the same function.
void DelayedStart(Object* target, void*)
{
    static_cast<MonoBehaviour*>(target)->CallStartOnce();
}

// The cast is unchecked. It holds because InitializeClass registers this handler and its companion
// for kClassIDMonoBehaviour, so receivers are behaviours.
void HandleMessageForScripts(Object* receiver, int messageID, MessageData& data)
{
    static_cast<MonoBehaviour*>(receiver)->HandleMessage(messageID, data);
}

bool CanHandleMessageForScripts(Object* receiver, int messageID, MessageData&)
{
    return static_cast<MonoBehaviour*>(receiver)->CanHandleMessage(messageID);
}

// A clone knows its source's script before its data is read.
void CloneScript(Object& sourceBehaviour, Object& cloneBehaviour)
{
    static_cast<MonoBehaviour&>(cloneBehaviour).SetScript(static_cast<MonoBehaviour&>(sourceBehaviour).GetScript());
}

// An exception a direct update call left: logged as InvokeCachedMethod logs
// it, with the ID the instance keeps even when the call destroyed its
// behaviour.
void LogDirectCallException(void* target, void* exception)
{
    MonoObject* instance = static_cast<MonoObject*>(target);
    LogScriptingException(static_cast<MonoObject*>(exception), ScriptingObjectGetInstanceID(instance), nullptr);
}

// The pointers are gathered into a list before the first release, so the search is finished when
// bindings start to change. The native behaviours stay alive; each loses its instance, its bound
// script and its direct calls.
void ReleaseAllBehaviourInstances()
{
    std::vector<Object*> behaviours;
    Object::FindAllDerivedObjectPointers(kClassIDMonoBehaviour, &behaviours, false);
    for (Object* behaviour : behaviours)
        static_cast<MonoBehaviour*>(behaviour)->ReleaseMonoInstance();
}
} // namespace

// The table is created on first use, so other modules can fill it regardless of initialisation
// order. An entry may be null when its module is not installed; the code here tests an entry
// before calling it, and new callers must do the same.
ScriptComponentSeams& GetScriptComponentSeams()
{
    static ScriptComponentSeams seams;
    return seams;
}

// The script type starts at kScriptTypeNotInitialized with no class and no bound script, the state
// a release returns to. The list nodes receive this so that a node in a manager's list leads back
// to its behaviour.
MonoBehaviour::MonoBehaviour(MemLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_BoundScript(nullptr), m_ScriptClass(nullptr), m_DidAwake(false), m_DidStart(false),
      m_UseGUILayout(true), m_IsDestroying(false), m_ScriptType(kScriptTypeNotInitialized), m_UpdateNode(this),
      m_FixedUpdateNode(this), m_LateUpdateNode(this), m_GUINode(this), m_RenderObjectNode(this),
      m_AudioCustomFilter(nullptr)
{
}

MonoBehaviour::~MonoBehaviour()
{
    // Under the table lock: a loading thread binding wrappers meanwhile sees
    // the instance either bound or gone.
    ScriptComponentSeams& seams = GetScriptComponentSeams();
    // A filter block running the script is waited for before the table lock:
    // the script may reach the table and would wait for us meanwhile.
    AudioFilterInstanceWillRelease();
    Object::LockIDTable();
    // The second half of ReleaseMonoInstance. The first half, waiting for the audio filter, was
    // done above before the lock was taken; calling ReleaseMonoInstance here would repeat that
    // wait while holding the table.
    ReleaseMonoInstanceAfterFilter();
    ReleaseGUIState(true);
    if (seams.stopAllCoroutines != nullptr)
        seams.stopAllCoroutines(*this);
    // Delayed calls are found by instance ID, so they are cancelled while the object still has its
    // ID. Left in place, an Invoke would keep its copied method name in the manager for an object
    // that no longer exists.
    CancelInvokesOfDestroyedBehaviour();
    Object::UnlockIDTable();
    // Releasing or rebuilding an instance merely notifies the filter, which then carries on with
    // the next instance. It belongs to the behaviour as a whole and is deleted here, at the end of
    // the behaviour's life.
    if (m_AudioCustomFilter != nullptr && seams.deleteAudioCustomFilter != nullptr)
        seams.deleteAudioCustomFilter(m_AudioCustomFilter);
    m_AudioCustomFilter = nullptr;
}

// Binding ------------------------------------------------------------------------

MonoScript* MonoBehaviour::ResolveScript(bool threaded) const
{
    // The loading thread goes through the call that may load the script, since a script from the
    // same file may not be in memory yet. Elsewhere only an object already in memory is found, and
    // a null result counts as a missing script.
    Object* object = threaded ? Object::FindOrLoadObjectLocked(m_Script.GetInstanceID())
                              : Object::IDToPointer(m_Script.GetInstanceID());
    return ObjectAsClass<MonoScript>(object);
}

// Changes the script and rebinds. An instance passed in is adopted when the script differs from
// the current one, as it does for the fresh behaviour CreateScriptableObjectFromNew makes; with an
// unchanged script the existing binding stays as it is.
void MonoBehaviour::SetScript(const PPtr<MonoScript>& script, MonoObject* instance)
{
    if (script == m_Script)
    {
        // An unchanged reference can still point at a script that is not there. It is reported
        // only in a running world with a started runtime; a tool that just reads or writes data
        // stays quiet.
        if (!IsWorldRunning() || !IsScriptingRuntimeStarted() || ResolveScript(false) != nullptr)
            return;
        LogMessageString("The referenced script on this Behaviour is missing!", 0, __FILE__, __LINE__,
                         kLogEngineWarning, GetInstanceID(), 0);
        return;
    }
    m_Script = script;
    // The manager lists were joined according to the old script's methods and execution order.
    // Leaving them before the rebuild lets the old instance get its OnDisable, and joining again
    // afterwards uses the new script's methods. The flag is read first because leaving the
    // managers changes it.
    const bool added = IsAddedToManager();
    if (added)
        RemoveFromManager();
    RebuildMonoInstanceInternal(instance, false);
    if (added)
        AddToManager();
}

// Off the loading thread this is SetScript without an instance. On it, the script may be loaded
// while it is resolved, and there is no leaving and rejoining of managers around the rebuild.
void MonoBehaviour::SetScriptFromTransfer(const PPtr<MonoScript>& script, bool threaded)
{
    if (!threaded)
    {
        SetScript(script, nullptr);
        return;
    }
    // On the loading thread the behaviour is in no manager yet.
    if (script == m_Script)
    {
        if (!IsWorldRunning() || !IsScriptingRuntimeStarted() || ResolveScript(true) != nullptr)
            return;
        LogMessageString("The referenced script on this Behaviour is missing!", 0, __FILE__, __LINE__,
                         kLogEngineWarning, GetInstanceID(), 0);
        return;
    }
    m_Script = script;
    RebuildMonoInstanceInternal(nullptr, true);
}

void MonoBehaviour::RebuildMonoInstance(MonoObject* instance)
{
    RebuildMonoInstanceInternal(instance, false);
}

void MonoBehaviour::RebuildMonoInstanceInternal(MonoObject* instance, bool threaded)
{
    // Releasing first resets type, class and bound script, so each early return below leaves a
    // behaviour without an instance rather than one half bound to the old script. m_ScriptType
    // then records why, for the returns that get as far as knowing it.
    ReleaseMonoInstance();
    // However the rebuild ends, an audio filter takes the new instance.
    struct AudioFilterRebind
    {
        MonoBehaviour& behaviour;
        ~AudioFilterRebind()
        {
            const ScriptComponentSeams& seams = GetScriptComponentSeams();
            if (behaviour.m_AudioCustomFilter != nullptr && seams.audioFilterInstanceChanged != nullptr)
                seams.audioFilterInstanceChanged(behaviour.m_AudioCustomFilter);
        }
    } audioFilterRebind{*this};
    // Without the managed runtime (a tool reading or writing data) there is
    // nothing to bind and nothing to report.
    if (!IsScriptingRuntimeStarted())
        return;
    MonoScript* script = ResolveScript(threaded);
    // A script read in the same load step as this behaviour has not had its
    // AfterLoad yet: its class is found now, so that the behaviour's fields
    // are read as that class lays them out instead of being lost.
    if (script != nullptr && script->GetScriptType() == kScriptTypeNotInitialized)
        script->RebuildFromStoredNames();
    // A missing script and one whose class was not set up share the value
    // kScriptTypeNotInitialized. The two are told apart below by testing script itself.
    const int type = script != nullptr ? script->GetScriptType() : kScriptTypeNotInitialized;

    // In a running world each unusable script gets a warning that names the cause. Outside it the
    // same types fall through to the check after this block, which records the type without a
    // message.
    if (IsWorldRunning())
    {
        if (script == nullptr)
        {
            LogMessageString("The referenced script on this Behaviour is missing!", 0, __FILE__, __LINE__,
                             kLogEngineWarning, GetInstanceID(), 0);
            m_ScriptType = kScriptTypeNotInitialized;
            return;
        }
        // The text doubles as the verdict: it stays empty for types that can be bound, and any
        // text means the rebuild stops after logging it.
        std::string warning;
        switch (type)
        {
        case kScriptTypeClassNotFound:
            warning =
                Format("The class defined in script file named '%s' does not match the file name!", script->GetName());
            break;
        case kScriptTypeNotDerived:
            warning = Format("The class defined in the script file named '%s' is not derived from MonoBehaviour or "
                             "ScriptableObject!",
                             script->GetName());
            break;
        case kScriptTypeClassIsAbstract:
            warning = Format("The class in script file named '%s' is abstract. Change script to be not abstract!",
                             script->GetScriptClassName().c_str());
            break;
        case kScriptTypeNotInitialized:
            warning = Format("The class in script file named '%s' is not yet initialized!",
                             script->GetScriptClassName().c_str());
            break;
        default:
            break;
        }
        if (!warning.empty())
        {
            LogMessageString(warning, 0, __FILE__, __LINE__, kLogEngineWarning, GetInstanceID(), 0);
            m_ScriptType = type;
            return;
        }
    }
    // From here on script is not null: a null script has the type kScriptTypeNotInitialized and
    // leaves here at the latest.
    if (type != kScriptTypeMonoBehaviourDerived && type != kScriptTypeScriptableObjectDerived)
    {
        m_ScriptType = type;
        return;
    }

    m_ScriptType = type;
    MonoClass* klass = script->GetClass();
    if (instance != nullptr)
        BindScriptingWrapper(instance, this);
    else
    {
        // mono_object_new only allocates and zeroes the object; the constructor is a separate step
        // below. An instance passed in by the caller skips both, because managed code has already
        // created it.
        MonoObject* created = klass != nullptr ? mono_object_new(mono_domain_get(), klass) : nullptr;
        if (created == nullptr)
        {
            if (IsWorldRunning())
                LogMessageString(Format("The script behaviour '%s' could not be instantiated!",
                                        script->GetScriptClassName().c_str()),
                                 0, __FILE__, __LINE__, kLogEngineWarning, GetInstanceID(), 0);
            return;
        }
        // Bound before the constructor runs, so constructor code that reaches the engine finds its
        // native object. It also gives the instance the ID used for logging, and makes the IsBound
        // test after the constructor meaningful.
        BindScriptingWrapper(created, this);
        MonoObject* exception = nullptr;
        RunDefaultConstructor(created, &exception);
        if (exception != nullptr)
            LogScriptingException(exception, ScriptingObjectGetInstanceID(created), nullptr);
        // The constructor may have destroyed this object.
        if (!IsBound(created))
            return;
    }
    // Set last: while the constructor runs both are still null from the release at the start. They
    // are filled in only when the binding survived it.
    m_ScriptClass = klass;
    m_BoundScript = script;
}

// Does nothing without a filter or without an installed seam. Call it without holding the object
// table lock, because it can wait for an audio block that is running the script.
void MonoBehaviour::AudioFilterInstanceWillRelease()
{
    const ScriptComponentSeams& seams = GetScriptComponentSeams();
    if (m_AudioCustomFilter != nullptr && seams.audioFilterInstanceWillRelease != nullptr)
        seams.audioFilterInstanceWillRelease(m_AudioCustomFilter);
}

// Takes the binding apart in two steps: wait until the audio filter has let go of the instance,
// then clear everything that points at it. Without an instance there is nothing to wait for, but
// the second step still resets the fields.
void MonoBehaviour::ReleaseMonoInstance()
{
    if (GetRawInstance() != nullptr)
        AudioFilterInstanceWillRelease();
    ReleaseMonoInstanceAfterFilter();
}

// Direct calls go first because the list nodes hold the raw instance pointer and would keep
// calling it. Safe to repeat: without an instance it just resets fields that are already clear.
void MonoBehaviour::ReleaseMonoInstanceAfterFilter()
{
    ClearDirectCalls();
    if (MonoObject* instance = GetRawInstance())
    {
        // After the runtime's clean-up its objects are gone: only the
        // binding is dropped.
        if (IsScriptingRuntimeStarted())
            ClearScriptingWrapperFields(instance);
        // Drops the native side of the link, after the managed side was cleared above. From here
        // on the behaviour can take another instance.
        SetCachedScriptingObject(nullptr);
    }
    // False keeps the small native record, so that a rebuilt behaviour can reuse it; the managed
    // ID list it refers to is released with the instance.
    ReleaseGUIState(false);
    m_ScriptClass = nullptr;
    m_BoundScript = nullptr;
    m_ScriptType = kScriptTypeNotInitialized;
}

// Cancels every delayed call under this ID, which covers pending Awake, Start, Invoke calls and
// coroutine continuations, and then releases. Doing it in this order leaves no call that would
// arrive at a behaviour without an instance.
void MonoBehaviour::CancelCallsAndReleaseInstance()
{
    if (GetRawInstance() == nullptr)
    {
        ClearDirectCalls();
        m_BoundScript = nullptr;
        return;
    }
    // The lookup that tolerates a missing manager is used because this can run while managers are
    // being taken down.
    if (GameManager* manager = GetGameManagerIfExists(ManagerContext::kDelayedCallManager))
        static_cast<DelayedCallManager*>(manager)->CancelAllCallDelayed(GetInstanceID());
    ReleaseMonoInstance();
}

// Object -------------------------------------------------------------------------

void MonoBehaviour::AfterLoad(AfterLoadMode mode)
{
    // The message mask GetSupportedMessages reports depends on the script's methods, which may
    // have changed with the load, so the game object has to compute its mask again.
    if (Orvex::GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetSupportedMessagesDirty();
    // Captured before the base class runs, since that can enable the behaviour and run script
    // code. IsBound on the captured pointer then tells whether the behaviour outlived it.
    MonoObject* instance = GetInstance();
    Super::AfterLoad(mode);
    if (instance == nullptr || !IsBound(instance))
        return;

    if (!m_DidAwake)
    {
        if (IsActive())
        {
            // An object made by code or activated gets Awake before this call returns. One that
            // arrives with a level waits: its Awake is due at -1000 and every Start at -10, so all
            // objects of the load have had Awake before the first Start runs.
            if ((mode & (kAfterLoadInstantiateOrCode | kAfterLoadActivate)) != 0)
                CallAwake();
            else
                CallDelayed(&DelayedAwake, GetInstanceID(), kAwakeDelay, nullptr, 0.0f, nullptr, kStartupCallMode);
        }
        else if (m_ScriptType == kScriptTypeScriptableObjectDerived)
        {
            // A ScriptableObject has no manager to enable it, so its OnEnable is called here,
            // followed by Awake. CallMethodInstance is used because the cached path,
            // InvokeCachedMethod, refuses a behaviour that is neither active nor in a manager. The
            // flag also lets WillDestroyComponent send the closing calls later.
            m_DidAwake = true;
            if (MonoMethod* onEnable = GetCachedMethod(kScriptMethodOnEnable))
                CallMethodInstance(onEnable);
            if (!IsBound(instance))
                return;
            if (MonoMethod* awake = GetCachedMethod(kScriptMethodAwake))
                CallMethodInstance(awake);
        }
        if (!IsBound(instance))
            return;
    }

    // Data read from disk is not validated here; a copy or an object made by code is. The instance
    // is fetched again because Awake may have replaced it.
    if ((mode & kAfterLoadFromDisk) == 0 && GetInstance() != nullptr)
    {
        MonoMethod* validate = GetCachedMethod(kScriptMethodValidate);
        // A component script without a game object is skipped, while a ScriptableObject, which has
        // none by nature, is validated.
        if (validate != nullptr && !(m_ScriptType == kScriptTypeMonoBehaviourDerived && GetGameObjectPtr() == nullptr))
            CallMethodInstance(validate);
    }
}

void MonoBehaviour::ResetFull()
{
    // Reset is an authoring-time callback, so a running world skips it. It is looked up by name at
    // each call and a script without one is passed over silently.
    if (GetInstance() != nullptr && !IsWorldRunning())
        CallMethodByNameNoArgs("Reset");
}

const char* MonoBehaviour::GetName() const
{
    // A component goes by its game object's name; m_Name serves objects without one, such as
    // ScriptableObjects. SetName makes the same choice, so both must stay in step.
    if (GetGameObjectPtr() != nullptr)
        return GetGameObjectPtr()->GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (GetGameObjectPtr() != nullptr)
        GetGameObjectPtr()->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

// Lifecycle ----------------------------------------------------------------------

void MonoBehaviour::LogException(MonoObject* exception, InstanceID instanceID) const
{
    LogScriptingException(exception, instanceID, nullptr);
}

// Several paths lead here: AfterLoad, the delayed call and AddToManager. The first one that finds
// the behaviour active wins. An inactive behaviour leaves the flag unset, so that Awake still
// comes when it is activated.
void MonoBehaviour::CallAwake()
{
    if (m_DidAwake || GetInstance() == nullptr || !IsActive())
        return;
    // Set before the call, so that an Awake which activates or re-enables its own behaviour does
    // not run Awake a second time.
    m_DidAwake = true;
    CallCachedMethod(kScriptMethodAwake);
}

// Reached from the delayed call, the first update pass, rendering and GUI, whichever comes first.
// The flag is set before any script code, so a Start that leads back here does nothing. A
// behaviour without an instance counts as started too.
void MonoBehaviour::CallStartOnce()
{
    if (m_DidStart)
        return;
    m_DidStart = true;
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    // Main comes before Start and may destroy the behaviour, hence the test between them. Either
    // may return an IEnumerator, in which case it is started as a coroutine.
    if (MonoMethod* main = GetCachedMethod(kScriptMethodCoroutineMain))
    {
        InvokeMethodOrCoroutineChecked(main, m_BoundScript->GetCompiledEntry(kScriptMethodCoroutineMain), nullptr);
        if (!IsBound(instance))
            return;
    }
    if (MonoMethod* start = GetCachedMethod(kScriptMethodCoroutineStart))
        InvokeMethodOrCoroutineChecked(start, m_BoundScript->GetCompiledEntry(kScriptMethodCoroutineStart), nullptr);
}

void MonoBehaviour::CallCachedMethod(int index)
{
    if (MonoObject* instance = GetInstance())
        InvokeCachedMethod(instance, index);
}

// The shared call of a parameterless cached method. The caller must pass this behaviour's current
// instance with m_BoundScript set. Everything needed from the behaviour is read before the call;
// afterwards the ID comes from the managed instance.
inline void MonoBehaviour::InvokeCachedMethod(MonoObject* instance, int index)
{
    MonoMethod* method = m_BoundScript->GetCachedMethod(index);
    // A behaviour in its managers is active: the test of the game object is
    // needed only outside them.
    if (method == nullptr || (!IsAddedToManager() && !IsActive()))
        return;
    MonoException* exception = nullptr;
    // The compiled entry is a plain function call and skips the lookup and argument handling of
    // mono_runtime_invoke. With no entry the slower invoke does the same work, so both branches
    // end with the exception in one variable.
    if (void* entry = m_BoundScript->GetCompiledEntry(index))
        reinterpret_cast<VoidEntry>(entry)(instance, &exception);
    else
    {
        MonoObject* thrown = nullptr;
        mono_runtime_invoke(method, instance, nullptr, &thrown);
        exception = reinterpret_cast<MonoException*>(thrown);
    }
    // The instance keeps this object's ID even when the call destroyed it.
    if (exception != nullptr) [[unlikely]]
        LogException(reinterpret_cast<MonoObject*>(exception), ScriptingObjectGetInstanceID(instance));
}

// The hot path of every frame: the instance is read once, and the cached
// method goes straight to its entry once Start ran.
void MonoBehaviour::CallUpdateMethod(int index)
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    // On the first pass Start runs ahead of the hook. The hook is then called through
    // CallCachedMethod, which reads the instance again, and the direct call is offered on the next
    // pass at the earliest.
    if (!m_DidStart) [[unlikely]]
    {
        CallStartOnce();
        // Start may have destroyed the behaviour or rebound it.
        if (!IsBound(instance))
            return;
        CallCachedMethod(index);
        return;
    }
    // Offered before the script runs because afterwards the behaviour may be gone. If the call
    // releases the instance, ReleaseMonoInstance takes the offer back.
    OfferDirectCall(instance, index);
    InvokeCachedMethod(instance, index);
}

// Just the three per-frame hooks have a node that can carry a direct call; any other index yields
// null, and OfferDirectCall then leaves the normal path in place.
BehaviourListNode* MonoBehaviour::GetHookNode(int index)
{
    switch (index)
    {
    case kScriptMethodUpdate:
        return &m_UpdateNode;
    case kScriptMethodFixedUpdate:
        return &m_FixedUpdateNode;
    case kScriptMethodLateUpdate:
        return &m_LateUpdateNode;
    default:
        return nullptr;
    }
}

// Once started, a bound behaviour's hook is the same compiled call on the
// same instance every pass until the binding changes, so the manager may make
// it without reading the behaviour. ReleaseMonoInstance takes it back; a
// rebuilt method cache and weakened wrappers drop every such call at once.
void MonoBehaviour::OfferDirectCall(MonoObject* instance, int index)
{
    // An entry exists only for a cached method; without one (direct calls
    // off) the pass keeps calling the hook.
    void* entry = m_BoundScript->GetCompiledEntry(index);
    // Outside the managers no list would make the call. There is a second reason: a direct call
    // skips the IsActive test of InvokeCachedMethod, which is sound only for a behaviour that is
    // in its managers and therefore active.
    if (entry == nullptr || !IsAddedToManager())
        return;
    BehaviourListNode* node = GetHookNode(index);
    if (node == nullptr)
        return;
    node->SetDirectCall(reinterpret_cast<BehaviourDirectEntry>(entry), instance);
}

void MonoBehaviour::ClearDirectCalls()
{
    m_UpdateNode.ClearDirectCall();
    m_FixedUpdateNode.ClearDirectCall();
    m_LateUpdateNode.ClearDirectCall();
}

void MonoBehaviour::Update()
{
    CallUpdateMethod(kScriptMethodUpdate);
}

void MonoBehaviour::FixedUpdate()
{
    CallUpdateMethod(kScriptMethodFixedUpdate);
}

void MonoBehaviour::LateUpdate()
{
    CallUpdateMethod(kScriptMethodLateUpdate);
}

// Unlike InvokeCachedMethod this does not ask whether the behaviour is active, which OnDisable,
// OnDestroy and the ScriptableObject callbacks rely on. The ID is read beforehand because the
// method may destroy the behaviour.
void MonoBehaviour::CallMethodInstance(MonoMethod* method)
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr || method == nullptr)
        return;
    const InstanceID instanceID = GetInstanceID();
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, instance, nullptr, &exception);
    if (exception != nullptr)
        LogException(exception, instanceID);
}

// The result says whether a method of that name was found, not whether it succeeded: an exception
// it throws is logged and the answer is still true.
bool MonoBehaviour::CallMethodByNameNoArgs(const char* name)
{
    MonoClass* klass = GetClass();
    MonoMethod* method = klass != nullptr ? FindParameterlessInstanceMethod(klass, name) : nullptr;
    if (method == nullptr)
        return false;
    CallMethodInstance(method);
    return true;
}

MonoMethod* MonoBehaviour::FindMethod(const char* name) const
{
    return GetInstance() != nullptr ? m_BoundScript->FindMethod(name) : nullptr;
}

void MonoBehaviour::CallRenderObject()
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    // Rendering may be the first thing to reach a behaviour, so Start is made sure of here as
    // well. It may destroy the behaviour, hence the test before the hook.
    CallStartOnce();
    if (IsBound(instance))
        CallCachedMethod(kScriptMethodRenderObject);
}

void MonoBehaviour::RenderImageFilter(Object* source, Object* destination)
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    CallStartOnce();
    // Looked up after Start, not before: Start can destroy the behaviour, and the null method then
    // ends the call along the same path as a script without the hook.
    MonoMethod* renderImage = IsBound(instance) ? GetCachedMethod(kScriptMethodRenderImage) : nullptr;
    if (renderImage == nullptr)
        return;
    const InstanceID instanceID = GetInstanceID();
    void* arguments[] = {ScriptingObjectOf(source), ScriptingObjectOf(destination)};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(renderImage, instance, arguments, &exception);
    if (exception != nullptr)
        LogException(exception, instanceID);
}

// Managers -----------------------------------------------------------------------

void MonoBehaviour::AddToManager()
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    MonoScript& script = *m_BoundScript;
    const int executionOrder = script.GetExecutionOrder();
    ScriptComponentSeams& seams = GetScriptComponentSeams();

    // Needed only by scripts with a Start or Main; others are marked as started in their first
    // update. The delay of -10 puts it behind a pending Awake at -1000. If an update or render
    // call gets there first, the delayed call finds m_DidStart set and does nothing.
    if (script.GetCachedMethod(kScriptMethodCoroutineStart) != nullptr ||
        script.GetCachedMethod(kScriptMethodCoroutineMain) != nullptr)
        CallDelayed(&DelayedStart, GetInstanceID(), kStartDelay, nullptr, 0.0f, nullptr, kStartupCallMode);
    if (script.GetCachedMethod(kScriptMethodUpdate) != nullptr)
        GetBehaviourManager().AddBehaviour(m_UpdateNode, executionOrder);
    if (script.GetCachedMethod(kScriptMethodFixedUpdate) != nullptr)
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, executionOrder);
    if (script.GetCachedMethod(kScriptMethodLateUpdate) != nullptr)
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, executionOrder);
    if (script.GetCachedMethod(kScriptMethodRenderObject) != nullptr && seams.addToRenderObjectList != nullptr)
        seams.addToRenderObjectList(*this);
    // Awake must precede OnEnable and may not have run yet, so it is made sure of here. Awake can
    // also disable or destroy the behaviour, and in both cases OnEnable is left out. The lists
    // above were joined already, so disabling from within OnEnable finds nodes to remove.
    if (script.GetCachedMethod(kScriptMethodOnEnable) != nullptr)
    {
        CallAwake();
        if (!IsBound(instance) || !GetEnabled())
            return;
        CallCachedMethod(kScriptMethodOnEnable);
        if (!IsBound(instance))
            return;
    }
    // Past the script callbacks the lookups go through the member function again and no longer
    // through the script reference taken at the top, since OnEnable may have changed the binding.
    MonoMethod* renderImage = GetCachedMethod(kScriptMethodRenderImage);
    if (renderImage != nullptr && seams.addImageFilter != nullptr)
    {
        const ScriptingClassTable& table = GetScriptingClassTable();
        seams.addImageFilter(*this,
                             MethodHasAttribute(renderImage, table.GetClass(kScriptingImageEffectTransformsToLDR)),
                             MethodHasAttribute(renderImage, table.GetClass(kScriptingImageEffectOpaque)));
    }
    if (GetCachedMethod(kScriptMethodGUI) != nullptr && seams.addToGUIList != nullptr)
        seams.addToGUIList(*this);
    // Creates the filter if the script has the audio method and none exists yet, then switches its
    // bypass off. RemoveFromManager switches it on again, so a disabled behaviour keeps its filter
    // without being heard through it.
    if (void* filter = GetAudioCustomFilter(); filter != nullptr && seams.setAudioFilterBypass != nullptr)
        seams.setAudioFilterBypass(filter, false);
}

void MonoBehaviour::RemoveFromManager()
{
    // The nodes leave their lists before any script code runs, so nothing OnDisable does can have
    // this behaviour visited again. This happens without an instance too.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    ScriptComponentSeams& seams = GetScriptComponentSeams();
    if (GetCachedMethod(kScriptMethodRenderImage) != nullptr && seams.removeImageFilter != nullptr)
        seams.removeImageFilter(*this);
    // OnDisable goes only to a behaviour that had Awake. Both callbacks may destroy it, so each is
    // followed by a test before members are used.
    if (m_DidAwake)
    {
        if (MonoMethod* onDisable = GetCachedMethod(kScriptMethodOnDisable))
        {
            CallMethodInstance(onDisable);
            if (!IsBound(instance))
                return;
        }
        if (MonoMethod* onDisableInternal = GetCachedMethod(kScriptMethodOnDisableInternal))
        {
            CallMethodInstance(onDisableInternal);
            if (!IsBound(instance))
                return;
        }
    }
    // A Start that has not run yet is withdrawn; enabling the behaviour again schedules a new one.
    // If it did run, m_DidStart keeps it from running twice.
    if (GetCachedMethod(kScriptMethodCoroutineStart) != nullptr ||
        GetCachedMethod(kScriptMethodCoroutineMain) != nullptr)
    {
        if (GameManager* manager = GetGameManagerIfExists(ManagerContext::kDelayedCallManager))
            static_cast<DelayedCallManager*>(manager)->CancelCallDelayed(GetInstanceID(), &DelayedStart, nullptr,
                                                                         nullptr);
    }
    // Uses the field, not GetAudioCustomFilter, because leaving the managers must not create a
    // filter.
    if (m_AudioCustomFilter != nullptr && seams.setAudioFilterBypass != nullptr)
        seams.setAudioFilterBypass(m_AudioCustomFilter, true);
}

void* MonoBehaviour::GetAudioCustomFilter()
{
    ScriptComponentSeams& seams = GetScriptComponentSeams();
    // Created at first need, when the script has the audio method and the behaviour is active.
    // Otherwise the field stays null and a later call tries again.
    if (m_AudioCustomFilter == nullptr && seams.createAudioCustomFilter != nullptr &&
        GetCachedMethod(kScriptMethodAudioFilterRead) != nullptr && IsActive())
        m_AudioCustomFilter = seams.createAudioCustomFilter(*this);
    return m_AudioCustomFilter;
}

AudioKitDSP* MonoBehaviour::GetAudioCustomFilterDSP()
{
    const ScriptComponentSeams& seams = GetScriptComponentSeams();
    void* filter = GetAudioCustomFilter();
    return filter != nullptr && seams.getAudioFilterDSP != nullptr ? seams.getAudioFilterDSP(filter, true) : nullptr;
}

AudioKitDSP* MonoBehaviour::GetExistingAudioFilterDSP() const
{
    // The read-only counterpart of GetAudioCustomFilterDSP: it looks at the field and so never
    // brings a filter into being.
    const ScriptComponentSeams& seams = GetScriptComponentSeams();
    return m_AudioCustomFilter != nullptr && seams.getAudioFilterDSP != nullptr
               ? seams.getAudioFilterDSP(m_AudioCustomFilter, false)
               : nullptr;
}

// Destruction --------------------------------------------------------------------

void MonoBehaviour::WillDestroyComponent()
{
    // OnDestroy may call DestroyImmediate on its own game object and lead back here. The flag
    // turns that second entry into an error message, so the closing callbacks run once.
    if (m_IsDestroying)
    {
        ErrorStringObject("DestroyImmediate should not be called on the same game object when destroying a "
                          "MonoBehaviour",
                          GetInstanceID());
        return;
    }
    m_IsDestroying = true;
    MonoObject* instance = GetInstance();
    // A behaviour whose Awake never ran gets no OnDestroy either, so scripts see the two as a
    // pair.
    if (instance == nullptr || !m_DidAwake)
        return;
    // Component scripts get OnDisable from RemoveFromManager. A ScriptableObject was enabled in
    // AfterLoad without a manager, so its matching OnDisable calls are made here, ahead of
    // OnDestroy.
    if (m_ScriptType == kScriptTypeScriptableObjectDerived)
    {
        if (MonoMethod* onDisable = GetCachedMethod(kScriptMethodOnDisable))
            CallMethodInstance(onDisable);
        if (!IsBound(instance))
            return;
        if (MonoMethod* onDisableInternal = GetCachedMethod(kScriptMethodOnDisableInternal))
            CallMethodInstance(onDisableInternal);
        if (!IsBound(instance))
            return;
    }
    if (MonoMethod* onDestroy = GetCachedMethod(kScriptMethodOnDestroy))
        CallMethodInstance(onDestroy);
}

void MonoBehaviour::Deactivate(Orvex::DeactivateOperation operation)
{
    ScriptComponentSeams& seams = GetScriptComponentSeams();
    // When a level load deactivates the behaviour its coroutines are left alone at this point; the
    // destructor stops them if the behaviour goes away. Any other deactivation stops them now.
    if (operation != Orvex::kDeactivateForLevelLoad && seams.stopAllCoroutines != nullptr)
        seams.stopAllCoroutines(*this);
    Super::Deactivate(operation);
}

bool MonoBehaviour::WillUnloadScriptableObject()
{
    // The result tells whether the object is still there to be unloaded. Without an instance there
    // is no callback to run and the answer is true; false means a callback destroyed the object,
    // so the caller must not use its pointer.
    MonoObject* instance = GetInstance();
    if (instance == nullptr || m_BoundScript == nullptr)
        return true;
    if (m_ScriptType == kScriptTypeScriptableObjectDerived)
    {
        if (MonoMethod* onDisable = GetCachedMethod(kScriptMethodOnDisable))
            CallMethodInstance(onDisable);
        if (!IsBound(instance))
            return false;
        if (MonoMethod* onDisableInternal = GetCachedMethod(kScriptMethodOnDisableInternal))
            CallMethodInstance(onDisableInternal);
    }
    return IsBound(instance);
}

// Messages -----------------------------------------------------------------------

int MonoBehaviour::GetSupportedMessages()
{
    if (GetInstance() == nullptr)
        return 0;
    int mask = 0;
    // The method cache holds the kScriptMethodCount named hooks first and one slot per message
    // after them, so message 3 is found at kScriptMethodCount + 3. Enter and exit share one bit,
    // so having either method sets it.
    if (GetCachedMethod(kScriptMethodCount + kOnCollisionEnter.messageID) != nullptr ||
        GetCachedMethod(kScriptMethodCount + kOnCollisionExit.messageID) != nullptr)
        mask |= Orvex::kHasCollisionEnterExit;
    if (GetCachedMethod(kScriptMethodCount + kOnCollisionStay.messageID) != nullptr)
        mask |= Orvex::kHasCollisionStay;
    if (GetCachedMethod(kScriptMethodCount + kOnWillRenderObject.messageID) != nullptr)
        mask |= Orvex::kHasOnWillRenderObject;
    return mask;
}

bool MonoBehaviour::CanHandleMessage(int messageID) const
{
    // A negative ID has to be refused before the addition: -1 would give kScriptMethodCount - 1,
    // which is a slot of the named hooks and not a message.
    return messageID >= 0 && GetCachedMethod(kScriptMethodCount + messageID) != nullptr;
}

void MonoBehaviour::HandleMessage(int messageID, MessageData& data)
{
    MonoObject* instance = GetInstance();
    MonoMethod* method = messageID >= 0 ? GetCachedMethod(kScriptMethodCount + messageID) : nullptr;
    if (instance == nullptr || method == nullptr)
        return;
    const MessageHandler& messages = GetMessageHandler();
    // Some messages are marked as not meant for disabled behaviours. The ID is compared with the
    // message count first, because the identifier lookup is by index.
    if (!GetEnabled() && messageID < messages.GetMessageCount() &&
        (messages.MessageIDToMessageIdentifier(messageID).options & kDontSendToDisabled) != 0)
        return;

    // Values are handed over boxed, so that a System.Object parameter also
    // receives an object.
    MonoDomain* domain = mono_domain_get();
    // Stays null for a message without a value and for a collision with no converter installed. A
    // method that expects one parameter then ends in the parameter mismatch report of
    // InvokeMethodWithArgument.
    MonoObject* argument = nullptr;
    switch (data.type)
    {
    case kNoParameter:
        break;
    case kIntParameter:
    {
        // A message whose script parameter is a value type holding one int
        // (the network player, the connection codes) hands over a box of that
        // type, which the method's parameter takes.
        SInt32 value = data.GetInt();
        MonoManager* manager = GetMonoManagerIfExists();
        MonoClass* boxClass = manager != nullptr ? manager->GetMessageIntBoxClass(messageID) : nullptr;
        // Without a registered box class, or without a script manager, the int travels as a plain
        // System.Int32.
        argument = mono_value_box(domain, boxClass != nullptr ? boxClass : mono_get_int32_class(), &value);
        break;
    }
    case kBoolParameter:
    {
        MonoBoolean value = data.GetBool() ? 1 : 0;
        argument = mono_value_box(domain, mono_get_boolean_class(), &value);
        break;
    }
    case kFloatParameter:
    {
        float value = data.GetFloat();
        argument = mono_value_box(domain, mono_get_single_class(), &value);
        break;
    }
    case kCollisionParameter:
    {
        ScriptComponentSeams& seams = GetScriptComponentSeams();
        if (seams.convertCollision != nullptr)
            argument = seams.convertCollision(data.GetPointer<void>());
        break;
    }
    case kControllerColliderHitParameter:
    {
        // This message already carries a managed object, so nothing is boxed. Its class is
        // compared with the declared parameter here: the same class or a subclass passes, anything
        // else is reported and the method is not called. A method without parameters skips the
        // comparison.
        argument = data.GetPointer<MonoObject>();
        if (argument != nullptr && ParameterCount(method) > 0)
        {
            MonoClass* argumentClass = mono_object_get_class(argument);
            MonoClass* parameterClass = mono_class_from_mono_type(FirstParameterType(method));
            if (argumentClass != parameterClass && !mono_class_is_subclass_of(argumentClass, parameterClass, 0))
            {
                ErrorStringObject(Format("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                         mono_method_get_name(method), ::GetClassName(argumentClass).c_str(),
                                         ::GetClassName(parameterClass).c_str()),
                                  GetInstanceID());
                return;
            }
        }
        break;
    }
    default:
        // Remaining message types carry an engine object, which is handed over as its managed
        // wrapper.
        argument = ScriptingObjectOf(data.GetPointer<Object>());
        break;
    }

    const InstanceID instanceID = GetInstanceID();
    MonoObject* exception = nullptr;
    // No compiled entry is passed, so a method without parameters also goes through
    // mono_runtime_invoke. The argument is then simply ignored.
    MonoObject* result = InvokeMethodWithArgument(method, nullptr, argument, &exception);
    if (exception != nullptr)
    {
        LogException(exception, instanceID);
        return;
    }
    // A message method declared to return IEnumerator is run as a coroutine. IsBound comes before
    // anything that uses this, since the method may have destroyed the behaviour.
    if (result != nullptr && IsBound(instance) && ReturnsEnumerator(method))
    {
        ScriptComponentSeams& seams = GetScriptComponentSeams();
        if (seams.startCoroutineFromReturnValue != nullptr)
            seams.startCoroutineFromReturnValue(*this, method, result);
    }
}

// Invocation with one argument ---------------------------------------------------

MonoObject* MonoBehaviour::InvokeMethodWithArgument(MonoMethod* method, void* compiledEntry, MonoObject* argument,
                                                    MonoObject** exception)
{
    *exception = nullptr;
    // A null result with a null exception can mean that the method returned nothing, that it could
    // not be called, or that the parameters did not fit; the last case has been logged. On an
    // exception the result is null as well, so callers test the exception first.
    MonoObject* instance = GetInstance();
    if (instance == nullptr || method == nullptr)
        return nullptr;
    const int parameterCount = ParameterCount(method);
    // A method without parameters accepts a call with an argument and ignores it. Only this case
    // can use the compiled entry, because the entry types take no arguments besides the instance
    // and the exception.
    if (parameterCount == 0)
    {
        if (compiledEntry != nullptr)
        {
            MonoException* thrown = nullptr;
            MonoObject* result = nullptr;
            if (ReturnsReference(method))
                result = reinterpret_cast<ObjectEntry>(compiledEntry)(instance, &thrown);
            else
                reinterpret_cast<VoidEntry>(compiledEntry)(instance, &thrown);
            *exception = reinterpret_cast<MonoObject*>(thrown);
            return thrown != nullptr ? nullptr : result;
        }
        MonoObject* result = mono_runtime_invoke(method, instance, nullptr, exception);
        return *exception != nullptr ? nullptr : result;
    }
    if (parameterCount == 1 && argument != nullptr)
    {
        void* value = nullptr;
        // On a match, value holds what mono_runtime_invoke expects for this parameter type, so the
        // method can be called directly.
        if (MatchScriptingArgument(FirstParameterType(method), argument, &value, true))
        {
            void* arguments[] = {value};
            MonoObject* result = mono_runtime_invoke(method, instance, arguments, exception);
            return *exception != nullptr ? nullptr : result;
        }
        // When the argument does not match as it stands, a static managed helper makes the call by
        // name instead. It receives the instance, the method's name and the argument, which is why
        // it is invoked with a null instance of its own.
        MonoMethod* dispatch = GetScriptingClassTable().GetMethod(kScriptingInvokeMember);
        if (dispatch == nullptr)
            return nullptr;
        void* arguments[] = {instance, CreateScriptingString(mono_method_get_name(method)), argument};
        MonoObject* result = mono_runtime_invoke(dispatch, nullptr, arguments, exception);
        return *exception != nullptr ? nullptr : result;
    }
    // Reached with two or more parameters, or with one parameter and no argument. For example, a
    // method taking an int that is called with null is reported here and not run.
    LogParameterCountMismatch(mono_method_get_name(method), ::GetClassName(m_ScriptClass), argument != nullptr,
                              parameterCount, GetInstanceID());
    return nullptr;
}

void MonoBehaviour::InvokeMethodOrCoroutineChecked(MonoMethod* method, void* compiledEntry, MonoObject* argument)
{
    // The instance and the ID are taken before the call because the method may destroy the
    // behaviour; the exception is then logged under the ID it had.
    MonoObject* instance = GetInstance();
    const InstanceID instanceID = GetInstanceID();
    MonoObject* exception = nullptr;
    MonoObject* result = InvokeMethodWithArgument(method, compiledEntry, argument, &exception);
    if (exception != nullptr)
    {
        LogException(exception, instanceID);
        return;
    }
    // The order matters: the result and the captured instance are tested before this is used to
    // start the coroutine. A method that returns something other than IEnumerator ends here, its
    // result dropped.
    if (result == nullptr || !IsBound(instance) || !ReturnsEnumerator(method))
        return;
    ScriptComponentSeams& seams = GetScriptComponentSeams();
    if (seams.startCoroutineFromReturnValue != nullptr)
        seams.startCoroutineFromReturnValue(*this, method, result);
}

void MonoBehaviour::InvokeMethodOrCoroutine(MonoMethod* method, MonoObject* argument)
{
    InvokeMethodOrCoroutineChecked(method, GetMethodCompiledEntry(mono_domain_get(), method), argument);
}

// Immediate-mode GUI --------------------------------------------------------------

bool MonoBehaviour::DoGUI(const InputEvent& event, bool beginLayout, bool endLayout, bool endFlag, int mode)
{
    MonoObject* instance = GetInstance();
    MonoMethod* onGUI = GetCachedMethod(kScriptMethodGUI);
    if (instance == nullptr || onGUI == nullptr)
        return false;
    // Read ahead of Start together with the ID. If Start replaces the binding, the IsBound test
    // below ends the call before an entry of the old script could be used.
    void* compiledEntry = m_BoundScript->GetCompiledEntry(kScriptMethodGUI);
    const InstanceID instanceID = GetInstanceID();
    CallStartOnce();
    if (!IsBound(instance))
        return false;
    // Checked before the GUI is begun, so this error return leaves no begun GUI call without its
    // end.
    if (ParameterCount(onGUI) != 0)
    {
        ErrorStringObject("Trying to call input method with no parameters but method requires parameters", instanceID);
        return false;
    }
    // The ID list lives with the behaviour and not with the event, so the same list is handed to
    // the GUI for each event of this behaviour.
    MonoObject* idList = GetGUIIDList();
    MonoObject* managedEvent = CreateManagedEvent(event);
    CallSetBeginGUIArguments(managedEvent, mode, instanceID, beginLayout, idList);

    // OnGUI may destroy this object: from here on only the captured values
    // are used.
    MonoObject* exception = nullptr;
    if (compiledEntry != nullptr)
    {
        MonoException* thrown = nullptr;
        reinterpret_cast<VoidEntry>(compiledEntry)(instance, &thrown);
        exception = reinterpret_cast<MonoObject*>(thrown);
    }
    else
        mono_runtime_invoke(onGUI, instance, nullptr, &exception);

    InputEvent after;
    if (exception != nullptr)
    {
        // The GUI side is asked first. If it takes the exception as its own way of ending the GUI,
        // nothing is logged and the event's state is still reported; otherwise it is an ordinary
        // script error. In both cases CallEndGUI is not reached.
        if (CallEndGUIFromException(exception))
            return ReadManagedEvent(managedEvent, after) && after.type == InputEvent::kUsed;
        LogScriptingException(exception, instanceID, nullptr);
        return false;
    }
    CallEndGUI(endLayout, endFlag, idList);
    // The script works on the managed copy of the event, so that copy is read back. True means the
    // script used the event up.
    return ReadManagedEvent(managedEvent, after) && after.type == InputEvent::kUsed;
}

MonoObject* MonoBehaviour::GetGUIIDList()
{
    if (m_GUIState == nullptr)
        m_GUIState = new ScriptGUIState();
    // A list from an earlier event is reused as long as its native pointer is set. The handle is 0
    // on first use and after a release, and then a new list is made without an error message.
    if (m_GUIState->idListHandle != 0)
    {
        MonoObject* list = mono_gchandle_get_target(m_GUIState->idListHandle);
        MonoClassField* pointer = list != nullptr ? GetScriptingNativePtrField(mono_object_get_class(list)) : nullptr;
        // The field offset Mono reports for a class includes the object header, so it is added to
        // the object's own address.
        if (pointer != nullptr &&
            *reinterpret_cast<void**>(reinterpret_cast<char*>(list) + mono_field_get_offset(pointer)) != nullptr)
            return list;
        // The unusable list's handle is freed and zeroed before another is created, so the old
        // handle neither leaks nor is freed again later.
        mono_gchandle_free(m_GUIState->idListHandle);
        m_GUIState->idListHandle = 0;
        if (Object::IDToPointer(GetInstanceID()) != this)
            ErrorStringObject("dynamic_instanceID_cast<MonoBehaviour*> (GetInstanceID()) != this", GetInstanceID());
        ErrorStringObject(Format("GUI ID List is invalid. Recreating GUI ID List: %s class: %s", GetName(),
                                 GetScriptClassName().c_str()),
                          GetInstanceID());
    }
    m_GUIState->idListHandle =
        CreateBoundScriptingObjectHandle(m_GUIState, GetScriptingClassTable().GetClass(kScriptingIDList));
    return m_GUIState->idListHandle != 0 ? mono_gchandle_get_target(m_GUIState->idListHandle) : nullptr;
}

// True comes from the destructor and deletes the record as well. False comes from releasing an
// instance and leaves an empty record for GetGUIIDList to fill again.
void MonoBehaviour::ReleaseGUIState(bool deleteRecord)
{
    if (m_GUIState == nullptr)
        return;
    // After the runtime's clean-up its handles are gone with it.
    if (m_GUIState->idListHandle != 0 && IsScriptingRuntimeStarted())
    {
        // Script code may still hold the list after its handle is freed. Clearing the native
        // pointer first keeps that list from pointing into the GUI record.
        if (MonoObject* list = mono_gchandle_get_target(m_GUIState->idListHandle))
        {
            if (MonoClassField* pointer = GetScriptingNativePtrField(mono_object_get_class(list)))
                *reinterpret_cast<void**>(reinterpret_cast<char*>(list) + mono_field_get_offset(pointer)) = nullptr;
        }
        mono_gchandle_free(m_GUIState->idListHandle);
    }
    m_GUIState->idListHandle = 0;
    if (deleteRecord)
    {
        delete m_GUIState;
        m_GUIState = nullptr;
    }
}

// Names --------------------------------------------------------------------------

std::string MonoBehaviour::GetScriptClassName() const
{
    // Goes through the script reference and not m_BoundScript, so the name is available for a
    // behaviour whose instance could not be made. Without a script in memory it is empty.
    MonoScript* script = ResolveScript(false);
    return script != nullptr ? script->GetScriptClassName() : std::string();
}

std::string MonoBehaviour::GetScriptFullClassName() const
{
    MonoScript* script = ResolveScript(false);
    return script != nullptr ? script->GetScriptFullClassName() : std::string();
}

// Registration -------------------------------------------------------------------

void MonoBehaviour::RegisterClass()
{
    RegisterDerivedClass<MonoBehaviour>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<MonoBehaviour>(label, mode, __FILE__, __LINE__); });
}

void MonoBehaviour::InitializeClass()
{
    // Connects this class to modules that know nothing of scripts: messages, cloning, object
    // release and the behaviour managers call back through the functions registered here. It must
    // run before behaviours are used.
    RegisterAllMessagesHandler(kClassIDMonoBehaviour, &HandleMessageForScripts, &CanHandleMessageForScripts);
    RegisterFieldRename("GUISkin", "customStyles", "m_CustomStyles");
    SetCloneScriptFunction(&CloneScript);
    SetReleaseBehaviourInstancesFunction(&ReleaseAllBehaviourInstances);
    SetBehaviourDirectCallErrorHandler(&LogDirectCallException);
    InstallCoroutineSeams();
    InstallScriptFieldSeams();
}

IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)

void CreateScriptableObjectFromNew(MonoObject* object)
{
    // An object that already has an instance ID has its native side, so there is nothing to
    // create.
    if (object == nullptr || ScriptingObjectGetInstanceID(object) != 0)
        return;
    MonoClass* klass = mono_object_get_class(object);
    const std::string className = GetClassName(klass);
    const std::string nameSpace = GetClassNamespace(klass);
    // With the namespace Game and the class Item the text begins "Game.Item must be"; with no
    // namespace both the prefix and the dot are left out. It is a warning only, and the native
    // object is still created below.
    WarningString(
        Format("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
               nameSpace.c_str(), nameSpace.empty() ? "" : ".", className.c_str(), className.c_str()));

    ScriptingManager* manager = GetScriptingManagerIfExists();
    MonoScript* script = manager != nullptr ? ObjectAsClass<MonoScript>(manager->FindScriptByClass(klass)) : nullptr;
    if (klass == nullptr)
    {
        ErrorString("Instance couldn't be created because type was null.");
        return;
    }
    if (script == nullptr)
    {
        ErrorString(
            Format("Instance of %s couldn't be created because there is no script with that name.", className.c_str()));
        return;
    }
    if (script->GetScriptType() != kScriptTypeScriptableObjectDerived)
    {
        ErrorString(Format("Instance of %s couldn't be created. The the script class needs to derive from "
                           "ScriptableObject.",
                           className.c_str()));
        return;
    }
    if (script->GetClass() == nullptr)
    {
        ErrorString(Format("Instance of %s couldn't be created. All script needs to successfully compile first!",
                           className.c_str()));
        return;
    }
    Object* produced = Object::Produce(kClassIDMonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault);
    if (produced == nullptr)
        return;
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(produced);
    // The object made by new is adopted as the instance, so SetScript binds it without allocating
    // another one or running a constructor.
    behaviour.SetScript(PPtr<MonoScript>(script), object);
    behaviour.Reset();
    behaviour.ResetFull();
    // Comes after the defaults are in place. The mode makes Awake happen at once for an active
    // object, and the AfterLoad branch for ScriptableObjects covers the rest.
    behaviour.AfterLoad(kAfterLoadInstantiateOrCode);
}

// Coroutines ----------------------------------------------------------------------

Coroutine* MonoBehaviour::StartCoroutineManaged(MonoObject* enumerator, MonoMethod* method)
{
    // The methods are taken from the enumerator's own class. The getter is searched by suffix
    // because C# iterators implement it explicitly, under a name such as
    // System.Collections.IEnumerator.get_Current. A null enumerator leaves both methods null and
    // ends in the message below.
    MonoClass* klass = enumerator != nullptr ? mono_object_get_class(enumerator) : nullptr;
    MonoMethod* moveNext = klass != nullptr ? FindMethodByName(klass, "MoveNext", false) : nullptr;
    MonoMethod* current = klass != nullptr ? FindMethodBySuffix(klass, "get_Current") : nullptr;
    if (moveNext == nullptr || current == nullptr)
    {
        const std::string message = method != nullptr
                                        ? Format("Coroutine '%s' couldn't be started!", mono_method_get_name(method))
                                        : std::string("Coroutine couldn't be started!");
        LogMessageString(message, 0, __FILE__, __LINE__, kLogEngineLog, GetInstanceID(), 0);
        return nullptr;
    }
    Coroutine* coroutine = new Coroutine();
    coroutine->m_CoroutineEnumerator = enumerator;
    // The record is native memory the garbage collector does not scan. The pinned handle keeps the
    // enumerator alive and at the address stored in the line above.
    coroutine->m_CoroutineEnumeratorGCHandle = mono_gchandle_new(enumerator, 1);
    coroutine->m_Method = method;
    coroutine->m_MoveNext = moveNext;
    coroutine->m_Current = current;
    coroutine->m_MoveNextEntry = GetMethodCompiledEntry(mono_domain_get(), moveNext);
    coroutine->m_CurrentEntry = GetMethodCompiledEntry(mono_domain_get(), current);
    coroutine->m_Behaviour = this;
    // Listed before the first step, so that a coroutine whose first step stops all coroutines is
    // found and stopped too.
    m_ActiveCoroutines.push_back(coroutine->m_Node);
    Coroutine::Run(coroutine);
    // The record starts with one reference, held by this method. If the first step leaves a
    // continuation pending the count is 2, and after the release 1 remains, so the record is
    // returned. If it finished at once the count is 1, the release ends it and null is returned.
    // The count must be read before the release.
    const int count = coroutine->m_RefCount;
    Coroutine::Release(coroutine);
    return count > 1 ? coroutine : nullptr;
}

Coroutine* MonoBehaviour::StartCoroutineByName(const char* name, MonoObject* argument)
{
    if (!IsActive())
    {
        const Orvex::GameObject* gameObject = GetGameObjectPtr();
        ErrorStringObject(Format("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!",
                                 name, gameObject != nullptr ? gameObject->GetName() : ""),
                          GetInstanceID());
        return nullptr;
    }
    MonoMethod* method = FindMethod(name);
    if (method == nullptr)
    {
        ErrorStringObject(Format("Coroutine '%s' couldn't be started!", name), GetInstanceID());
        return nullptr;
    }
    MonoObject* instance = GetInstance();
    MonoObject* exception = nullptr;
    const InstanceID instanceID = GetInstanceID();
    // For a C# iterator method this call only builds the enumerator. The first part of its body
    // runs later, when StartCoroutineManaged steps it.
    MonoObject* result = InvokeMethodWithArgument(method, nullptr, argument, &exception);
    if (exception != nullptr)
    {
        LogException(exception, instanceID);
        return nullptr;
    }
    if (result == nullptr || GetRawInstance() != instance || !ReturnsEnumerator(method))
        return nullptr;
    return StartCoroutineFromReturnValue(method, result);
}

MonoObject* MonoBehaviour::StartCoroutineAuto(MonoObject* enumerator)
{
    if (!IsActive())
    {
        const Orvex::GameObject* gameObject = GetGameObjectPtr();
        ErrorStringObject(Format("Coroutine couldn't be started because the the game object '%s' is inactive!",
                                 gameObject != nullptr ? gameObject->GetName() : ""),
                          GetInstanceID());
        return nullptr;
    }
    // A coroutine that finishes in its first step gives null here, because the record is already
    // gone. With no method recorded, IsCoroutineOfMethod does not match it, so stopping by name
    // passes it over.
    return CreateManagedCoroutine(StartCoroutineManaged(enumerator, nullptr));
}

Coroutine* MonoBehaviour::StartCoroutineFromReturnValue(MonoMethod* method, MonoObject* value)
{
    if (value == nullptr || method == nullptr || !ReturnsEnumerator(method))
        return nullptr;
    return StartCoroutineManaged(value, method);
}

namespace
{
// Matches by method name alone, so coroutines from different overloads of one name are all
// matched. A coroutine started from an enumerator has no method and never matches.
bool IsCoroutineOfMethod(void* callUserData, void* cancelUserData)
{
    const Coroutine* coroutine = static_cast<const Coroutine*>(callUserData);
    return coroutine->GetMethod() != nullptr &&
           std::strcmp(mono_method_get_name(coroutine->GetMethod()), static_cast<const char*>(cancelUserData)) == 0;
}
} // namespace

void MonoBehaviour::StopCoroutine(const char* name)
{
    if (name == nullptr)
        return;
    // Works on the continuations waiting in the delayed-call manager, filtered by owner, callback
    // and name. The cast merely fits the name to the untyped parameter; the comparison does not
    // write to it.
    GetDelayedCallManager().CancelCallDelayed(GetInstanceID(), &Coroutine::ContinueCoroutine, &IsCoroutineOfMethod,
                                              const_cast<char*>(name));
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_ActiveCoroutines.empty())
        return;
    // Pending continuations are cancelled first, including those waiting on a WWW, so none can
    // step a record while the loop below takes the list apart.
    GetDelayedCallManager().CancelCallDelayedFunction(GetInstanceID(), &Coroutine::ContinueCoroutine,
                                                      WWW::GetCoroutineWaitCallback());
    while (!m_ActiveCoroutines.empty())
    {
        // Each round unhooks the front record, which is what makes the loop end. The owner is
        // cleared because a managed Coroutine object can keep the record alive longer than this
        // behaviour.
        Coroutine* coroutine = m_ActiveCoroutines.front().GetData();
        coroutine->m_Node.RemoveFromList();
        coroutine->m_Behaviour = nullptr;
        // A coroutine waiting for another one has no delayed call to cancel; the wait itself holds
        // a reference. Both directions of the link are cut before that reference is dropped, so
        // the awaited coroutine does not continue a stopped one when it finishes. The record may
        // be deleted by the release and is not used after it.
        if (Coroutine* awaited = coroutine->m_WaitingFor)
        {
            awaited->m_ContinueWhenFinished = nullptr;
            coroutine->m_WaitingFor = nullptr;
            Coroutine::Release(coroutine);
        }
        else if (coroutine->m_AsyncOperation != nullptr)
            Coroutine::Release(coroutine);
    }
}

// Invoke --------------------------------------------------------------------------

namespace
{
constexpr int kInvokeMode = kRunFixedFrameRate | kRunDynamicFrameRate;

// The method is looked up by name when the call is due, so a name that matches no method passes
// silently. The name stays owned by the delayed call, which a repeating call needs again.
void InvokeCallback(Object* target, void* userData)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(target);
    if (behaviour->GetInstance() != nullptr)
        behaviour->CallMethodByNameNoArgs(static_cast<const char*>(userData));
}

void FreeInvokeName(void* userData)
{
    std::free(userData);
}

bool IsInvokeOfName(void* callUserData, void* cancelUserData)
{
    return std::strcmp(static_cast<const char*>(callUserData), static_cast<const char*>(cancelUserData)) == 0;
}
} // namespace

void MonoBehaviour::InvokeRepeatingFromScript(const char* name, float delay, float repeatRate)
{
    // Written as a negated test so that NaN is refused as well: both comparisons are false for it.
    // 0 is allowed and means no repetition, 0.5 passes and -1 is refused. It comes before the name
    // is copied, so a refused call leaves nothing to free.
    if (!(repeatRate > 0.00001f || repeatRate == 0.0f))
    {
        RaiseFormattedEngineException("Invoke repeat rate has to be larger than 0.00001F)");
        return;
    }
    if (name == nullptr)
        return;
    // The caller's string need not outlive this call, so the delayed call owns a copy. It comes
    // from strdup and therefore has to be released with free, as FreeInvokeName does.
    CallDelayed(&InvokeCallback, GetInstanceID(), delay, strdup(name), repeatRate, &FreeInvokeName, kInvokeMode);
    // Lets the destructor skip the delayed-call manager for behaviours that never used Invoke. It
    // stays set when the calls have run or were cancelled, which costs one extra cancel at
    // destruction and nothing else.
    m_HasScheduledInvokes = true;
}

void MonoBehaviour::CancelInvokeFromScript(const char* name)
{
    if (name == nullptr)
        return;
    GetDelayedCallManager().CancelCallDelayed(GetInstanceID(), &InvokeCallback, &IsInvokeOfName,
                                              const_cast<char*>(name));
}

void MonoBehaviour::CancelAllInvokesFromScript()
{
    // With no filter function every Invoke of this behaviour goes, whatever its name. Coroutines
    // and a pending Start use other callbacks and are left alone.
    GetDelayedCallManager().CancelCallDelayed(GetInstanceID(), &InvokeCallback, nullptr, nullptr);
}

bool MonoBehaviour::IsInvokingFromScript(const char* name)
{
    if (name == nullptr)
        return false;
    return GetDelayedCallManager().HasDelayedCall(GetInstanceID(), &InvokeCallback, &IsInvokeOfName,
                                                  const_cast<char*>(name));
}

void MonoBehaviour::CancelInvokesOfDestroyedBehaviour()
{
    // Called from the destructor, where the manager may already be gone at shutdown; the tolerant
    // lookup below covers that case.
    if (!m_HasScheduledInvokes)
        return;
    m_HasScheduledInvokes = false;
    if (GameManager* manager = GetGameManagerIfExists(ManagerContext::kDelayedCallManager))
        static_cast<DelayedCallManager*>(manager)->CancelCallDelayed(GetInstanceID(), &InvokeCallback, nullptr,
                                                                     nullptr);
}
