#pragma once

#include <mutex>

// The clock and the sleep the engine's frame pacing and game time run on, as
// one replaceable service: a replacement (a manual clock in tests, for
// instance) sees every sleep the engine asks for, so that sleeping moves its
// time and nothing really waits.
class PlatformClock
{
public:
    virtual ~PlatformClock() = default;

    // Seconds since start-up; monotonic.
    virtual double GetTimeSinceStartup() = 0;
    // Blocks the calling thread for about the given seconds; zero or less
    // returns at once.
    virtual void Sleep(double seconds) = 0;
    // Whether time moves on its own. Waits for a time on a clock that does not
    // (a manual clock) sleep on it instead of blocking, so they end at once.
    virtual bool IsRealTime() const { return true; }
};

// The installed clock; the system clock (PlatformTime's GetTimeSinceStartup
// and Thread::Sleep) unless another was installed.
PlatformClock& GetPlatformClock();
// Installs clock (null restores the system clock) and returns the one that
// was installed before. The caller keeps ownership and keeps the clock alive
// while it is installed. Install clocks before the engine's threads start:
// the switch itself is not synchronised with readers.
PlatformClock* SetPlatformClock(PlatformClock* clock);

// A clock that moves only when told to. Sleep advances it by the slept time
// unless it is stopped; each read may advance it by a fixed tick, which lets
// busy-wait loops finish. Reads, sleeps and moves may come from several
// threads (a pacing thread sleeps while the main thread reads).
class ManualPlatformClock : public PlatformClock
{
public:
    double GetTimeSinceStartup() override;
    void Sleep(double seconds) override;
    bool IsRealTime() const override { return false; }

    void SetTime(double seconds);
    void Advance(double seconds);
    // A stopped clock ignores sleeps and ticks: its time changes only through
    // SetTime and Advance.
    void SetStopped(bool stopped);
    // Seconds added after every read (0 by default).
    void SetTickPerRead(double seconds);

    double GetTime() const;
    int GetReadCount() const;
    int GetSleepCount() const;
    // The seconds asked for by the last Sleep (0 before the first).
    double GetLastSleep() const;
    void ResetCounters();

private:
    mutable std::mutex m_Mutex;
    double m_Time = 0.0;
    double m_TickPerRead = 0.0;
    double m_LastSleep = 0.0;
    int m_ReadCount = 0;
    int m_SleepCount = 0;
    bool m_Stopped = false;
};

// Installs a clock for its scope and restores the previous one.
class ScopedPlatformClock
{
public:
    explicit ScopedPlatformClock(PlatformClock& clock) : m_Previous(SetPlatformClock(&clock)) {}
    ~ScopedPlatformClock() { SetPlatformClock(m_Previous); }
    ScopedPlatformClock(const ScopedPlatformClock&) = delete;
    ScopedPlatformClock& operator=(const ScopedPlatformClock&) = delete;

private:
    PlatformClock* m_Previous;
};
