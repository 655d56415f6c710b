#include "Runtime/Input/TimeManager.h"

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace
{
const float kDefaultFixedStep = 0.02F;
// The step taken by the second Update after a reset and after a pause.
const float kDefaultStep = 0.02F;
// No frame advances game time by less.
const float kMinimumStep = 1e-5F;
const float kMinimumFixedStep = 0.0001F;
const float kMaximumFixedStep = 10.0F;
// The pacing wait aims this far ahead of the slot's end.
const double kSyncLead = 0.0001;
// The pacing wait compares the clock with its value this many polls earlier
// and stops waiting when it has not moved.
const int kSyncStallPolls = 1000;

double GetClock()
{
    return GetPlatformClock().GetTimeSinceStartup();
}

// The smoothed delta follows the delta with a weight of 0.2 per frame; it
// starts at the first delta.
float SmoothDelta(float smooth, float delta)
{
    return smooth == 0.0F ? delta : 0.2F * delta + 0.8F * smooth;
}
} // namespace

float CalcInvDeltaSafe(float delta)
{
    return delta > 1e-5F ? 1.0F / delta : 1.0F;
}

TimeManager::TimeManager(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    m_FixedTime.m_DeltaTime = kDefaultFixedStep;
    ResetTime();
}

TimeManager::~TimeManager() = default;

void TimeManager::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    m_FixedTime.m_SmoothDeltaTime = m_FixedTime.m_DeltaTime;
    m_FixedTime.m_InvDeltaTime = 1.0F / m_FixedTime.m_DeltaTime;
}

void TimeManager::CheckConsistency()
{
    // fmax/fmin ignore a NaN operand: a NaN step becomes the minimum, as 0 and
    // negative steps do.
    m_FixedTime.m_DeltaTime = std::fmin(std::fmax(m_FixedTime.m_DeltaTime, kMinimumFixedStep), kMaximumFixedStep);
    if (m_FixedTime.m_DeltaTime > m_MaximumTimestep)
        m_MaximumTimestep = m_FixedTime.m_DeltaTime;
}

void TimeManager::ResetTime()
{
    m_DynamicTime.m_CurFrameTime = 0.0;
    m_DynamicTime.m_LastFrameTime = 0.0;
    m_FixedTime.m_CurFrameTime = 0.0;
    m_FixedTime.m_LastFrameTime = 0.0;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;
    m_FixedTime.m_InvDeltaTime = 1.0F / m_FixedTime.m_DeltaTime;
    m_DynamicTime.m_DeltaTime = kDefaultStep;
    m_DynamicTime.m_InvDeltaTime = 1.0F / kDefaultStep;
    m_DynamicTime.m_SmoothDeltaTime = 0.0F;
    m_ActiveTime = m_DynamicTime;
    m_SkipNextUpdate = true;
    m_UseDefaultStepOnce = true;
    m_FirstFixedFrameAfterReset = true;
    m_LevelLoadOffset = 0.0;
    m_ZeroTime = GetClock();
    m_RealtimeStartOfGame = m_ZeroTime;
}

void TimeManager::SetTime(double time)
{
    m_DynamicTime.m_LastFrameTime = m_DynamicTime.m_CurFrameTime;
    m_DynamicTime.m_CurFrameTime = time;
    // Game time standing at exactly 0 (a stopped clock right after a reset)
    // still reports a usable step.
    if (time == 0.0)
        m_DynamicTime.m_DeltaTime = kDefaultStep;
    else
        m_DynamicTime.m_DeltaTime = float(time - m_DynamicTime.m_LastFrameTime);
    m_DynamicTime.m_InvDeltaTime = CalcInvDeltaSafe(m_DynamicTime.m_DeltaTime);
    m_DynamicTime.m_SmoothDeltaTime = SmoothDelta(m_DynamicTime.m_SmoothDeltaTime, m_DynamicTime.m_DeltaTime);
    m_ActiveTime = m_DynamicTime;
    m_ZeroTime = GetClock() - m_DynamicTime.m_CurFrameTime;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;

    if (m_SkipNextUpdate)
    {
        m_SkipNextUpdate = false;
        return;
    }

    const double time = m_DynamicTime.m_CurFrameTime;
    if (m_UseDefaultStepOnce)
    {
        m_UseDefaultStepOnce = false;
        SetTime(time + double(kDefaultStep * m_TimeScale));
        return;
    }

    const double now = GetClock() - m_ZeroTime;
    const double elapsed = now - time;
    if (elapsed > double(m_MaximumTimestep))
    {
        SetTime(time + double(m_MaximumTimestep * m_TimeScale));
    }
    else if (elapsed < double(kMinimumStep))
    {
        SetTime(time + double(kMinimumStep));
    }
    else if (std::fabs(m_TimeScale - 1.0F) < 1e-6F)
    {
        // Game time follows the clock; the zero time stays where it is.
        m_DynamicTime.m_LastFrameTime = time;
        m_DynamicTime.m_CurFrameTime = now;
        m_DynamicTime.m_DeltaTime = float(elapsed);
        m_DynamicTime.m_InvDeltaTime = CalcInvDeltaSafe(m_DynamicTime.m_DeltaTime);
        m_DynamicTime.m_SmoothDeltaTime = SmoothDelta(m_DynamicTime.m_SmoothDeltaTime, m_DynamicTime.m_DeltaTime);
        m_ActiveTime = m_DynamicTime;
    }
    else
    {
        SetTime(time + double(float(elapsed) * m_TimeScale));
    }
}

