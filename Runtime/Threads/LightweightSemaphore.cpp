#include "Runtime/Threads/LightweightSemaphore.h"

#include "Runtime/Threads/AtomicCount.h"
#include "Runtime/Threads/CpuRelax.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

// Every operation on the three counts is sequentially consistent: a sleeper
// adds itself to m_Sleepers and then reads m_Count, a Signal adds to m_Count
// and then reads m_Sleepers, so at least one of them sees the other.

LightweightSemaphore::LightweightSemaphore(int spinMicroseconds) : m_SpinMicroseconds(std::max(spinMicroseconds, 0))
{
}

bool LightweightSemaphore::TryWaitForSignal()
{
    return TakeOneIfAboveZero(m_Count);
}

bool LightweightSemaphore::SpinForSignal()
{
    if (m_SpinMicroseconds == 0)
        return false;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::microseconds(m_SpinMicroseconds);
    // The clock is read every few rounds only: a read costs more than a pause.
    const int kRoundsPerClockRead = 16;
    m_Spinners.fetch_add(1);
    for (;;)
    {
        for (int round = 0; round < kRoundsPerClockRead; ++round)
        {
            if (m_Count.load(std::memory_order_relaxed) > 0)
            {
                m_Spinners.fetch_sub(1);
                if (TryWaitForSignal())
                    return true;
                m_Spinners.fetch_add(1);
            }
            CpuRelax();
        }
        if (Clock::now() >= deadline)
        {
            m_Spinners.fetch_sub(1);
            return false;
        }
    }
}

void LightweightSemaphore::SleepForSignal()
{
    for (;;)
    {
        m_Sleepers.fetch_add(1);
        if (TryWaitForSignal())
        {
            m_Sleepers.fetch_sub(1);
            return;
        }
        m_Sleep.WaitForSignal();
        m_Sleepers.fetch_sub(1);
        // A spinning thread may have taken the signal this wake-up was
        // posted for.
        if (TryWaitForSignal())
            return;
    }
}

void LightweightSemaphore::WaitForSignal()
{
    if (TryWaitForSignal() || SpinForSignal())
        return;
    SleepForSignal();
}

void LightweightSemaphore::Signal(int count)
{
    if (count <= 0)
        return;
    int previous = m_Count.load();
    int added = 0;
    do
    {
        added = std::min(count, kMaxCount - previous);
    } while (added > 0 && !m_Count.compare_exchange_weak(previous, previous + added));
    if (added < count)
        ErrorString(Format("Failed to %s a semaphore (errno:%d)\n", "post to", EOVERFLOW));
    if (added <= 0)
        return;
    const int available = previous + added;
    const int sleepers = m_Sleepers.load();
    if (sleepers == 0)
        return;
    // Each spinner counted here takes a signal or, when it gives up, looks
    // at the count again before it sleeps: only the signals beyond them need
    // a sleeper woken.
    const int toWake = std::min(sleepers, available - m_Spinners.load());
    for (int i = 0; i < toWake; ++i)
        m_Sleep.Signal();
}
