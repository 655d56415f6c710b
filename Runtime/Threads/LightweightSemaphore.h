#pragma once

#include "Runtime/Threads/Semaphore.h"

#include <atomic>
#include <climits>
#include <semaphore.h>

// A counting semaphore, like Semaphore, whose count lives in user space: a
// Signal enters the kernel only when a thread sleeps on it and no spinning
// thread is there to take the signal, and a wait first spins for a bounded
// time, so that a signal that comes soon is taken without a sleep and a
// wake-up. Meant for hand-overs that come in bursts of short work (job
// workers, a thread waiting for a group of jobs), where a sleep and a wake-up
// cost more than the work.
class LightweightSemaphore
{
public:
    // The largest count, the system semaphore's: Signal stops the count
    // there, refuses the signals beyond it and reports them as a failed post
    // to a system semaphore would be, so that the count never wraps into one
    // that no wait can take.
    static constexpr int kMaxCount = SEM_VALUE_MAX;

    // spinMicroseconds: how long a wait looks for a signal before it sleeps
    // (0: it sleeps at once).
    explicit LightweightSemaphore(int spinMicroseconds);
    LightweightSemaphore(const LightweightSemaphore&) = delete;
    LightweightSemaphore& operator=(const LightweightSemaphore&) = delete;

    // Blocks until the count is above 0 and takes one.
    void WaitForSignal();
    // Takes one when the count is above 0; never blocks.
    bool TryWaitForSignal();
    // Adds count to the count, up to kMaxCount, waking as many sleeping
    // threads as the spinning ones cannot take. A call that would pass
    // kMaxCount logs one "Failed to post to a semaphore (errno:75)" line.
    void Signal(int count = 1);

private:
    bool SpinForSignal();
    void SleepForSignal();

    // Signals not yet taken; between 0 and kMaxCount. Any waiting thread may take one,
    // whether it spins or was woken, so a signal never waits for a wake-up
    // while a spinning thread is there.
    std::atomic<int> m_Count{0};
    // Threads in the spin phase of a wait. A spinner leaves this count before
    // it takes a signal, so a Signal that counts it on to take one of its
    // signals finds either the spinner or the signal's count still there.
    std::atomic<int> m_Spinners{0};
    // Threads sleeping on m_Sleep or about to; each looks at the count after
    // it is counted here, so a Signal either sees it or is seen by it.
    std::atomic<int> m_Sleepers{0};
    int m_SpinMicroseconds;
    // One post per wake-up. A post may find its sleeper gone (it took a
    // signal on its own): the next sleeper then wakes at once, finds no
    // signal, and sleeps again.
    Semaphore m_Sleep;
};
