/*
 * Runs small entry functions on a thread wrapper and checks its life cycle, stack, name, priority
 * and identity queries. An entry either writes what it sees into a record owned by the test, polls
 * the quit flag, or blocks on a semaphore until the test signals it. Records are read only after
 * the thread was joined, and what an entry points to has to outlive that join. The arithmetic for
 * priorities and sleep times is checked from tables, without starting a thread.
 */
#include "Runtime/Threads/Thread.h"

#include "Runtime/Allocator/LeakCheck.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Semaphore.h"
#include "Tests/Threads/LogRecorder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <thread>

namespace
{
// What an entry function saw on its own thread.
struct EntryRecord
{
    void* userData = nullptr;
    // Starts as true so that an entry that never ran fails the check.
    bool onMainThread = true;
    size_t tempUsedBeforeAllocation = 0;
    size_t tempUsedWithAllocation = 0;
    size_t stackSize = 0;
    // Room for the 15 characters the system keeps and the terminating null.
    char systemName[16] = {};
    // Stays -1 when the scheduling query fails, which no expected policy matches.
    int policy = -1;
    int schedulingPriority = -1;
};

struct EntryContext
{
    EntryRecord record;
    // When set, the entry waits on it before recording its scheduling state.
    Semaphore* proceed = nullptr;
};

// Fills the record from inside the new thread, because the temporary block, stack, name and policy
// it asks for are those of the calling thread. The wait comes first, so everything recorded dates
// from after the signal.
void* RecordingEntry(void* userData)
{
    EntryContext* context = static_cast<EntryContext*>(userData);
    EntryRecord& record = context->record;
    if (context->proceed != nullptr)
        context->proceed->WaitForSignal();

    record.userData = userData;
    record.onMainThread = Thread::CurrentThreadIsMainThread();

    MemoryManager& manager = GetMemoryManager();
    record.tempUsedBeforeAllocation = manager.GetThreadTempUsedBytes();
    void* temp = AllocateWithLabel(100, 16, kMemDefaultTemp, 0, __FILE__, __LINE__);
    record.tempUsedWithAllocation = manager.GetThreadTempUsedBytes();
    // Freed on the thread that allocated it, before the entry returns.
    FreeWithLabel(temp, kMemDefaultTemp);

    pthread_attr_t attributes;
    // On success the attributes hold resources and must be destroyed; on failure the stack size
    // stays 0 and the stack test fails.
    if (pthread_getattr_np(pthread_self(), &attributes) == 0)
    {
        pthread_attr_getstacksize(&attributes, &record.stackSize);
        pthread_attr_destroy(&attributes);
    }
    pthread_getname_np(pthread_self(), record.systemName, sizeof(record.systemName));
    sched_param parameters;
    if (pthread_getschedparam(pthread_self(), &record.policy, &parameters) == 0)
        record.schedulingPriority = parameters.sched_priority;
    return nullptr;
}

// Loops until its owner asks it to quit.
void* PollingEntry(void* userData)
{
    Thread* self = static_cast<Thread*>(userData);
    while (!self->IsQuitSignaled())
        sched_yield();
    return nullptr;
}

// One signal ends one run. The semaphore keeps its count, so the signal may come before the thread
// has reached the wait.
void* BlockingEntry(void* userData)
{
    static_cast<Semaphore*>(userData)->WaitForSignal();
    return nullptr;
}
} // namespace

TEST(Thread, RunCallsTheEntryOnANewThreadWithItsOwnTemporaryBlock)
{
    LogRecorder log;
    EntryContext context;
    Thread thread;
    ASSERT_TRUE(thread.Run(RecordingEntry, &context, 0, -1));
    thread.WaitForExit(false);

    EXPECT_EQ(&context, context.record.userData);
    EXPECT_FALSE(context.record.onMainThread);
    EXPECT_EQ(0u, context.record.tempUsedBeforeAllocation);
    // The leak checker's build gives no thread a temporary block
    // (LeakCheck.h).
    if (!kPoolsBypassed)
    {
        // The upper bound shows that a request of 100 bytes is counted at about its own size, well
        // short of 128 KiB.
        EXPECT_GE(context.record.tempUsedWithAllocation, 100u);
        EXPECT_LT(context.record.tempUsedWithAllocation, 131072u);
    }
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(log.GetMessages().empty());
}

