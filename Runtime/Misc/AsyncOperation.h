#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

#include <atomic>

class Object;

// The handle of work that finishes later (a level load, a user-authorization
// request). The producer, the script object wrapping the handle and a
// coroutine waiting on it may each hold a reference, so the handle is
// reference-counted atomically and deleted by the last Release.
// The producer completes it on the main thread by running, at most once, the
// continuation that resumes the waiting coroutine. Subclasses are made with
// new and never destroyed other than through Release.
class AsyncOperation
{
public:
    // Resumes the waiting coroutine. behaviour is the coroutine's script
    // component, alive at the time of the call.
    typedef void CoroutineCallback(Object* behaviour, void* userData);
    // Releases what the continuation needed (the coroutine).
    typedef void CoroutineCleanup(void* userData);

    // The creator holds the first reference.
    AsyncOperation();
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual bool IsDone() = 0;
    // From 0 to 1.
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int /*priority*/) {}

    // Any thread.
    void Retain();
    // Any thread. The release that drops the count to 0 deletes the operation;
    // the caller must not touch it afterwards.
    void Release();
    int GetRetainCount();

    // Main thread. Stores the continuation, the coroutine's component (kept as
    // its instance ID; null gives 0), the user data and the clean-up. All
    // nulls clear a waiting coroutine without running anything.
    void SetCoroutineCallback(CoroutineCallback* continuation, Object* behaviour, void* userData,
                              CoroutineCleanup* cleanup);
    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }
    // Main thread. With a continuation set: resumes the coroutine when its
    // component is still alive, then runs the clean-up in any case and clears
    // the continuation, so that the continuation runs at most once.
    void InvokeCoroutine();
    // Main thread. With a continuation set: runs the clean-up without resuming
    // and clears the continuation.
    void CancelCoroutine();

protected:
    virtual ~AsyncOperation();

private:
    void ClearCoroutineCallback();

    std::atomic<int> m_RefCount{0};
    CoroutineCallback* m_CoroutineCallback = nullptr;
    CoroutineCleanup* m_CoroutineCleanup = nullptr;
    void* m_CoroutineUserData = nullptr;
    InstanceID m_CoroutineBehaviour = 0;
};
