/*
 * Steps managed enumerators as coroutines: Run calls MoveNext and reads Current, and HandleYield
 * turns the yielded object into the next wait, whose callback leads back to Run. A pending wait
 * holds a reference in m_RefCount, and Release tears the coroutine down when the last one is gone.
 * A record that a managed wrapper still points to outlives that teardown and is deleted by
 * CleanupCoroutineGC. Collected wrappers only queue their records, under a mutex, and
 * ReleaseQueuedCoroutines cleans them up later.
 */
#include "Runtime/Mono/Coroutine.h"

#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingWWW.h"
#include "Runtime/Utilities/LogAssert.h"

#include <atomic>
#include <mutex>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// Counts records, not running coroutines: a finished one still held by its wrapper is included.
std::atomic<int> gLiveCoroutines{0};

// The wait modes of a continuation.
constexpr int kNextFrameMode = kRunDynamicFrameRate | kWaitForNextFrame;

// These direct entries take the enumerator object itself, even a boxed value type, and report a
// throw through the last parameter. The mono_runtime_invoke path needs InvokeTarget instead.
typedef MonoObject* (*ObjectEntry)(MonoObject* instance, MonoException** exception);
typedef MonoBoolean (*BoolEntry)(MonoObject* instance, MonoException** exception);

bool IsOfCommonClass(MonoClass* klass, ScriptingClassIndex index)
{
    MonoClass* common = GetScriptingClassTable().GetClass(index);
    // The last argument makes mono test interfaces too. A class missing from the table matches
    // nothing.
    return common != nullptr && (klass == common || mono_class_is_subclass_of(klass, common, 1));
}

MonoClassField* FindField(MonoClass* klass, const char* name)
{
    // Starts at the object's own class, so a field of a derived class is found before one of its
    // base.
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        if (MonoClassField* field = mono_class_get_field_from_name(current, name))
            return field;
    }
    return nullptr;
}

// The native pointer a managed wrapper (Coroutine, AsyncOperation) holds in
// its "m_Ptr" field; null without one.
void* NativePointerField(MonoObject* object)
{
    MonoClassField* field = GetScriptingNativePtrField(mono_object_get_class(object));
    if (field == nullptr)
        return nullptr;
    void* pointer = nullptr;
    mono_field_get_value(object, field, &pointer);
    return pointer;
}

// What the runtime's invoke takes as the instance of the enumerator's
// methods: a value-type enumerator's own fields, inside its box (pinned by the
// coroutine's handle), else the object.
void* InvokeTarget(MonoObject* enumerator)
{
    return mono_class_is_valuetype(mono_object_get_class(enumerator)) ? mono_object_unbox(enumerator) : enumerator;
}

// The records whose managed wrapper was finalized, in the order they came,
// linked through the records themselves: the finalizer thread queues a record
// without allocating.
std::mutex gReleaseQueueMutex;
Coroutine* gReleaseQueueFirst = nullptr;
Coroutine* gReleaseQueueLast = nullptr;
} // namespace

Coroutine::Coroutine() : m_Node(this)
{
    ++gLiveCoroutines;
}

Coroutine::~Coroutine()
{
    --gLiveCoroutines;
}

int Coroutine::GetLiveCount()
{
    return gLiveCoroutines.load();
}

void Coroutine::ScheduleNextFrame(int mode, float delay)
{
    // This reference belongs to the delayed call, which gives it back through Release as its
    // clean-up. m_Behaviour must be set, since its instance ID ties the call to it.
    ++m_RefCount;
    CallDelayed(&Coroutine::ContinueCoroutine, m_Behaviour->GetInstanceID(), delay, this, 0.0f, &Coroutine::Release,
                mode);
}