TEST(Thread, RunHonoursTheStackSizeAndNamesTheSystemThread)
{
    const size_t kStackSize = 512 * 1024;
    EntryContext context;
    Thread thread;
    thread.SetName("AVeryLongThreadNameIndeed");
    ASSERT_TRUE(thread.Run(RecordingEntry, &context, kStackSize, 3));
    thread.WaitForExit(false);

    // At least the requested size, as the system may report a larger stack.
    EXPECT_GE(context.record.stackSize, kStackSize);
    EXPECT_STREQ("AVeryLongThreadNameIndeed", thread.GetName());
    // The system keeps 15 characters.
    EXPECT_STREQ("AVeryLongThread", context.record.systemName);
}

TEST(Thread, WaitForExitSignalsQuitAndJoins)
{
    LogRecorder log;
    Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    // The thread is its own user data, so that PollingEntry can read the quit flag of the object
    // that runs it.
    ASSERT_TRUE(thread.Run(PollingEntry, &thread));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());

    // The quit request has to precede the join: PollingEntry returns only once it sees the flag.
    thread.WaitForExit(true);
    EXPECT_TRUE(thread.IsQuitSignaled());
    EXPECT_FALSE(thread.IsRunning());
    // A second wait on a joined thread has nothing left to do.
    thread.WaitForExit(true);
    EXPECT_TRUE(log.GetMessages().empty());
}

TEST(Thread, AThreadCanBeRunAgainAfterItWasJoined)
{
    LogRecorder log;
    Semaphore release;
    Thread thread;
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(thread.Run(BlockingEntry, &release));
        EXPECT_TRUE(thread.IsRunning());
        // Not before it was joined.
        EXPECT_FALSE(thread.Run(BlockingEntry, &release));
        // One signal for each round brings the count back to 0, so the entry of the second round
        // blocks again and IsRunning can be checked while it does.
        release.Signal();
        thread.WaitForExit(false);
        EXPECT_FALSE(thread.IsRunning());
    }
    // One entry for the refused Run of each round; the successful runs and the joins add none.
    EXPECT_EQ(2u, log.GetMessages().size());
}

TEST(Thread, DestroyingAnUnjoinedThreadIsLoggedAndJoins)
{
    LogRecorder log;
    Semaphore release;
    {
        Thread thread;
        ASSERT_TRUE(thread.Run(BlockingEntry, &release));
        // Given before the scope ends, since the destructor joins and the entry would otherwise
        // never return. The semaphore is declared outside the scope so that it outlives the
        // thread.
        release.Signal();
    }
    EXPECT_TRUE(log.Contains("***Thread was not cleaned up!***"));
}

TEST(Thread, PriorityIsStoredWhetherOrNotTheThreadRuns)
{
    LogRecorder log;
    Thread thread;
    EXPECT_EQ(kNormalPriority, thread.GetPriority());
    thread.SetPriority(kBelowNormalPriority);
    EXPECT_EQ(kBelowNormalPriority, thread.GetPriority());

    Semaphore release;
    ASSERT_TRUE(thread.Run(BlockingEntry, &release));
    EXPECT_EQ(kBelowNormalPriority, thread.GetPriority());
    // From here the priority changes while the entry is blocked, so the thread is still alive for
    // each change.
    thread.SetPriority(kHighPriority);
    EXPECT_EQ(kHighPriority, thread.GetPriority());
    thread.SetPriority(kLowPriority);
    EXPECT_EQ(kLowPriority, thread.GetPriority());
    release.Signal();
    thread.WaitForExit(false);

    thread.SetPriority(kNormalPriority);
    EXPECT_EQ(kNormalPriority, thread.GetPriority());
    // Under the default time-sharing policy every level maps to the one
    // priority the policy has, which the system accepts without complaint.
    EXPECT_TRUE(log.GetMessages().empty());
}

struct PriorityMappingCase
{
    int priority;
    int minimum;
    int maximum;
    int defaultPriority;
    int expected;
};

class ThreadPriorityMapping : public testing::TestWithParam<PriorityMappingCase>
{
};

TEST_P(ThreadPriorityMapping, MapsToThePolicyRange)
{
    const PriorityMappingCase& c = GetParam();
    EXPECT_EQ(c.expected, Thread::ComputeSchedulingPriority(c.priority, c.minimum, c.maximum, c.defaultPriority));
}

