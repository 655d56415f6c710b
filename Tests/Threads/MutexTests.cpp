/*
 * Checks a recursive mutex by holding it on the test's own thread and asking about it from
 * short-lived helper threads, since the owner gets a different answer. A helper is joined before
 * its result is read, so one question ends before the next step starts.
 */
#include "Runtime/Threads/Mutex.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
bool IsLockedFromOtherThread(Mutex& mutex)
{
    bool locked = false;
    std::thread other([&] { locked = mutex.IsLocked(); });
    other.join();
    return locked;
}

bool TryLockFromOtherThread(Mutex& mutex)
{
    bool acquired = false;
    std::thread other(
        [&]
        {
            acquired = mutex.TryLock();
            // The unlock has to come from the thread that took the lock, before it ends, so that a
            // successful try leaves the mutex free again.
            if (acquired)
                mutex.Unlock();
        });
    other.join();
    return acquired;
}
} // namespace

TEST(Mutex, OwnerMayLockAgainAndReleasesAfterAsManyUnlocks)
{
    Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock());
    EXPECT_TRUE(IsLockedFromOtherThread(mutex));
    EXPECT_FALSE(TryLockFromOtherThread(mutex));

    // Two Lock calls and the TryLock made three holds; these two unlocks leave one.
    mutex.Unlock();
    mutex.Unlock();
    EXPECT_TRUE(IsLockedFromOtherThread(mutex));

    mutex.Unlock();
    EXPECT_FALSE(IsLockedFromOtherThread(mutex));
    EXPECT_TRUE(TryLockFromOtherThread(mutex));
}

TEST(Mutex, IsLockedIsFalseForTheOwningThreadAndLeavesTheCountUnchanged)
{
    Mutex mutex;
    EXPECT_FALSE(mutex.IsLocked());

    mutex.Lock();
    // The recursive try-lock succeeds for the owner and is undone at once.
    EXPECT_FALSE(mutex.IsLocked());
    mutex.Unlock();
    EXPECT_FALSE(IsLockedFromOtherThread(mutex));
}

TEST(Mutex, AutoLockHoldsForItsScope)
{
    Mutex mutex;
    {
        MutexAutoLock lock(mutex);
        EXPECT_TRUE(IsLockedFromOtherThread(mutex));
    }
    EXPECT_FALSE(IsLockedFromOtherThread(mutex));
}
