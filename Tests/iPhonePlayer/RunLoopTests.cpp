/*
 * Checks the run loop, the display link driven by it and the attaching of threads to a scripting
 * domain. In most cases a manual clock stands in for real time: the loop's waits move it forward,
 * so fire times come out exact and nothing really sleeps. Cases queue timers, events and posts,
 * run the loop for a bounded time and compare the order of what fired with the returned result.
 * The cases with a second thread synchronise through the loop itself and join that thread before
 * its results are read.
 */
#include "PlatformDependent/iPhonePlayer/RunLoop.h"

#include "PlatformDependent/iPhonePlayer/DisplayLink.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/ScriptingDomainAttach.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
class RunLoopTest : public testing::Test
{
protected:
    ManualPlatformClock m_Clock;
    // Members are built in this order and destroyed in reverse, so the manual clock is in place
    // before m_Loop is constructed and until after it is destroyed.
    ScopedPlatformClock m_Installed{m_Clock};
    RunLoop m_Loop;
    std::vector<std::string> m_Fired;
};

TEST_F(RunLoopTest, TimersFireOneAtATimeInTimeOrderAndTheWaitMovesAManualClock)
{
    m_Loop.AddTimer(0.3, 0.0, [this] { m_Fired.push_back("c"); });
    m_Loop.AddTimer(0.1, 0.0, [this] { m_Fired.push_back("a"); });
    m_Loop.PerformAfterDelay(0.2, [this] { m_Fired.push_back("b"); });

    // With true the call returns after one source, here at 0.1. With false, below, it goes on to
    // its limit and fires the timers at 0.2 and 0.3 on the way.
    EXPECT_EQ(m_Loop.RunInMode(1.0, true), RunLoop::kRunHandledSource);
    EXPECT_EQ(m_Fired, std::vector<std::string>{"a"});
    EXPECT_NEAR(m_Clock.GetTime(), 0.1, 1e-12);
    EXPECT_EQ(m_Loop.RunInMode(1.0, false), RunLoop::kRunTimedOut);
    EXPECT_EQ(m_Fired, (std::vector<std::string>{"a", "b", "c"}));
    // One-shot timers are gone; nothing is left to wait for.
    EXPECT_EQ(m_Loop.GetNextTimerFireTime(), std::numeric_limits<double>::infinity());
}

TEST_F(RunLoopTest, ARepeatingTimerThatFellBehindSkipsTheTicksItMissed)
{
    int fires = 0;
    m_Loop.AddTimer(0.1, 0.1, [&] { ++fires; });
    // The ticks at 0.1, 0.2, 0.3, 0.4 and 0.5 are all past by now. One fire stands for the five,
    // and the next stays on the original grid at 0.6 rather than moving to 0.65.
    m_Clock.SetTime(0.55);
    EXPECT_EQ(m_Loop.RunInMode(0.0, true), RunLoop::kRunHandledSource);
    EXPECT_EQ(fires, 1);
    EXPECT_NEAR(m_Loop.GetNextTimerFireTime(), 0.6, 1e-9);
    EXPECT_EQ(m_Loop.RunInMode(0.0, true), RunLoop::kRunTimedOut);
}

TEST_F(RunLoopTest, ATimerDoesNotFireInsideItsOwnTask)
{
    int depth = 0;
    int maximumDepth = 0;
    // The nested runs wait as long as the timer's interval, so it comes due again while its task
    // is still running; a re-entry would raise maximumDepth to 2.
    RunLoop::TimerID timer = m_Loop.AddTimer(0.0, 0.001,
                                             [&]
                                             {
                                                 ++depth;
                                                 maximumDepth = std::max(maximumDepth, depth);
                                                 // A nested drain, as a display tick makes: other sources only.
                                                 while (m_Loop.RunInMode(0.001, true) == RunLoop::kRunHandledSource)
                                                 {
                                                 }
                                                 --depth;
                                             });
    m_Loop.RunInMode(0.0, true);
    EXPECT_EQ(maximumDepth, 1);
    // The task refers to locals of this test, while the loop outlives them.
    m_Loop.RemoveTimer(timer);
}

