#include "Runtime/Threads/LightweightSemaphore.h"

#include "Tests/Threads/LogRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Without a spin a wait that finds no signal sleeps at once; with one it
// looks for a signal first, and with a long one sleeping and spinning
// waiters meet the same signals (a signal goes to a spinner, and a sleeper is
// woken only for the signals the spinners cannot take). All must count alike.
class LightweightSemaphoreTest : public testing::TestWithParam<int>
{
};

INSTANTIATE_TEST_SUITE_P(Spin, LightweightSemaphoreTest, testing::Values(0, 20, 500),
                         [](const testing::TestParamInfo<int>& info)
                         {
                             return info.param == 0    ? std::string("SleepsAtOnce")
                                    : info.param < 100 ? std::string("SpinsFirst")
                                                       : std::string("SpinsLong");
                         });
} // namespace

TEST_P(LightweightSemaphoreTest, EverySignalReleasesOneWait)
{
    LightweightSemaphore semaphore(GetParam());
    EXPECT_FALSE(semaphore.TryWaitForSignal());
    semaphore.Signal(2);
    semaphore.Signal();
    semaphore.Signal(0);
    semaphore.Signal(-3);
    // Three counts: none of these waits may block.
    semaphore.WaitForSignal();
    EXPECT_TRUE(semaphore.TryWaitForSignal());
    semaphore.WaitForSignal();
    EXPECT_FALSE(semaphore.TryWaitForSignal());

    // The count is back to 0: the next wait needs a new signal.
    std::atomic<bool> released{false};
    std::thread waiter(
        [&]
        {
            semaphore.WaitForSignal();
            released = true;
        });
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(released);
    EXPECT_FALSE(semaphore.TryWaitForSignal());
}

// One Signal of n releases n waiters, whether they already sleep or come
// after it; the signals beyond the waiters stay counted.
TEST_P(LightweightSemaphoreTest, OneSignalOfManyReleasesAsManyWaiters)
{
    const int kWaiters = 4;
    const int kRounds = 50;
    LightweightSemaphore semaphore(GetParam());
    for (int round = 0; round < kRounds; ++round)
    {
        std::atomic<int> released{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < kWaiters; ++i)
            waiters.emplace_back(
                [&]
                {
                    semaphore.WaitForSignal();
                    ++released;
                });
        semaphore.Signal(kWaiters + 2);
        for (std::thread& waiter : waiters)
            waiter.join();
        EXPECT_EQ(kWaiters, released.load());
        EXPECT_TRUE(semaphore.TryWaitForSignal());
        EXPECT_TRUE(semaphore.TryWaitForSignal());
        EXPECT_FALSE(semaphore.TryWaitForSignal());
    }
}

TEST_P(LightweightSemaphoreTest, SignalsFromManyThreadsReachManyWaiters)
{
    const int kThreads = 4;
    const int kSignalsPerThread = 600;
    LightweightSemaphore semaphore(GetParam());
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
    {
        // Signals in runs of 1, 2 and 3.
        threads.emplace_back(
            [&]
            {
                for (int sent = 0, run = 1; sent < kSignalsPerThread; sent += run, run = run % 3 + 1)
                    semaphore.Signal(run);
            });
        threads.emplace_back(
            [&]
            {
                for (int n = 0; n < kSignalsPerThread; ++n)
                    semaphore.WaitForSignal();
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(semaphore.TryWaitForSignal());
}

// At its maximum the count stops, as the system semaphore's does: what would
// pass it is refused with the system semaphore's error line, one a call, and
// the count stays one that waits can take, so a waiter is never stranded by a
// count that wrapped.
TEST_P(LightweightSemaphoreTest, ACountAtItsMaximumStopsThereAndStillReleasesWaits)
{
    const std::string kOverflow = "Failed to post to a semaphore (errno:75)\n";
    LogRecorder log;
    LightweightSemaphore semaphore(GetParam());

    // A waiter asleep at 0 is released by a signal that fills the count.
    std::thread waiter([&] { semaphore.WaitForSignal(); });
    semaphore.Signal(LightweightSemaphore::kMaxCount);
    waiter.join();
    // One below the maximum: one signal fits, the next call is refused.
    semaphore.Signal(1);
    EXPECT_TRUE(log.GetMessages().empty());
    semaphore.Signal(1);
    semaphore.Signal(LightweightSemaphore::kMaxCount);
    ASSERT_TRUE(semaphore.TryWaitForSignal());
    semaphore.WaitForSignal();

    // Two below: a signal of five adds two and is refused once.
    semaphore.Signal(5);
    EXPECT_EQ(std::vector<std::string>(3, kOverflow), log.GetMessages());
    ASSERT_TRUE(semaphore.TryWaitForSignal());
    semaphore.WaitForSignal();
    // The count left waits for takers as any other: a new waiter passes.
    std::thread late([&] { semaphore.WaitForSignal(); });
    late.join();
}
