/*
 * Drives the target from a repeating run-loop timer whose callback captures this, so the
 * destructor has to remove the timer.
 */
#include "PlatformDependent/iPhonePlayer/DisplayLink.h"

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"

DisplayLink::DisplayLink(Target target) : m_Target(std::move(target))
{
}

DisplayLink::~DisplayLink()
{
    Invalidate();
}

void DisplayLink::SetFrameInterval(int interval)
{
    m_FrameInterval = interval < 1 ? 1 : interval;
    if (m_RunLoop != nullptr)
        m_RunLoop->SetTimerInterval(m_Timer, m_FrameInterval / kRefreshRate);
}

void DisplayLink::AddToRunLoop(RunLoop& runLoop)
{
    // Without this an earlier timer would keep firing after its ID is overwritten below.
    Invalidate();
    m_RunLoop = &runLoop;
    // An interval of 2 gives 2 / 60, about 0.033 seconds.
    const double period = m_FrameInterval / kRefreshRate;
    m_Timer = runLoop.AddTimer(GetPlatformClock().GetTimeSinceStartup() + period, period, [this] { Fire(); });
}

void DisplayLink::Invalidate()
{
    if (m_RunLoop != nullptr)
        m_RunLoop->RemoveTimer(m_Timer);
    m_RunLoop = nullptr;
    m_Timer = 0;
}

void DisplayLink::Fire()
{
    if (m_Paused || !m_Target)
        return;
    ++m_TickCount;
    m_Target();
}
