#include "Runtime/Misc/AsyncOperation.h"

#include "Runtime/BaseClasses/Object.h"

AsyncOperation::AsyncOperation()
{
    Retain();
}

AsyncOperation::~AsyncOperation() = default;

void AsyncOperation::Retain()
{
    m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

void AsyncOperation::Release()
{
    // Acquire-release: every other holder's last use of the operation happens
    // before the deleting thread's destructor runs.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

int AsyncOperation::GetRetainCount()
{
    return m_RefCount.load(std::memory_order_acquire);
}

void AsyncOperation::SetCoroutineCallback(CoroutineCallback* continuation, Object* behaviour, void* userData,
                                          CoroutineCleanup* cleanup)
{
    m_CoroutineCallback = continuation;
    m_CoroutineBehaviour = behaviour != nullptr ? behaviour->GetInstanceID() : 0;
    m_CoroutineUserData = userData;
    m_CoroutineCleanup = cleanup;
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;

    // Cleared before anything runs: the continuation may set a new one (a
    // coroutine that waits on this operation again) or call back in here.
    CoroutineCallback* continuation = m_CoroutineCallback;
    CoroutineCleanup* cleanup = m_CoroutineCleanup;
    void* userData = m_CoroutineUserData;
    const InstanceID behaviourID = m_CoroutineBehaviour;
    ClearCoroutineCallback();

    if (Object* behaviour = behaviourID != 0 ? Object::IDToPointer(behaviourID) : nullptr)
        continuation(behaviour, userData);
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::CancelCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;

    CoroutineCleanup* cleanup = m_CoroutineCleanup;
    void* userData = m_CoroutineUserData;
    ClearCoroutineCallback();
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::ClearCoroutineCallback()
{
    m_CoroutineCallback = nullptr;
    m_CoroutineCleanup = nullptr;
    m_CoroutineUserData = nullptr;
    m_CoroutineBehaviour = 0;
}
