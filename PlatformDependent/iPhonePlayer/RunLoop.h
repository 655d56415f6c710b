#pragma once

// The main run loop of the host framework: the one place where the main
// thread waits for and handles its sources, one source at a time. Sources are
// timers (repeating or one-shot, which delayed performs are), tasks posted from
// any thread (optionally waiting until the main thread ran them) and events
// injected on the main thread. Tasks and events run in the order they came,
// before timers, except that a due timer waits only for the tasks queued when
// the loop first saw it due: sources that keep coming cannot starve a timer.
// Time is the installed PlatformClock's, so a manual clock drives every timer;
// with a manual clock a wait for a timer advances the clock instead of
// blocking.
//
// Timers, events and running belong to the thread that runs the loop; Post,
// WakeUp and Stop may be called from any thread, WakeUp and Stop also from a
// signal handler.

#include <functional>
#include <memory>

class RunLoop
{
public:
    typedef std::function<void()> Task;
    typedef int TimerID;

    enum RunResult
    {
        kRunStopped = 2,
        kRunTimedOut = 3,
        kRunHandledSource = 4,
    };

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // A timer first due at fireTime (clock seconds); it repeats every
    // interval seconds when interval is above 0. A repeating timer that fell
    // behind skips the ticks it missed. A timer never fires while its own task
    // runs (a nested run of the loop inside it skips it).
    TimerID AddTimer(double fireTime, double interval, Task task);
    void RemoveTimer(TimerID timer);
    // Changes a repeating timer's interval; the next fire is one new interval
    // after its last fire (or after now when it never fired).
    void SetTimerInterval(TimerID timer, double interval);
    // A one-shot timer delay seconds from now.
    TimerID PerformAfterDelay(double delay, Task task);

    // Queues an event, handled after the events and tasks queued before it.
    void InjectEvent(Task task);
    // Queues a task from any thread. With waitUntilDone the caller blocks
    // until the task ran or was dropped (Cancel); from the loop's own thread
    // such a task runs at once. Answers false when the task was dropped.
    bool Post(Task task, bool waitUntilDone);
    // Drops every queued task and event and releases their waiting posters;
    // later posts are dropped too. Used when the application ends.
    void CancelPendingTasks();

    // Handles sources for at most seconds (clock time); with
    // returnAfterSourceHandled it returns after the first handled source.
    // Returns kRunStopped when Stop was called (the request is consumed).
    RunResult RunInMode(double seconds, bool returnAfterSourceHandled);
    // Handles the tasks and events queued before the call and the timers due
    // when it began, each once, then returns without waiting; what they (or
    // other threads) queue meanwhile waits for the next call. For a caller
    // that must get back to its own work, such as a frame, however fast the
    // sources keep coming. Answers how many sources it handled.
    int RunPendingSources();
    // Asks the running loop to return; any thread, async-signal safe.
    void Stop();
    // Interrupts a wait so the loop looks at its sources again; async-signal
    // safe.
    void WakeUp();

    // Whether the caller is the thread that created the loop.
    bool IsLoopThread() const;

    // The clock time of the earliest timer that may fire, or infinity.
    double GetNextTimerFireTime() const;

private:
    struct State;
    bool HandleOneSource();
    bool HandleQueuedTask();
    void Wait(double untilTime);
    void DrainWakeUps();

    std::unique_ptr<State> m_State;
};

// The main thread's run loop, made by the first call (which must come from the
// main thread). It lives until the process ends.
RunLoop& GetMainRunLoop();
