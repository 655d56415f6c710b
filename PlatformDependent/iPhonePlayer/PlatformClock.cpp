/*
 * Routes time and sleep through one installed clock pointer, which starts at the system clock and
 * is never null. The manual clock instead keeps its time and counters under its own mutex, so
 * several threads can share it.
 */
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"

#include "PlatformDependent/iPhonePlayer/PlatformTime.h"
#include "Runtime/Threads/Thread.h"

namespace
{
class SystemPlatformClock : public PlatformClock
{
public:
    // The leading :: picks the free function; without it the method would call itself.
    double GetTimeSinceStartup() override { return ::GetTimeSinceStartup(); }
    void Sleep(double seconds) override { Thread::Sleep(seconds); }
};

// Constant-initialised, so that code running during static initialisation
// finds a working clock.
constinit SystemPlatformClock s_SystemClock;
constinit PlatformClock* s_InstalledClock = &s_SystemClock;
} // namespace

PlatformClock& GetPlatformClock()
{
    return *s_InstalledClock;
}

PlatformClock* SetPlatformClock(PlatformClock* clock)
{
    PlatformClock* previous = s_InstalledClock;
    // Null becomes the system clock here, so GetPlatformClock can dereference without a check.
    s_InstalledClock = clock != nullptr ? clock : &s_SystemClock;
    return previous;
}

double ManualPlatformClock::GetTimeSinceStartup()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++m_ReadCount;
    // The tick counts from the next read on: at time 10 with a tick of 0.5, two reads return 10
    // and 10.5.
    const double now = m_Time;
    if (!m_Stopped)
        m_Time += m_TickPerRead;
    return now;
}

void ManualPlatformClock::Sleep(double seconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++m_SleepCount;
    m_LastSleep = seconds;
    // Zero, negative and stopped sleeps leave the time alone but are still counted and recorded
    // above.
    if (!m_Stopped && seconds > 0.0)
        m_Time += seconds;
}

void ManualPlatformClock::SetTime(double seconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Time = seconds;
}

void ManualPlatformClock::Advance(double seconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Time += seconds;
}

void ManualPlatformClock::SetStopped(bool stopped)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Stopped = stopped;
}

void ManualPlatformClock::SetTickPerRead(double seconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_TickPerRead = seconds;
}

double ManualPlatformClock::GetTime() const
{
    // Unlike GetTimeSinceStartup, this neither counts as a read nor adds a tick.
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Time;
}

int ManualPlatformClock::GetReadCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ReadCount;
}

int ManualPlatformClock::GetSleepCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_SleepCount;
}

double ManualPlatformClock::GetLastSleep() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LastSleep;
}

void ManualPlatformClock::ResetCounters()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ReadCount = 0;
    m_SleepCount = 0;
    m_LastSleep = 0.0;
}
