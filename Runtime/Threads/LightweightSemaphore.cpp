#include "Runtime/Threads/LightweightSemaphore.h"

#include "Runtime/Threads/CpuRelax.h"

#include <algorithm>
#include <chrono>

LightweightSemaphore::LightweightSemaphore(int spinMicroseconds) : m_SpinMicroseconds(std::max(spinMicroseconds, 0))
{
}

bool LightweightSemaphore::TryWaitForSignal()
{
    int count = m_Count.load(std::memory_order_relaxed);
    while (count > 0)
    {
        if (m_Count.compare_exchange_weak(count, count - 1, std::memory_order_acquire, std::memory_order_relaxed))
            return true;
    }
    return false;
}

bool LightweightSemaphore::SpinForSignal()
{
    if (m_SpinMicroseconds == 0)
        return false;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::microseconds(m_SpinMicroseconds);
    // The clock is read every few rounds only: a read costs more than a pause.
    const int kRoundsPerClockRead = 16;
    for (;;)
    {
        for (int round = 0; round < kRoundsPerClockRead; ++round)
        {
            if (m_Count.load(std::memory_order_relaxed) > 0 && TryWaitForSignal())
                return true;
            CpuRelax();
        }
        if (Clock::now() >= deadline)
            return false;
    }
}

void LightweightSemaphore::WaitForSignal()
{
    if (TryWaitForSignal() || SpinForSignal())
        return;
    // Takes a signal when one is there, or registers this thread as a sleeper
    // that the next Signal wakes through m_Sleep.
    if (m_Count.fetch_sub(1, std::memory_order_acquire) > 0)
        return;
    m_Sleep.WaitForSignal();
}

void LightweightSemaphore::Signal(int count)
{
    if (count <= 0)
        return;
    const int previous = m_Count.fetch_add(count, std::memory_order_release);
    // Each sleeper (counted below 0) released by this signal gets one post.
    const int toWake = previous < 0 ? std::min(-previous, count) : 0;
    for (int i = 0; i < toWake; ++i)
        m_Sleep.Signal();
}