void Coroutine::Run(Coroutine* coroutine)
{
    // Run's own reference keeps the record alive while managed code runs, as that code may stop
    // this very coroutine.
    ++coroutine->m_RefCount;
    MonoObject* exception = nullptr;
    bool keepRunning = false;
    if (coroutine->m_MoveNextEntry != nullptr)
    {
        MonoException* thrown = nullptr;
        keepRunning =
            reinterpret_cast<BoolEntry>(coroutine->m_MoveNextEntry)(coroutine->m_CoroutineEnumerator, &thrown) != 0;
        exception = reinterpret_cast<MonoObject*>(thrown);
    }
    else
    {
        MonoObject* result = mono_runtime_invoke(coroutine->m_MoveNext, InvokeTarget(coroutine->m_CoroutineEnumerator),
                                                 nullptr, &exception);
        // MoveNext answers a boxed bool; after a throw there is no result to unbox.
        keepRunning = exception == nullptr && result != nullptr && *static_cast<bool*>(mono_object_unbox(result));
    }
    // Read before Release, which may delete the record. With one delayed call as the other holder
    // the count is 2 here; if that holder let go during the step it is 1, Release takes it to 0,
    // and the record must not be touched again.
    const int countAfterStep = coroutine->m_RefCount;
    Release(coroutine);
    // Every other holder let go while the enumerator ran: it was stopped.
    if (countAfterStep == 1)
        return;

    MonoBehaviour* owner = coroutine->m_Behaviour;
    if (exception != nullptr)
    {
        // A throw ends the coroutine: no new wait is set up, so it is torn down when its remaining
        // holder releases it. A coroutine waiting for it is then let go in Release, not resumed.
        LogScriptingException(exception, owner != nullptr ? owner->GetInstanceID() : 0, nullptr);
        return;
    }
    if (!keepRunning)
    {
        if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
        {
            // The waiter is resumed at once, inside this call. Both links are cleared first, so
            // that it can start a new wait during its step and no teardown follows an old link.
            // The Release afterwards gives back the reference HandleYield took for the wait.
            waiter->m_WaitingFor = nullptr;
            coroutine->m_ContinueWhenFinished = nullptr;
            if (waiter->m_Behaviour != nullptr)
                Run(waiter);
            Release(waiter);
        }
        return;
    }
    // Without a behaviour there is nothing to tie a further wait to.
    if (owner == nullptr)
        return;

    MonoObject* yielded = nullptr;
    if (coroutine->m_CurrentEntry != nullptr)
    {
        MonoException* thrown = nullptr;
        yielded = reinterpret_cast<ObjectEntry>(coroutine->m_CurrentEntry)(coroutine->m_CoroutineEnumerator, &thrown);
        exception = reinterpret_cast<MonoObject*>(thrown);
    }
    else
        yielded = mono_runtime_invoke(coroutine->m_Current, InvokeTarget(coroutine->m_CoroutineEnumerator), nullptr,
                                      &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, owner->GetInstanceID(), nullptr);
        return;
    }
    coroutine->HandleYield(yielded);
}

