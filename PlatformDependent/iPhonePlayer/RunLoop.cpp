#include "PlatformDependent/iPhonePlayer/RunLoop.h"

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <limits>
#include <map>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr double kNever = std::numeric_limits<double>::infinity();

// The rendezvous of a poster that waits until its task ran or was dropped.
struct Completion
{
    std::mutex mutex;
    std::condition_variable condition;
    bool finished = false;
    bool ran = false;

    void Finish(bool taskRan)
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        ran = taskRan;
        condition.notify_all();
    }
};

struct QueuedTask
{
    RunLoop::Task task;
    std::shared_ptr<Completion> completion; // null: nobody waits
};

struct Timer
{
    double fireTime = 0.0;
    double interval = 0.0;
    RunLoop::Task task;
    bool firing = false;
    bool removed = false;
    // The RunPendingSources call that found the timer due, 0 for none.
    long pendingCall = 0;
};

double Now()
{
    return GetPlatformClock().GetTimeSinceStartup();
}

// The due timer (fire time at most now, not firing, not removed) with the
// earliest fire time, the first created among equals; null when none is due.
std::pair<RunLoop::TimerID, std::shared_ptr<Timer>>
EarliestDueTimer(const std::map<RunLoop::TimerID, std::shared_ptr<Timer>>& timers, double now)
{
    std::pair<RunLoop::TimerID, std::shared_ptr<Timer>> due{0, nullptr};
    for (const auto& [id, timer] : timers)
    {
        if (timer->firing || timer->removed || timer->fireTime > now)
            continue;
        if (due.second == nullptr || timer->fireTime < due.second->fireTime)
            due = {id, timer};
    }
    return due;
}

// Moves a repeating timer to its next tick after now (a one-shot one is
// removed), then runs its task.
void FireTimer(std::map<RunLoop::TimerID, std::shared_ptr<Timer>>& timers, RunLoop::TimerID id,
               const std::shared_ptr<Timer>& timer, double now)
{
    if (timer->interval > 0.0)
    {
        timer->fireTime += timer->interval;
        if (timer->fireTime <= now)
            timer->fireTime += std::floor((now - timer->fireTime) / timer->interval + 1.0) * timer->interval;
    }
    else
    {
        timer->removed = true;
    }
    timer->firing = true;
    timer->task();
    timer->firing = false;
    if (timer->removed)
        timers.erase(id);
}
} // namespace

struct RunLoop::State
{
    std::thread::id owner = std::this_thread::get_id();
    // Timers by ID; IDs grow, so equal fire times go in creation order.
    std::map<TimerID, std::shared_ptr<Timer>> timers;
    TimerID nextTimerID = 1;

    std::mutex queueMutex;
    std::deque<QueuedTask> queue;
    bool cancelled = false;
    std::atomic<bool> stopRequested{false};
    // Queued tasks still to be handled before the due timer HandleOneSource
    // saw; -1 while it saw none.
    long tasksAheadOfDueTimer = -1;
    // Calls of RunPendingSources so far, numbering their timer marks.
    long pendingSourcesCalls = 0;

    // The self-pipe a wait polls: posts, stops and signal handlers write a byte.
    int wakeRead = -1;
    int wakeWrite = -1;
    // Set with every byte written: a wait that need not block reads the pipe
    // only when it holds something.
    std::atomic<bool> wakePending{false};
};

RunLoop::RunLoop() : m_State(std::make_unique<State>())
{
    int descriptors[2];
    if (pipe2(descriptors, O_CLOEXEC | O_NONBLOCK) == 0)
    {
        m_State->wakeRead = descriptors[0];
        m_State->wakeWrite = descriptors[1];
    }
}

RunLoop::~RunLoop()
{
    CancelPendingTasks();
    if (m_State->wakeRead >= 0)
        close(m_State->wakeRead);
    if (m_State->wakeWrite >= 0)
        close(m_State->wakeWrite);
}

RunLoop::TimerID RunLoop::AddTimer(double fireTime, double interval, Task task)
{
    auto timer = std::make_shared<Timer>();
    timer->fireTime = fireTime;
    timer->interval = interval > 0.0 ? interval : 0.0;
    timer->task = std::move(task);
    const TimerID id = m_State->nextTimerID++;
    m_State->timers.emplace(id, std::move(timer));
    return id;
}

