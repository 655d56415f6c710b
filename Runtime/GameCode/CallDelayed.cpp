/*
 * Keeps scheduled callbacks in a multiset ordered by due time and, on each Update, runs the due
 * ones whose mode fits the pass. Callbacks and clean-ups may re-enter the manager, so each walk
 * that can remove records links a cursor from its own stack frame into a list, and Remove and
 * ClearAll shift those cursors before records disappear. A repeating call is a chain of records:
 * each run inserts a copy for the next interval and erases itself. User data is released when its
 * last record is cancelled, loses its target or finishes a single run.
 */
#include "Runtime/GameCode/CallDelayed.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"

#include <iterator>

DelayedCallManager::DelayedCallManager(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

DelayedCallManager::~DelayedCallManager()
{
    ClearAll();
}

void DelayedCallManager::CallDelayed(Callback* callback, InstanceID target, float delay, void* userData,
                                     float repeatRate, CleanupUserData* cleanup, int mode)
{
    const TimeManager& timeManager = GetTimeManager();
    // A delay of exactly 0 sorts before the calls that are due now.
    const double offset = delay == 0.0F ? -1.0 : double(delay);

    DelayedCall call;
    // With a current time of 10, a delay of 2.5 gives 12.5 and a delay of 0 gives 9.
    call.time = float(timeManager.GetCurTime() + offset);
    // In frame 100 the flag stores 101, so Update's frame test skips the call for the rest of
    // frame 100. The value -1 passes that test at once.
    call.frame = (mode & kWaitForNextFrame) != 0 ? timeManager.GetFrameCount() + 1 : -1;
    call.repeatRate = repeatRate;
    // A negative rate repeats too: its copy sorts before the current record and so waits for the
    // next Update.
    call.repeat = repeatRate != 0.0F;
    call.mode = mode;
    call.target = target;
    call.timeStamp = m_TimeStamp;
    call.userData = userData;
    call.call = callback;
    call.cleanup = cleanup;
    m_CallObjects.insert(call);
}

void DelayedCallManager::Update(int mask)
{
    const TimeManager& timeManager = GetTimeManager();
    const float time = float(timeManager.GetCurTime());
    const int frame = timeManager.GetFrameCount();
    // Raised before the walk, so a record carrying this number was made after the walk began. The
    // local copy keeps its value when a callback runs a nested Update.
    const int timeStamp = ++m_TimeStamp;

    WalkCursor cursor{m_CallObjects.begin(), m_Cursors};
    m_Cursors = &cursor;
    // The set is sorted by time, so the first later record ends the walk. At time 10, records at 9
    // and 10 are visited and one at 10.5 stops it.
    while (cursor.position != m_CallObjects.end() && !(time < cursor.position->time))
    {
        const Container::iterator it = cursor.position;
        cursor.position = std::next(it);

        const DelayedCall& call = *it;
        // A skipped record stays in the set for a later pass or frame.
        if ((call.mode & mask) == 0 || call.timeStamp == timeStamp || frame < call.frame)
            continue;

        // The target is held by ID, so one destroyed since scheduling is noticed here; its call is
        // dropped with clean-up and never made.
        Object* target = Object::LookupInstanceID(call.target);
        if (target == nullptr)
        {
            Remove(it, true);
        }
        else if (call.repeat)
        {
            // The copy keeps the old time stamp, which lets this same Update run it. Due at 1 with
            // rate 0.5 and the time at 2.2, the call runs for 1, 1.5 and 2, and the copy at 2.5
            // stays.
            DelayedCall next = call;
            next.time = call.time + call.repeatRate;
            if ((call.mode & kWaitForNextFrame) != 0)
                next.frame = frame + 1;
            // A forward step too small to move a float time would make the
            // catch-up below spin for ever: such a call runs once per Update.
            if (call.repeatRate > 0.0F && !(next.time > call.time))
                next.timeStamp = timeStamp;
            m_CallObjects.insert(next);
            // Taken after the insertion: a copy that is still due and sorts
            // right after this record is visited next, so a repeating call
            // catches up on missed intervals. A copy that sorts before this
            // record waits for the next Update.
            cursor.position = std::next(it);
            // No clean-up, because the copy now carries the user data. The copy is already in the
            // set when the callback runs, so a callback can cancel its own repetition.
            Remove(it, false);
            next.call(target, next.userData);
        }
        else
        {
            // Copied because Remove destroys the record that call refers to. The record is gone
            // before the callback runs, so HasDelayedCall no longer reports it there.
            const DelayedCall single = call;
            Remove(it, false);
            single.call(target, single.userData);
            if (single.cleanup != nullptr && single.userData != nullptr)
                single.cleanup(single.userData);
        }
    }
    m_Cursors = cursor.outer;
}

void DelayedCallManager::Remove(Container::iterator it, bool runCleanup)
{
    for (WalkCursor* cursor = m_Cursors; cursor != nullptr; cursor = cursor->outer)
    {
        // Erasing from a multiset invalidates only iterators to the erased element, so only
        // cursors standing on it need to move.
        if (cursor->position == it)
            ++cursor->position;
    }
    // Read before the erase, and called after it, so that a clean-up re-entering the manager finds
    // the set consistent.
    CleanupUserData* cleanup = it->cleanup;
    void* userData = it->userData;
    m_CallObjects.erase(it);
    if (runCleanup && cleanup != nullptr && userData != nullptr)
        cleanup(userData);
}

template <class Predicate> int DelayedCallManager::RemoveMatching(Predicate matches)
{
    int removed = 0;
    WalkCursor cursor{m_CallObjects.begin(), m_Cursors};
    m_Cursors = &cursor;
    while (cursor.position != m_CallObjects.end())
    {
        const Container::iterator it = cursor.position++;
        if (!matches(*it))
            continue;
        // The clean-up may remove further calls; the cursor survives it.
        Remove(it, true);
        // Counts this walk's own removals; calls cancelled from inside a clean-up are not
        // included.
        ++removed;
    }
    m_Cursors = cursor.outer;
    return removed;
}

int DelayedCallManager::CancelCallDelayed(InstanceID target, Callback* callback, ShouldCancelCall* shouldCancel,
                                          void* cancelUserData)
{
    return RemoveMatching(
        [&](const DelayedCall& call)
        {
            // The filter is asked last, so it only sees user data belonging to this target and
            // callback.
            return call.target == target && call.call == callback &&
                   (shouldCancel == nullptr || shouldCancel(call.userData, cancelUserData));
        });
}

int DelayedCallManager::CancelCallDelayedFunction(InstanceID target, Callback* callbackA, Callback* callbackB)
{
    // One walk tests both callbacks, so passing the same one twice still removes and counts each
    // record once.
    return RemoveMatching([&](const DelayedCall& call)
                          { return call.target == target && (call.call == callbackA || call.call == callbackB); });
}

int DelayedCallManager::CancelAllCallDelayed(InstanceID target)
{
    return RemoveMatching([&](const DelayedCall& call) { return call.target == target; });
}

bool DelayedCallManager::HasDelayedCall(InstanceID target, Callback* callback, ShouldCancelCall* shouldCancel,
                                        void* cancelUserData) const
{
    for (const DelayedCall& call : m_CallObjects)
    {
        if (call.target == target && call.call == callback &&
            (shouldCancel == nullptr || shouldCancel(call.userData, cancelUserData)))
            return true;
    }
    return false;
}

void DelayedCallManager::ClearAll()
{
    // The calls leave the manager before any clean-up runs: a clean-up may
    // schedule or cancel calls, and running walks stop here.
    Container pending;
    pending.swap(m_CallObjects);
    for (WalkCursor* cursor = m_Cursors; cursor != nullptr; cursor = cursor->outer)
        cursor->position = m_CallObjects.end();

    // A call scheduled by one of these clean-ups goes into m_CallObjects, not pending, and is
    // still there when ClearAll returns.
    for (const DelayedCall& call : pending)
    {
        if (call.cleanup != nullptr && call.userData != nullptr)
            call.cleanup(call.userData);
    }
}

static Object* ProduceDelayedCallManager(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<DelayedCallManager>(label, mode, __FILE__, __LINE__);
}

void DelayedCallManager::RegisterClass()
{
    RegisterDerivedClass<DelayedCallManager>(&ProduceDelayedCallManager);
}

DelayedCallManager& GetDelayedCallManager()
{
    // The cast is unchecked: the slot must already hold a DelayedCallManager.
    return static_cast<DelayedCallManager&>(GetGameManager(ManagerContext::kDelayedCallManager));
}

void CallDelayed(DelayedCallManager::Callback* callback, InstanceID target, float delay, void* userData,
                 float repeatRate, DelayedCallManager::CleanupUserData* cleanup, int mode)
{
    GetDelayedCallManager().CallDelayed(callback, target, delay, userData, repeatRate, cleanup, mode);
}