// Picks the next wait by the class of the yielded object. An object that fits none of the classes,
// such as a boxed number, waits one frame just like null.
void Coroutine::HandleYield(MonoObject* yielded)
{
    if (yielded == nullptr)
    {
        ScheduleNextFrame(kNextFrameMode, 0.0f);
        return;
    }
    MonoClass* klass = mono_object_get_class(yielded);
    if (IsOfCommonClass(klass, kScriptingWaitForSeconds))
    {
        float seconds = 0.0f;
        if (MonoClassField* field = FindField(klass, "m_Seconds"))
            mono_field_get_value(yielded, field, &seconds);
        // A delay of 0, also used when the field is not found, still waits for the next frame
        // because of the mode.
        ScheduleNextFrame(kNextFrameMode, seconds);
        return;
    }
    if (IsOfCommonClass(klass, kScriptingWaitForFixedUpdate))
    {
        ScheduleNextFrame(kRunFixedFrameRate, 0.0f);
        return;
    }
    if (IsOfCommonClass(klass, kScriptingWaitForEndOfFrame))
    {
        ScheduleNextFrame(kEndOfFrame, 0.0f);
        return;
    }
    if (IsOfCommonClass(klass, kScriptingCoroutine))
    {
        Coroutine* other = static_cast<Coroutine*>(NativePointerField(yielded));
        // Nothing is left to wait for, so the coroutine goes on at once through a nested Run
        // instead of losing a frame.
        if (other == nullptr || other->m_DoneRunning)
        {
            Run(this);
            return;
        }
        if (other->m_ContinueWhenFinished == nullptr)
        {
            // While it waits, this coroutine has no delayed call to hold it, so the link carries a
            // reference. It is given back when the other coroutine finishes or is torn down.
            ++m_RefCount;
            other->m_ContinueWhenFinished = this;
            m_WaitingFor = other;
            return;
        }
        LogMessage("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait "
                   "for another coroutine!",
                   0, __FILE__, __LINE__, kLogEngineLog, m_Behaviour->GetInstanceID(), 0);
        return;
    }
    if (GetScriptingClassTable().GetClass(kScriptingWWW) != nullptr && IsOfCommonClass(klass, kScriptingWWW))
    {
        // Taken before the call, because the wait gives it back through Release. If no wait was
        // made, a plain decrement is enough: Run gets here only when another holder was left after
        // the step.
        ++m_RefCount;
        if (!CoroutineWaitForWWW(yielded, &Coroutine::ContinueCoroutine, m_Behaviour, this, &Coroutine::Release))
            --m_RefCount;
        return;
    }
    if (IsOfCommonClass(klass, kScriptingAsyncOperation))
    {
        if (AsyncOperation* operation = static_cast<AsyncOperation*>(NativePointerField(yielded)))
        {
            if (operation->IsDone())
            {
                ScheduleNextFrame(kNextFrameMode, 0.0f);
                return;
            }
            if (!operation->HasCoroutineCallback())
            {
                // The references go both ways: the operation gets one to this record, returned
                // through Release, and the record keeps one to the operation so that its teardown
                // can detach the callback.
                ++m_RefCount;
                operation->SetCoroutineCallback(&Coroutine::ContinueCoroutine, m_Behaviour, this, &Coroutine::Release);
                operation->Retain();
                m_AsyncOperation = operation;
                return;
            }
            ErrorStringObject("This asynchronous operation is already being yielded from another coroutine. An "
                              "asynchronous operation can only be yielded once.",
                              m_Behaviour->GetInstanceID());
            ScheduleNextFrame(kNextFrameMode, 0.0f);
            return;
        }
    }
    ScheduleNextFrame(kNextFrameMode, 0.0f);
}

void Coroutine::ContinueCoroutine(Object* behaviour, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // Steps the enumerator only for the behaviour that owns the coroutine; null or another
    // behaviour is reported instead.
    if (behaviour != nullptr && static_cast<Object*>(coroutine->m_Behaviour) == behaviour)
        Run(coroutine);
    else
        ErrorString("Coroutine continue failure");
}