void RunLoop::RemoveTimer(TimerID timer)
{
    auto found = m_State->timers.find(timer);
    if (found == m_State->timers.end())
        return;
    // A timer removed from its own task is erased once the task returns.
    found->second->removed = true;
    if (!found->second->firing)
        m_State->timers.erase(found);
}

void RunLoop::SetTimerInterval(TimerID timer, double interval)
{
    auto found = m_State->timers.find(timer);
    if (found == m_State->timers.end() || interval <= 0.0)
        return;
    Timer& entry = *found->second;
    // fireTime holds the next fire: one old interval after the last.
    const double lastFire = entry.fireTime - entry.interval;
    entry.interval = interval;
    entry.fireTime = lastFire + interval;
}

RunLoop::TimerID RunLoop::PerformAfterDelay(double delay, Task task)
{
    return AddTimer(Now() + delay, 0.0, std::move(task));
}

void RunLoop::InjectEvent(Task task)
{
    Post(std::move(task), false);
}

bool RunLoop::Post(Task task, bool waitUntilDone)
{
    if (waitUntilDone && IsLoopThread())
    {
        task();
        return true;
    }
    std::shared_ptr<Completion> completion = waitUntilDone ? std::make_shared<Completion>() : nullptr;
    {
        std::lock_guard<std::mutex> lock(m_State->queueMutex);
        if (m_State->cancelled)
            return false;
        m_State->queue.push_back(QueuedTask{std::move(task), completion});
    }
    WakeUp();
    if (completion == nullptr)
        return true;
    std::unique_lock<std::mutex> lock(completion->mutex);
    completion->condition.wait(lock, [&] { return completion->finished; });
    return completion->ran;
}

void RunLoop::CancelPendingTasks()
{
    std::deque<QueuedTask> dropped;
    {
        std::lock_guard<std::mutex> lock(m_State->queueMutex);
        m_State->cancelled = true;
        dropped.swap(m_State->queue);
    }
    for (QueuedTask& entry : dropped)
    {
        if (entry.completion != nullptr)
            entry.completion->Finish(false);
    }
}

void RunLoop::Stop()
{
    m_State->stopRequested.store(true);
    WakeUp();
}

void RunLoop::WakeUp()
{
    if (m_State->wakeWrite < 0)
        return;
    m_State->wakePending.store(true);
    const char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] ssize_t written = write(m_State->wakeWrite, &byte, 1);
}

bool RunLoop::IsLoopThread() const
{
    return std::this_thread::get_id() == m_State->owner;
}

double RunLoop::GetNextTimerFireTime() const
{
    double next = kNever;
    for (const auto& [id, timer] : m_State->timers)
    {
        if (!timer->firing && !timer->removed && timer->fireTime < next)
            next = timer->fireTime;
    }
    return next;
}

bool RunLoop::HandleOneSource()
{
    // Queued tasks and events go before timers, but only those queued by the
    // time a timer is first seen due; later ones wait behind it. A queue that
    // never empties (a download whose bytes keep coming) so cannot hold a due
    // timer, such as the display's tick, back.
    const double now = Now();
    const auto [dueID, due] = EarliestDueTimer(m_State->timers, now);
    if (due == nullptr)
    {
        m_State->tasksAheadOfDueTimer = -1;
        return HandleQueuedTask();
    }
    if (m_State->tasksAheadOfDueTimer < 0)
    {
        std::lock_guard<std::mutex> lock(m_State->queueMutex);
        m_State->tasksAheadOfDueTimer = long(m_State->queue.size());
    }
    if (m_State->tasksAheadOfDueTimer > 0 && HandleQueuedTask())
    {
        --m_State->tasksAheadOfDueTimer;
        return true;
    }
    m_State->tasksAheadOfDueTimer = -1;
    FireTimer(m_State->timers, dueID, due, now);
    return true;
}

