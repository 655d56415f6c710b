#pragma once

#include "Runtime/Threads/Semaphore.h"

#include <atomic>

// A counting semaphore, like Semaphore, whose count lives in user space: a
// Signal enters the kernel only when a thread sleeps on it, and a wait first
// spins for a bounded time, so that a signal that comes soon is taken without
// a sleep and a wake-up. Meant for hand-overs that come in bursts of short
// work (job workers, a thread waiting for a group of jobs), where a sleep and
// a wake-up cost more than the work.
class LightweightSemaphore
{
public:
    // spinMicroseconds: how long a wait looks for a signal before it sleeps
    // (0: it sleeps at once).
    explicit LightweightSemaphore(int spinMicroseconds);
    LightweightSemaphore(const LightweightSemaphore&) = delete;
    LightweightSemaphore& operator=(const LightweightSemaphore&) = delete;

    // Blocks until the count is above 0 and takes one.
    void WaitForSignal();
    // Takes one when the count is above 0; never blocks.
    bool TryWaitForSignal();
    // Adds count to the count, waking as many sleeping threads as it can
    // release.
    void Signal(int count = 1);

private:
    bool SpinForSignal();

    // Above 0: signals not yet taken. Below 0: minus the threads that sleep
    // (or are about to sleep) on m_Sleep.
    std::atomic<int> m_Count{0};
    int m_SpinMicroseconds;
    Semaphore m_Sleep;
};
