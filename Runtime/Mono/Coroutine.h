#pragma once

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class AsyncOperation;
class MonoBehaviour;
class Object;
class Coroutine;
MonoObject* CreateManagedCoroutine(Coroutine* coroutine);

// The native record of a running script coroutine: the enumerator the engine
// steps, who owns it and what it waits for. Reference counted because the
// owner's list, a pending continuation, a waiting coroutine, an awaited
// operation and a managed Coroutine object can all hold it. Every pending
// continuation holds one reference. Main thread only; the managed wrapper's
// finalizer only queues the record (QueueCoroutineRelease).
class Coroutine
{
public:
    Coroutine();
    ~Coroutine();
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    // Steps the enumerator once and schedules the continuation for what it
    // yielded.
    static void Run(Coroutine* coroutine);
    // The delayed-call continuation: runs the coroutine when behaviour is its
    // owner, logs "Coroutine continue failure" otherwise.
    static void ContinueCoroutine(Object* behaviour, void* coroutine);
    // Drops one reference; the last one unhooks the record and deletes it
    // unless a managed wrapper still points at it.
    static void Release(void* coroutine);
    // The managed wrapper is gone.
    static void CleanupCoroutineGC(Coroutine* coroutine);

    bool IsDone() const { return m_DoneRunning; }
    int GetRefCount() const { return m_RefCount; }
    MonoMethod* GetMethod() const { return m_Method; }

    // Records alive now (tests and leak checks).
    static int GetLiveCount();

private:
    friend class MonoBehaviour;
    friend MonoObject* CreateManagedCoroutine(Coroutine* coroutine);
    friend void QueueCoroutineRelease(Coroutine* coroutine);
    friend void ReleaseQueuedCoroutines();

    void ScheduleNextFrame(int mode, float delay);
    void HandleYield(MonoObject* yielded);

    MonoObject* m_CoroutineEnumerator = nullptr;
    uint32_t m_CoroutineEnumeratorGCHandle = 0;
    MonoMethod* m_Method = nullptr;
    MonoMethod* m_MoveNext = nullptr;
    MonoMethod* m_Current = nullptr;
    void* m_MoveNextEntry = nullptr;
    void* m_CurrentEntry = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    int m_RefCount = 1;
    bool m_IsReferencedByMono = false;
    bool m_DoneRunning = false;
    Coroutine* m_WaitingFor = nullptr;
    Coroutine* m_ContinueWhenFinished = nullptr;
    AsyncOperation* m_AsyncOperation = nullptr;
    ListNode<Coroutine> m_Node;
    // The next record in the queue of those whose managed wrapper was
    // finalized (QueueCoroutineRelease); guarded by the queue's mutex.
    Coroutine* m_NextCollected = nullptr;
};

// A new managed OrvexEngine.Coroutine pointing at the record; null for null.
MonoObject* CreateManagedCoroutine(Coroutine* coroutine);

// The managed wrapper's finalizer (any thread): hands the record to the main
// thread's queue, without allocating.
void QueueCoroutineRelease(Coroutine* coroutine);
// Main thread, once a frame before the first delayed-call pass: runs
// Coroutine::CleanupCoroutineGC for every queued record.
void ReleaseQueuedCoroutines();
// Engine clean-up: empties the queue, dropping what remains.
void DropQueuedCoroutines();

// Fills the script component's coroutine seams.
void InstallCoroutineSeams();