void Coroutine::Release(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (--coroutine->m_RefCount > 0)
        return;
    // Lets a coroutine that later yields this one through its wrapper go on at once instead of
    // waiting for an end that has already come.
    coroutine->m_DoneRunning = true;
    if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
    {
        // The waiter is not run here; it loses the reference of its wait and, without another
        // holder, is torn down as well. The links are cleared first so that its teardown does not
        // reach back into this record.
        coroutine->m_ContinueWhenFinished = nullptr;
        waiter->m_WaitingFor = nullptr;
        Release(waiter);
    }
    if (Coroutine* awaited = coroutine->m_WaitingFor)
    {
        // Empties the awaited coroutine's slot, so that its end does not resume this record.
        awaited->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitingFor = nullptr;
    }
    coroutine->m_Node.RemoveFromList();
    if (AsyncOperation* operation = coroutine->m_AsyncOperation)
    {
        coroutine->m_AsyncOperation = nullptr;
        // The operation may outlive this record, so its callback is removed before the reference
        // is given back.
        operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    if (coroutine->m_CoroutineEnumeratorGCHandle != 0)
    {
        // The handle kept the enumerator alive and in place; without it the raw pointer means
        // nothing and is cleared too.
        mono_gchandle_free(coroutine->m_CoroutineEnumeratorGCHandle);
        coroutine->m_CoroutineEnumeratorGCHandle = 0;
        coroutine->m_CoroutineEnumerator = nullptr;
    }
    // With a wrapper the record stays, so that the wrapper's pointer remains valid until
    // CleanupCoroutineGC.
    if (!coroutine->m_IsReferencedByMono)
        delete coroutine;
}

void Coroutine::CleanupCoroutineGC(Coroutine* coroutine)
{
    if (coroutine == nullptr || !coroutine->m_IsReferencedByMono)
        return;
    if (coroutine->m_RefCount > 0)
    {
        // Still held by a wait: only the flag is cleared, and the last Release then deletes the
        // record.
        coroutine->m_IsReferencedByMono = false;
        return;
    }
    if (coroutine->m_Node.IsInList())
    {
        ErrorString("coroutine->m_Node.is_attached()");
        coroutine->m_Node.RemoveFromList();
    }
    delete coroutine;
}

MonoObject* CreateManagedCoroutine(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return nullptr;
    MonoClass* klass = GetScriptingClassTable().GetClass(kScriptingCoroutine);
    if (klass == nullptr)
        return nullptr;
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    MonoClassField* field = GetScriptingNativePtrField(klass);
    if (field == nullptr)
        return nullptr;
    mono_field_set_value(object, field, &coroutine);
    // Set only once the wrapper holds the pointer. The early null returns leave the flag as it
    // was, so a record without a wrapper is still deleted by Release.
    coroutine->m_IsReferencedByMono = true;
    MarkOwnedByManagedObject(coroutine);
    return object;
}

void QueueCoroutineRelease(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    std::lock_guard<std::mutex> lock(gReleaseQueueMutex);
    coroutine->m_NextCollected = nullptr;
    if (gReleaseQueueLast != nullptr)
        gReleaseQueueLast->m_NextCollected = coroutine;
    else
        gReleaseQueueFirst = coroutine;
    gReleaseQueueLast = coroutine;
}

void ReleaseQueuedCoroutines()
{
    Coroutine* queued = nullptr;
    {
        // Takes the whole list in one step and cleans up outside the lock, so that the finalizer
        // thread can go on queueing. Records queued meanwhile wait for the next call.
        std::lock_guard<std::mutex> lock(gReleaseQueueMutex);
        queued = gReleaseQueueFirst;
        gReleaseQueueFirst = nullptr;
        gReleaseQueueLast = nullptr;
    }
    while (queued != nullptr)
    {
        // The clean-up may delete the record.
        Coroutine* next = queued->m_NextCollected;
        Coroutine::CleanupCoroutineGC(queued);
        queued = next;
    }
}

void DropQueuedCoroutines()
{
    ReleaseQueuedCoroutines();
}

void InstallCoroutineSeams()
{
    // Fills the function slots through which script components start and stop coroutines and the
    // player loop empties the release queue.
    ScriptComponentSeams& seams = GetScriptComponentSeams();
    seams.startCoroutineFromReturnValue = [](MonoBehaviour& behaviour, MonoMethod* method, MonoObject* value)
    { behaviour.StartCoroutineFromReturnValue(method, value); };
    seams.stopAllCoroutines = [](MonoBehaviour& behaviour) { behaviour.StopAllCoroutines(); };
    GetPlayerLoopSeams().releaseCollectedCoroutines = &ReleaseQueuedCoroutines;
}
