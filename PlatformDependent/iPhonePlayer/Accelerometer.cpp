/*
 * Every setter stores its value and then rebuilds the one repeating run-loop timer through
 * Reschedule, so the timer always matches the current delegate, interval and resting switch. The
 * timer and outside callers share DeliverSample, which stamps the sample with the platform clock.
 */
#include "PlatformDependent/iPhonePlayer/Accelerometer.h"

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"

Accelerometer& Accelerometer::Shared()
{
    static Accelerometer accelerometer;
    return accelerometer;
}

void Accelerometer::SetDelegate(AccelerometerDelegate* delegate)
{
    m_Delegate = delegate;
    Reschedule();
}

void Accelerometer::SetUpdateInterval(double seconds)
{
    m_UpdateInterval = seconds;
    Reschedule();
}

void Accelerometer::SetDeliversRestingSamples(bool delivers)
{
    m_DeliversRestingSamples = delivers;
    Reschedule();
}

void Accelerometer::DeliverSample(double x, double y, double z)
{
    if (m_Delegate != nullptr)
        m_Delegate->DidAccelerate(x, y, z, GetPlatformClock().GetTimeSinceStartup());
}

void Accelerometer::Reschedule()
{
    RunLoop& runLoop = GetMainRunLoop();
    if (m_Timer != 0)
        runLoop.RemoveTimer(m_Timer);
    // 0 means no timer. With an interval of 0.1 set at clock time 5.0, the first sample is due at
    // 5.1.
    m_Timer = 0;
    if (m_Delegate == nullptr || m_UpdateInterval <= 0.0 || !m_DeliversRestingSamples)
        return;
    const double firstSample = GetPlatformClock().GetTimeSinceStartup() + m_UpdateInterval;
    m_Timer = runLoop.AddTimer(firstSample, m_UpdateInterval, [this] { DeliverSample(0.0, 0.0, -1.0); });
}