// Low takes the minimum, normal the default and high the maximum. Below normal lies halfway from
// the minimum to the default: 1 + (50 - 1) / 2 = 25. With minimum 10 and default 5 it is 10 + (-5)
// / 2 = 10 - 2 = 8, where rounding down would give 7.
INSTANTIATE_TEST_SUITE_P(Thread, ThreadPriorityMapping,
                         testing::Values(PriorityMappingCase{kLowPriority, 1, 99, 50, 1},
                                         PriorityMappingCase{kBelowNormalPriority, 1, 99, 50, 25},
                                         PriorityMappingCase{kNormalPriority, 1, 99, 50, 50},
                                         PriorityMappingCase{kHighPriority, 1, 99, 50, 99},
                                         // Levels outside the scale take the minimum.
                                         PriorityMappingCase{3, 1, 99, 50, 1}, PriorityMappingCase{-1, 1, 99, 50, 1},
                                         // The halving truncates toward zero, also below the minimum.
                                         PriorityMappingCase{kBelowNormalPriority, 10, 20, 5, 8},
                                         PriorityMappingCase{kBelowNormalPriority, 0, 0, 0, 0}));

// A real-time creator lets the new thread inherit a policy with a priority
// range, so the mapping shows in the system's own view of the thread.
TEST(Thread, PriorityChosenBeforeRunAppliesFromTheStartUnderARealTimePolicy)
{
    EntryContext context;
    Semaphore proceed;
    context.proceed = &proceed;
    bool permitted = true;
    int defaultPriority = -1;
    int minimum = 0;

    // The policy is changed on a separate thread, so the test's own thread keeps its scheduling
    // for the tests that follow.
    std::thread creator(
        [&]
        {
            sched_param parameters;
            parameters.sched_priority = 11;
            if (pthread_setschedparam(pthread_self(), SCHED_RR, &parameters) != 0)
            {
                // Only noted here: GTEST_SKIP inside the lambda would return from the lambda and
                // not from the test.
                permitted = false;
                return;
            }
            minimum = sched_get_priority_min(SCHED_RR);
            Thread thread;
            thread.SetPriority(kBelowNormalPriority);
            thread.Run(RecordingEntry, &context);
            defaultPriority = thread.GetDefaultPriority();
            // The entry records its scheduling state only after this signal, when Run has returned
            // and the default priority has been read.
            proceed.Signal();
            thread.WaitForExit(false);
        });
    creator.join();
    if (!permitted)
        GTEST_SKIP() << "no permission for a real-time scheduling policy";

    EXPECT_EQ(11, defaultPriority);
    EXPECT_EQ(SCHED_RR, context.record.policy);
    // With a minimum of 1, for example, 1 + (11 - 1) / 2 = 6.
    EXPECT_EQ(minimum + (11 - minimum) / 2, context.record.schedulingPriority);
}

struct SleepCase
{
    double seconds;
    long wholeSeconds;
    long nanoseconds;
};

class ThreadSleepTime : public testing::TestWithParam<SleepCase>
{
};

TEST_P(ThreadSleepTime, SplitsIntoWholeSecondsAndWholeMicroseconds)
{
    const SleepCase& c = GetParam();
    const timespec time = Thread::SecondsToSleepTime(c.seconds);
    EXPECT_EQ(c.wholeSeconds, static_cast<long>(time.tv_sec));
    EXPECT_EQ(c.nanoseconds, time.tv_nsec);
}

// Seconds are rounded down and the rest is cut to whole microseconds, so the nanoseconds are never
// negative, as a timespec requires. 0.0000019 is 1.9 microseconds and gives 1000; -1.25 gives -2
// seconds and a rest of 0.75.
INSTANTIATE_TEST_SUITE_P(Thread, ThreadSleepTime,
                         testing::Values(SleepCase{0.0, 0, 0}, SleepCase{0.0015, 0, 1500000},
                                         // The fraction is below one microsecond.
                                         SleepCase{2.0000004, 2, 0}, SleepCase{1.25, 1, 250000000},
                                         SleepCase{0.0000019, 0, 1000},
                                         // Negative values round down to the next lower whole number.
                                         SleepCase{-0.5, -1, 500000000}, SleepCase{-1.25, -2, 750000000}));

TEST(Thread, CurrentThreadIdentity)
{
    EXPECT_TRUE(Thread::EqualsCurrentThreadID(Thread::GetCurrentThreadID()));
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());

    // Both start as true, so the checks pass only if the other thread wrote false.
    bool otherIsMain = true;
    bool otherEqualsMain = true;
    std::thread other(
        [&]
        {
            otherIsMain = Thread::CurrentThreadIsMainThread();
            otherEqualsMain = Thread::EqualsCurrentThreadID(Thread::GetMainThreadID());
        });
    other.join();
    EXPECT_FALSE(otherIsMain);
    EXPECT_FALSE(otherEqualsMain);
}
