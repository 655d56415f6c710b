#pragma once

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/GameCode/PoolNodeAllocator.h"

#include <set>

class Object;

// The passes of the player loop in which a delayed call may run; a call's
// mode is any combination.
enum DelayedCallMode
{
    // After each fixed step.
    kRunFixedFrameRate = 1 << 0,
    // After the Update behaviours and again after the LateUpdate behaviours.
    kRunDynamicFrameRate = 1 << 1,
    // At the start of the frame, after input and before the fixed steps.
    kRunStartupFrame = 1 << 2,
    // Not a pass: the call may not run before the next frame.
    kWaitForNextFrame = 1 << 3,
    // When a level is unloaded or replaced.
    kAfterLoadingCompleted = 1 << 4,
    // At the end of the frame, after rendering.
    kEndOfFrame = 1 << 5,
};

// Delayed destruction, Invoke and InvokeRepeating.
constexpr int kDelayedCallModeDefault = kRunFixedFrameRate | kRunDynamicFrameRate;

// Runs native callbacks at a later game time, once or repeatedly, on behalf
// of an engine object: script Invoke, coroutine waits, delayed destruction,
// the start-up calls of script components. Calls are never saved. Main thread
// only. Callbacks and clean-ups may schedule and cancel any call, clear them
// all, or run another pass.
class DelayedCallManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager, kClassIDDelayedCallManager, false)

public:
    // The work: target is the live object the call belongs to.
    typedef void Callback(Object* target, void* userData);
    // Releases the user data; runs only when the user data is non-null.
    typedef void CleanupUserData(void* userData);
    // Cancellation filter: (the record's user data, the caller's user data).
    typedef bool ShouldCancelCall(void* callUserData, void* cancelUserData);

    DelayedCallManager(MemLabel label, ObjectCreationMode mode);
    // Runs every pending clean-up (ClearAll).
    ~DelayedCallManager() override;

    // Schedules callback for target after delay seconds of game time (a delay
    // of exactly 0 means due at once, before the calls due now). A non-zero
    // repeatRate repeats the call every repeatRate seconds; mode holds
    // DelayedCallMode bits. Nothing is validated.
    void CallDelayed(Callback* callback, InstanceID target, float delay, void* userData, float repeatRate,
                     CleanupUserData* cleanup, int mode);

    // Runs the due calls whose mode shares a bit with mask. A call made during
    // this Update does not run in it.
    virtual void Update(int mask);

    // Removes the target's calls of callback that shouldCancel accepts (all of
    // them without a filter), with clean-up; returns how many.
    int CancelCallDelayed(InstanceID target, Callback* callback, ShouldCancelCall* shouldCancel, void* cancelUserData);
    // Removes the target's calls of callbackA or callbackB, with clean-up.
    int CancelCallDelayedFunction(InstanceID target, Callback* callbackA, Callback* callbackB);
    // Removes every call of the target, with clean-up.
    int CancelAllCallDelayed(InstanceID target);
    bool HasDelayedCall(InstanceID target, Callback* callback, ShouldCancelCall* shouldCancel,
                        void* cancelUserData) const;
    // Runs the clean-up of every call in time order, then drops them all.
    void ClearAll();

    int GetCallCount() const { return int(m_CallObjects.size()); }

    static void RegisterClass();

private:
    // One scheduled call.
    struct DelayedCall
    {
        // Game time at which the call is due, seconds.
        float time;
        // -1, or the first frame in which the call may run.
        int frame;
        float repeatRate;
        bool repeat;
        int mode;
        InstanceID target;
        // The update counter at insertion: the call is skipped by that Update.
        int timeStamp;
        void* userData;
        Callback* call;
        CleanupUserData* cleanup;

        // Equal times keep their insertion order (the multiset's rule).
        bool operator<(const DelayedCall& other) const { return time < other.time; }
    };
    typedef std::multiset<DelayedCall, std::less<DelayedCall>, PoolNodeAllocator<DelayedCall>> Container;

    // A position of a walk over the calls (an Update or a cancellation).
    // Walks may nest through callbacks and clean-ups; every removal moves the
    // positions of all running walks off the removed record.
    struct WalkCursor
    {
        Container::iterator position;
        WalkCursor* outer;
    };

    // Moves running walks off the record, unlinks it and, with runCleanup,
    // releases its user data.
    void Remove(Container::iterator it, bool runCleanup);
    template <class Predicate> int RemoveMatching(Predicate matches);

    Container m_CallObjects;
    // The innermost running walk; its position is the record it visits next.
    WalkCursor* m_Cursors = nullptr;
    // Incremented at the start of every Update.
    int m_TimeStamp = 0;
};

// The manager of the current run (the manager context's delayed-call slot).
DelayedCallManager& GetDelayedCallManager();

// Schedules a call with the delayed-call manager; see
// DelayedCallManager::CallDelayed.
void CallDelayed(DelayedCallManager::Callback* callback, InstanceID target, float delay, void* userData,
                 float repeatRate, DelayedCallManager::CleanupUserData* cleanup, int mode);
