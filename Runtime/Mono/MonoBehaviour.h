#pragma once

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptComponentSeams.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"

#include "Runtime/Utilities/LinkedList.h"

#include <string>

class Coroutine;
struct InputEvent;
struct ScriptGUIState;

// The component that carries a game script: binds a script asset to a managed
// instance of the script's class (the behaviour's cached managed wrapper) and
// forwards the engine's events and messages to the script's methods. Also the
// carrier of a script object (a ScriptableObject-derived script) that has no
// game object.
//
// After every call into script code the behaviour re-reads the native pointer
// of the managed instance it captured before the call: null means the script
// destroyed this object, and the rest of the operation is skipped without
// touching the object. The behaviour reads its script's method cache through
// the script, and only while the script is still bound to the class the
// instance was made of; otherwise it acts as unbound until
// RebuildMonoInstance. Main thread, except reading on the loading thread.
class MonoBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour, kClassIDMonoBehaviour, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    MonoBehaviour(MemLabel label, ObjectCreationMode mode);
    // Releases the managed instance, stops the coroutines and deletes the
    // audio filter; the list nodes unlink themselves.
    ~MonoBehaviour() override;

    // Object
    void AfterLoad(AfterLoadMode mode) override;
    // Calls the script's "Reset" while the world is not running.
    void ResetFull() override;
    // The game object's name, or the own name without a game object.
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool IsScriptObject() const override { return true; }

    // Orvex::Component
    int GetSupportedMessages() override;
    void WillDestroyComponent() override;
    void Deactivate(Orvex::DeactivateOperation operation) override;

    // Behaviour: the update hooks (CallUpdateMethod).
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;

    // Binding.
    void SetScript(const PPtr<MonoScript>& script, MonoObject* instance = nullptr);
    PPtr<MonoScript> GetScript() const { return m_Script; }
    InstanceID GetScriptInstanceID() const { return m_Script.GetInstanceID(); }
    void RebuildMonoInstance(MonoObject* instance);
    void ReleaseMonoInstance();
    // Cancels the behaviour's delayed calls and releases its instance; nothing
    // without an instance.
    void CancelCallsAndReleaseInstance();
    // Whether the behaviour reads its method cache from that script.
    bool UsesScript(const MonoScript* script) const { return m_BoundScript == script; }

    // The managed instance while it is bound and usable; null otherwise.
    MonoObject* GetInstance() const
    {
        return m_BoundScript != nullptr && m_BoundScript->GetClass() == m_ScriptClass ? GetRawInstance() : nullptr;
    }
    MonoClass* GetClass() const { return GetInstance() != nullptr ? m_ScriptClass : nullptr; }
    int GetScriptType() const { return m_ScriptType; }
    MonoMethod* GetCachedMethod(int index) const
    {
        return GetInstance() != nullptr ? m_BoundScript->GetCachedMethod(index) : nullptr;
    }
    bool IsBeingDestroyed() const { return m_IsDestroying; }

    // The audio custom filter's kit DSP (scripts with OnAudioFilterRead):
    // made on demand while the behaviour is active, or only an existing one.
    // Null without a filter or when the kit made no DSP.
    AudioKitDSP* GetAudioCustomFilterDSP();
    AudioKitDSP* GetExistingAudioFilterDSP() const;
    // The filter itself (the audio area's record), null until made.
    void* GetExistingAudioCustomFilter() const { return m_AudioCustomFilter; }
    bool DidAwake() const { return m_DidAwake; }
    bool DidStart() const { return m_DidStart; }

    // Lifecycle.
    void CallAwake();
    void CallStartOnce();
    void CallUpdateMethod(int index);
    void CallCachedMethod(int index);
    // A parameterless method through the runtime (never a direct entry); an
    // exception is logged.
    void CallMethodInstance(MonoMethod* method);
    // The parameterless instance method of exactly that name, from the
    // script class up; false without a message when there is none.
    bool CallMethodByNameNoArgs(const char* name);
    // The method of that name from the script's method map; null without an
    // instance.
    MonoMethod* FindMethod(const char* name) const;

    // Calls with at most one argument.
    MonoObject* InvokeMethodWithArgument(MonoMethod* method, void* compiledEntry, MonoObject* argument,
                                         MonoObject** exception);
    void InvokeMethodOrCoroutineChecked(MonoMethod* method, void* compiledEntry, MonoObject* argument);
    void InvokeMethodOrCoroutine(MonoMethod* method, MonoObject* argument);

    // Messages.
    bool CanHandleMessage(int messageID) const;
    void HandleMessage(int messageID, MessageData& data);
    // Before an unreferenced script object is unloaded: OnDisable and
    // OnDisableINTERNAL for a script object; whether the instance is still
    // bound (true without an instance or script).
    bool WillUnloadScriptableObject();

    // "" without a script.
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;

    // The render manager's and the GUI manager's lists link these.
    ListNode<MonoBehaviour>& GetRenderObjectNode() { return m_RenderObjectNode; }
    ListNode<MonoBehaviour>& GetGUINode() { return m_GUINode; }
    void CallRenderObject();
    // The image-effect callback the camera calls with its two render
    // textures: Start when still due, then OnRenderImage (source, destination).
    void RenderImageFilter(Object* source, Object* destination);

    // Immediate-mode GUI. One OnGUI call for the event: Start when still due,
    // the managed GUI pass opened with the event, mode, this object's instance
    // ID, beginLayout and the ID list, OnGUI, the pass closed with endLayout,
    // endFlag and the list. True when the event was used (type 12) by then.
    // False, calling nothing, without an instance or OnGUI. An exception that
    // the managed GUI accepts as the end of its pass is not logged; any other
    // is logged and the event counts as unused.
    bool DoGUI(const InputEvent& event, bool beginLayout, bool endLayout, bool endFlag, int mode);
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    // Off: the GUI dispatch calls this behaviour directly, without layout.
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }
    // The behaviour's managed IDList, made on first use; a list whose native
    // pointer was cleared is replaced (with an error).
    MonoObject* GetGUIIDList();

    static void RegisterClass();
    static void InitializeClass();

    // Coroutines. The record while it still runs after its first step; null
    // otherwise (also when the enumerator has no MoveNext or get_Current).
    Coroutine* StartCoroutineManaged(MonoObject* enumerator, MonoMethod* method);
    Coroutine* StartCoroutineByName(const char* name, MonoObject* argument);
    // The managed Coroutine of StartCoroutineManaged, or null.
    MonoObject* StartCoroutineAuto(MonoObject* enumerator);
    // A value returned by a method declared to return IEnumerator runs as a
    // coroutine.
    Coroutine* StartCoroutineFromReturnValue(MonoMethod* method, MonoObject* value);
    // Stops the coroutines made by a method of that name that wait for a
    // frame, seconds, the fixed step or the end of the frame.
    void StopCoroutine(const char* name);
    void StopAllCoroutines();
    bool HasCoroutines() const { return !m_ActiveCoroutines.empty(); }

    // Invoke. The rate must be 0 or above 0.00001; otherwise a managed
    // engine exception is raised and nothing is scheduled.
    void InvokeRepeatingFromScript(const char* name, float delay, float repeatRate);
    void CancelInvokeFromScript(const char* name);
    void CancelAllInvokesFromScript();
    bool IsInvokingFromScript(const char* name);

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    MonoObject* GetRawInstance() const { return reinterpret_cast<MonoObject*>(GetCachedScriptingObject()); }
    // The script of m_Script, resolved for the calling thread; null when it
    // is no script.
    MonoScript* ResolveScript(bool threaded) const;
    void SetScriptFromTransfer(const PPtr<MonoScript>& script, bool threaded);
    void RebuildMonoInstanceInternal(MonoObject* instance, bool threaded);
    void* GetAudioCustomFilter();
    // The audio custom filter's seam call before the instance goes.
    void AudioFilterInstanceWillRelease();
    // ReleaseMonoInstance once the audio filter no longer uses the instance.
    void ReleaseMonoInstanceAfterFilter();
    void LogException(MonoObject* exception, InstanceID instanceID) const;
    // Frees the managed IDList's handle (its pointer back cleared first);
    // deleteRecord also frees the GUI record.
    void ReleaseGUIState(bool deleteRecord);
    // A destroyed behaviour's Invoke calls leave the delayed-call manager with
    // it instead of waiting there until due.
    void CancelInvokesOfDestroyedBehaviour();
    // The cached method at index on instance (the bound one), through its
    // direct entry when it has one; an exception is logged.
    void InvokeCachedMethod(MonoObject* instance, int index);
    // The manager node of an update hook's method index; null for others.
    BehaviourListNode* GetHookNode(int index);
    // Leaves the started hook's compiled call with its manager, when it has
    // one; ClearDirectCalls takes all three back.
    void OfferDirectCall(MonoObject* instance, int index);
    void ClearDirectCalls();

    // The walk over the script's fields (a seam), while there is an instance.
    template <class TransferFunction> void TransferScriptFields(TransferFunction& transfer)
    {
        void (*walk)(MonoBehaviour&, TransferFunction&) = ScriptFieldWalk(GetScriptComponentSeams(), transfer);
        if (GetRawInstance() != nullptr && walk != nullptr)
            walk(*this, transfer);
    }

    // What every per-frame call reads comes first, next to the object's
    // header, so the calls touch as few cache lines as possible.
    // The script the instance was made for; cleared by ReleaseMonoInstance and
    // by the script's destruction.
    MonoScript* m_BoundScript;
    MonoClass* m_ScriptClass;
    bool m_DidAwake;
    bool m_DidStart;
    bool m_UseGUILayout;
    bool m_IsDestroying;
    int m_ScriptType;
    PPtr<MonoScript> m_Script;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    ListNode<MonoBehaviour> m_GUINode;
    ListNode<MonoBehaviour> m_RenderObjectNode;
    void* m_AudioCustomFilter;
    std::string m_Name;
    List<ListNode<Coroutine>> m_ActiveCoroutines;
    ScriptGUIState* m_GUIState = nullptr;
    // An Invoke was scheduled: only then does destruction search the
    // delayed-call manager for its calls.
    bool m_HasScheduledInvokes = false;
};

// The managed constructor of a ScriptableObject: an object the engine made
// (it carries an instance ID already) is left alone; one made with "new" is
// warned about and, when its class has a usable script, gets a script
// behaviour of its own bound to it (OnEnable, then Awake). Failures are
// logged errors.
void CreateScriptableObjectFromNew(MonoObject* object);

template <class TransferFunction> void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    PPtr<MonoScript> script = m_Script;
    transfer.Transfer(script, "m_Script");
    transfer.Transfer(m_Name, "m_Name", kHideInEditorMask);
    if constexpr (requires { transfer.IsWritingBack(); })
    {
        if (transfer.IsWritingBack())
            SetScriptFromTransfer(script, (transfer.GetFlags() & kThreadedSerialization) != 0);
    }
    else if (transfer.IsReading())
        SetScriptFromTransfer(script, (transfer.GetFlags() & kThreadedSerialization) != 0);
    TransferScriptFields(transfer);
}