bool TimeManager::StepFixedTime()
{
    // A step is due while it ends at or before the frame's time. A step that
    // would not move fixed time (0, negative, NaN, or lost in the sum's
    // precision) or a frame time that is not finite would answer true for
    // ever: no step is due then. The first step after a reset does not
    // advance and is always taken.
    const double stepEnd = m_FixedTime.m_CurFrameTime + double(m_FixedTime.m_DeltaTime);
    const bool stalled = !(stepEnd > m_FixedTime.m_CurFrameTime) || !std::isfinite(m_DynamicTime.m_CurFrameTime);
    if (!m_FirstFixedFrameAfterReset && (stepEnd > m_DynamicTime.m_CurFrameTime || stalled))
    {
        m_IsInFixedStep = false;
        m_ActiveTime = m_DynamicTime;
        return false;
    }

    m_FixedTime.m_LastFrameTime = m_FixedTime.m_CurFrameTime;
    if (!m_FirstFixedFrameAfterReset)
        m_FixedTime.m_CurFrameTime += double(m_FixedTime.m_DeltaTime);
    m_ActiveTime = m_FixedTime;
    m_FirstFixedFrameAfterReset = false;
    m_IsInFixedStep = true;
    return true;
}

void TimeManager::Sync(int frameRate)
{
    const double now = GetClock();
    if (frameRate <= 0 || std::fabs(float(now) - float(m_LastSyncEnd)) < 1e-6F)
    {
        m_LastSyncEnd = GetClock();
        return;
    }

    const double frame = 1.0 / double(frameRate) - kSyncLead;
    const double elapsed = now - m_LastSyncEnd;
    if (elapsed >= frame)
    {
        // Late: the cadence restarts from now.
        m_LastSyncEnd = GetClock();
        return;
    }

    PlatformClock& clock = GetPlatformClock();
    clock.Sleep(frame - elapsed);

    double checkpoint = clock.GetTimeSinceStartup();
    int polls = 0;
    for (;;)
    {
        const double current = clock.GetTimeSinceStartup();
        if (current - m_LastSyncEnd >= frame)
            break;
        if (++polls == kSyncStallPolls)
        {
            if (current == checkpoint)
            {
                // The clock stands still: waiting on would never end.
                m_LastSyncEnd = clock.GetTimeSinceStartup();
                return;
            }
            checkpoint = current;
            polls = 0;
        }
    }
    // Slots follow each other by exactly one frame, so the cadence does not
    // drift with the moment the wait noticed the slot's end.
    m_LastSyncEnd += frame;
}

void TimeManager::SetTimeScale(float scale)
{
    if (scale < 100.0F)
        m_TimeScale = scale;
    else
        ErrorString("Time.timeScale is out of range. Needs to be between 0.01 and 100.");
}

double TimeManager::GetRealtime() const
{
    return GetClock() - m_RealtimeStartOfGame;
}

static Object* ProduceTimeManager(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<TimeManager>(label, mode, __FILE__, __LINE__);
}

void TimeManager::RegisterClass()
{
    RegisterDerivedClass<TimeManager>(&ProduceTimeManager);
}

IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

TimeManager& GetTimeManager()
{
    return static_cast<TimeManager&>(GetGameManager(ManagerContext::kTimeManager));
}

TimeManager* GetTimeManagerIfExists()
{
    return static_cast<TimeManager*>(GetGameManagerIfExists(ManagerContext::kTimeManager));
}