bool RunLoop::HandleQueuedTask()
{
    QueuedTask queued;
    {
        std::lock_guard<std::mutex> lock(m_State->queueMutex);
        if (m_State->queue.empty())
            return false;
        queued = std::move(m_State->queue.front());
        m_State->queue.pop_front();
    }
    queued.task();
    if (queued.completion != nullptr)
        queued.completion->Finish(true);
    return true;
}

void RunLoop::Wait(double untilTime)
{
    PlatformClock& clock = GetPlatformClock();
    int timeoutMilliseconds = -1;
    if (std::isfinite(untilTime))
    {
        const double seconds = untilTime - clock.GetTimeSinceStartup();
        if (!clock.IsRealTime())
        {
            // Nothing to wait for in real time: move the clock on; a post
            // from another thread meanwhile is seen by the next look.
            clock.Sleep(seconds);
            if (m_State->wakePending.exchange(false))
                DrainWakeUps();
            return;
        }
        timeoutMilliseconds = seconds > 0.0 ? static_cast<int>(std::ceil(seconds * 1000.0)) : 0;
    }
    if (m_State->wakeRead < 0)
    {
        // No pipe: look at the sources again every millisecond.
        if (timeoutMilliseconds != 0)
            usleep(1000);
        return;
    }
    pollfd entry{m_State->wakeRead, POLLIN, 0};
    if (poll(&entry, 1, timeoutMilliseconds) > 0)
    {
        m_State->wakePending.store(false);
        DrainWakeUps();
    }
}

void RunLoop::DrainWakeUps()
{
    if (m_State->wakeRead < 0)
        return;
    char buffer[64];
    while (read(m_State->wakeRead, buffer, sizeof(buffer)) > 0)
    {
    }
}

RunLoop::RunResult RunLoop::RunInMode(double seconds, bool returnAfterSourceHandled)
{
    const double deadline = std::isfinite(seconds) ? Now() + seconds : kNever;
    for (;;)
    {
        if (m_State->stopRequested.exchange(false))
            return kRunStopped;
        if (HandleOneSource())
        {
            if (returnAfterSourceHandled)
                return kRunHandledSource;
            continue;
        }
        if (Now() >= deadline)
            return kRunTimedOut;
        {
            // A post between the look above and the wait leaves a byte in
            // the pipe, so the wait cannot miss it.
            std::lock_guard<std::mutex> lock(m_State->queueMutex);
            if (!m_State->queue.empty() || m_State->stopRequested)
                continue;
        }
        const double next = GetNextTimerFireTime();
        Wait(next < deadline ? next : deadline);
    }
}

int RunLoop::RunPendingSources()
{
    // The timers due now are marked with this call's number before anything
    // runs: one a task adds or moves waits for the next call, and a nested
    // call marks (and fires) what it finds due without confusing this one.
    // Nothing is allocated, so a frame's drain allocates nothing.
    const double now = Now();
    const long call = ++m_State->pendingSourcesCalls;
    for (const auto& [id, timer] : m_State->timers)
    {
        if (!timer->firing && !timer->removed && timer->fireTime <= now)
            timer->pendingCall = call;
    }
    size_t queued;
    {
        std::lock_guard<std::mutex> lock(m_State->queueMutex);
        queued = m_State->queue.size();
    }
    int handled = 0;
    // A cancel meanwhile empties the queue: fewer may be left than counted.
    for (; size_t(handled) < queued && HandleQueuedTask(); ++handled)
    {
    }
    // The marked timers, earliest first, each once.
    for (;;)
    {
        RunLoop::TimerID firstID = 0;
        std::shared_ptr<Timer> first;
        for (const auto& [id, timer] : m_State->timers)
        {
            if (timer->pendingCall == call && !timer->firing && !timer->removed &&
                (first == nullptr || timer->fireTime < first->fireTime))
            {
                first = timer;
                firstID = id;
            }
        }
        if (first == nullptr)
            break;
        first->pendingCall = 0;
        FireTimer(m_State->timers, firstID, first, now);
        ++handled;
    }
    return handled;
}

RunLoop& GetMainRunLoop()
{
    // Never destroyed: a poster on another thread may still hold it while the
    // process ends.
    static RunLoop* loop = new RunLoop();
    return *loop;
}