TEST_F(RunLoopTest, EventsAndPostsRunInOrderBeforeTimers)
{
    // Added first but expected last, so the order of adding cannot explain the result.
    m_Loop.AddTimer(0.0, 0.0, [this] { m_Fired.push_back("timer"); });
    m_Loop.InjectEvent([this] { m_Fired.push_back("event"); });
    m_Loop.Post([this] { m_Fired.push_back("post"); }, false);
    m_Loop.RunInMode(0.0, false);
    EXPECT_EQ(m_Fired, (std::vector<std::string>{"event", "post", "timer"}));
}

// A task that posts the next one as it runs, as a download whose bytes keep
// coming does: the loop is never without a queued task.
class EndlessTask
{
public:
    explicit EndlessTask(RunLoop& loop) : m_Loop(loop) {}
    void Start()
    {
        // The queued task points to this object, so the loop must not run it once the object is
        // gone.
        m_Loop.Post([this] { Run(); }, false);
    }
    int GetRuns() const { return m_Runs; }

private:
    void Run()
    {
        ++m_Runs;
        Start();
    }
    RunLoop& m_Loop;
    int m_Runs = 0;
};

TEST_F(RunLoopTest, ADueTimerWaitsOnlyForTheTasksQueuedWhenItWasSeenDue)
{
    EndlessTask endless(m_Loop);
    endless.Start();
    m_Loop.Post([this] { m_Fired.push_back("post"); }, false);
    // Due at once, yet the queue never empties: a loop that served timers only when no task is
    // queued would never fire it.
    m_Loop.AddTimer(0.0, 0.0, [this] { m_Fired.push_back("timer"); });
    // Both queued tasks go first; the task the endless one posted meanwhile
    // waits behind the timer.
    for (int source = 0; source < 3; ++source)
        EXPECT_EQ(m_Loop.RunInMode(0.0, true), RunLoop::kRunHandledSource);
    EXPECT_EQ(m_Fired, (std::vector<std::string>{"post", "timer"}));
    EXPECT_EQ(endless.GetRuns(), 1);
}

TEST_F(RunLoopTest, RunPendingSourcesHandlesWhatWasPendingAndLeavesWhatTheyPost)
{
    EndlessTask endless(m_Loop);
    endless.Start();
    m_Loop.InjectEvent([this] { m_Fired.push_back("event"); });
    m_Loop.AddTimer(0.0, 0.5,
                    [this]
                    {
                        m_Fired.push_back("repeating");
                        m_Loop.PerformAfterDelay(0.0, [this] { m_Fired.push_back("added"); });
                    });
    m_Loop.AddTimer(1.0, 0.0, [this] { m_Fired.push_back("later"); });
    // The three are the event, the endless task and the repeating timer. The timer at 1.0 is not
    // due, and what the sources add while running is left.
    EXPECT_EQ(m_Loop.RunPendingSources(), 3);
    EXPECT_EQ(endless.GetRuns(), 1);
    EXPECT_EQ(m_Fired, (std::vector<std::string>{"event", "repeating"}));
    // The next call serves what the first left, and waits for nothing.
    EXPECT_EQ(m_Loop.RunPendingSources(), 2);
    // The second call served the reposted task and the zero-delay timer; the repeating one is next
    // due at 0.5 and the clock still stands at 0.
    EXPECT_EQ(endless.GetRuns(), 2);
    EXPECT_EQ(m_Fired, (std::vector<std::string>{"event", "repeating", "added"}));
    EXPECT_EQ(m_Clock.GetTime(), 0.0);
}

TEST_F(RunLoopTest, APosterFromAnotherThreadWaitsUntilTheLoopRanItsTask)
{
    std::atomic<bool> returned{false};
    bool ran = false;
    std::thread poster(
        [&]
        {
            EXPECT_TRUE(m_Loop.Post([&] { ran = true; }, true));
            returned = true;
        });
    // The loop sleeps until the post wakes it.
    EXPECT_EQ(m_Loop.RunInMode(std::numeric_limits<double>::infinity(), true), RunLoop::kRunHandledSource);
    // The loop may return before the poster has stored returned, so the join must come before the
    // checks.
    poster.join();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(returned);
}

