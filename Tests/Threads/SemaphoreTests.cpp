/*
 * Checks that a semaphore keeps each signal for one wait, across threads, and that it can be
 * destroyed and created again. The waits have no timeout, so a lost signal shows as a test that
 * hangs and not as a failed expectation.
 */
#include "Runtime/Threads/Semaphore.h"

#include "Tests/Threads/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

TEST(Semaphore, EverySignalReleasesOneWait)
{
    Semaphore semaphore;
    semaphore.Signal();
    semaphore.Signal();
    semaphore.Signal();
    // Three counts: none of these waits may block.
    semaphore.WaitForSignal();
    semaphore.WaitForSignal();
    semaphore.WaitForSignal();

    // The count is back to 0: the next wait needs a new signal.
    bool released = false;
    std::thread waiter(
        [&]
        {
            semaphore.WaitForSignal();
            released = true;
        });
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(released);
}

TEST(Semaphore, SignalsFromManyThreadsAreAllCounted)
{
    Semaphore semaphore;
    const int kThreads = 4;
    const int kSignalsPerThread = 250;
    std::vector<std::thread> signallers;
    for (int i = 0; i < kThreads; ++i)
        signallers.emplace_back(
            [&]
            {
                for (int n = 0; n < kSignalsPerThread; ++n)
                    semaphore.Signal();
            });
    // Takes 4 * 250 = 1000 counts while the signallers may still be running, so a wait here may
    // pass at once or sleep first.
    for (int n = 0; n < kThreads * kSignalsPerThread; ++n)
        semaphore.WaitForSignal();
    for (std::thread& signaller : signallers)
        signaller.join();
}

TEST(Semaphore, OperationsOnADestroyedSemaphoreAreLoggedAndIgnored)
{
    LogRecorder log;
    Semaphore semaphore;
    semaphore.Destroy();
    // The second Destroy logs nothing: the two entries expected below belong to Signal and
    // WaitForSignal, and that wait returns instead of blocking.
    semaphore.Destroy();
    semaphore.Signal();
    semaphore.WaitForSignal();

    const std::vector<std::string> messages = log.GetMessages();
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ("Failed to post to a semaphore (errno:22)\n", messages[0]);
    EXPECT_EQ("Failed to wait on a semaphore (errno:22)\n", messages[1]);

    // Create brings it back with a count of 0.
    semaphore.Create();
    semaphore.Signal();
    semaphore.WaitForSignal();
    EXPECT_EQ(2u, log.GetMessages().size());
}
