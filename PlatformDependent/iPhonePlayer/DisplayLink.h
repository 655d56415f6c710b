#pragma once

// The display-link stand-in: calls its target once every frameInterval ticks
// of a 60 Hz display, from the run loop it was added to, with the time of the
// installed PlatformClock. Ticks missed while the main thread was busy are
// dropped, not queued. While paused the target is not called. Main thread
// only.

#include "PlatformDependent/iPhonePlayer/RunLoop.h"

#include <functional>

class DisplayLink
{
public:
    typedef std::function<void()> Target;

    static constexpr double kRefreshRate = 60.0;

    explicit DisplayLink(Target target);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Display ticks per call of the target; values below 1 become 1.
    void SetFrameInterval(int interval);
    int GetFrameInterval() const { return m_FrameInterval; }
    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }

    // Starts the ticks: the first call comes one interval from now.
    void AddToRunLoop(RunLoop& runLoop);
    // Stops the ticks.
    void Invalidate();

    // Target calls so far.
    int GetTickCount() const { return m_TickCount; }

private:
    void Fire();

    Target m_Target;
    RunLoop* m_RunLoop = nullptr;
    RunLoop::TimerID m_Timer = 0;
    int m_FrameInterval = 1;
    int m_TickCount = 0;
    bool m_Paused = false;
};