TEST_F(RunLoopTest, CancellingReleasesAWaitingPosterAndDropsLaterPosts)
{
    std::thread poster([&] { EXPECT_FALSE(m_Loop.Post([] { ADD_FAILURE() << "a dropped task ran"; }, true)); });
    // Let the post arrive (the poster may also come after the cancel: its
    // post is then dropped at once), then drop it without running it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m_Loop.CancelPendingTasks();
    poster.join();
    EXPECT_FALSE(m_Loop.Post([] {}, false));
    EXPECT_EQ(m_Loop.RunInMode(0.0, false), RunLoop::kRunTimedOut);
}

TEST_F(RunLoopTest, StopEndsAWaitFromAnotherThread)
{
    std::thread stopper([&] { m_Loop.Stop(); });
    // Stop may come before this wait begins, so the test also needs an early stop to be kept for
    // the run.
    EXPECT_EQ(m_Loop.RunInMode(std::numeric_limits<double>::infinity(), false), RunLoop::kRunStopped);
    stopper.join();
}

TEST_F(RunLoopTest, DisplayLinkTicksEveryIntervalOfA60HzDisplayUnlessPaused)
{
    std::vector<double> ticks;
    DisplayLink link([&] { ticks.push_back(m_Clock.GetTime()); });
    link.SetFrameInterval(2);
    link.AddToRunLoop(m_Loop);
    // Two frames at 60 Hz are 1/30 s, giving ticks at about 0.033, 0.067 and 0.1; the last falls
    // on the end of the run and still counts.
    m_Loop.RunInMode(0.1, false);
    ASSERT_EQ(ticks.size(), 3u);
    for (size_t index = 0; index < ticks.size(); ++index)
        EXPECT_NEAR(ticks[index], (index + 1) * 2.0 / 60.0, 1e-9);

    link.SetPaused(true);
    m_Loop.RunInMode(0.1, false);
    EXPECT_EQ(ticks.size(), 3u);

    link.SetPaused(false);
    link.SetFrameInterval(0); // becomes 1
    EXPECT_EQ(link.GetFrameInterval(), 1);
    ticks.clear();
    m_Loop.RunInMode(0.05, false);
    ASSERT_GE(ticks.size(), 2u);
    // Only the gap is compared, so the test does not depend on when the first tick after the pause
    // comes.
    EXPECT_NEAR(ticks[1] - ticks[0], 1.0 / 60.0, 1e-9);
    // The count covers the link's whole life: the 3 ticks before the pause and those since ticks
    // was cleared.
    EXPECT_EQ(link.GetTickCount(), 3 + static_cast<int>(ticks.size()));
}
} // namespace

namespace
{
// Global because the attacher below is a lambda without captures and can reach no local counter.
int gAttachments = 0;

TEST(ScriptingDomainAttach, OnlyThreadsOtherThanTheMainOneAreAttached)
{
    GetMainRunLoop(); // this thread is the main one
    // Starts as a non-null address, so the null seen below must have been written by the call.
    void* handle = &gAttachments;
    AttachToScriptingDomainIfNeeded(&handle, nullptr);
    EXPECT_EQ(handle, nullptr) << "no attacher yet";

    SetScriptingDomainAttacher(
        [](void* domain)
        {
            ++gAttachments;
            return domain;
        });
    int domain = 0;
    AttachToScriptingDomainIfNeeded(&handle, &domain);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(gAttachments, 0);
    std::thread([&] { AttachToScriptingDomainIfNeeded(&handle, &domain); }).join();
    EXPECT_EQ(handle, &domain);
    EXPECT_EQ(gAttachments, 1);
    // The attacher outlives this test unless reset, and the first check above relies on there
    // being none.
    SetScriptingDomainAttacher(nullptr);
}
} // namespace
