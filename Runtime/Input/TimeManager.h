#pragma once

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/Serialize/SerializeUtility.h"

// Owns game time: the per-frame clock, the fixed-step clock that physics and
// FixedUpdate run on, the time scale, the frame counts, and the pacing wait
// that holds a frame until its slot at the target frame rate. All times are
// seconds; the real clock is the platform clock (PlatformClock.h). Main
// thread only.
class TimeManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager, kClassIDTimeManager, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // One clock's state.
    struct TimeHolder
    {
        double m_CurFrameTime = 0.0;
        double m_LastFrameTime = 0.0;
        float m_DeltaTime = 0.0F;
        float m_SmoothDeltaTime = 0.0F;
        float m_InvDeltaTime = 0.0F;
    };

    // Time scale 1, fixed step 0.02 s, maximum step 1/3 s, then ResetTime.
    TimeManager(MemLabel label, ObjectCreationMode mode);
    ~TimeManager() override;

    void AfterLoad(AfterLoadMode mode) override;
    // Fixed step into [0.0001, 10] (NaN becomes 0.0001); the maximum step at
    // least the fixed step.
    void CheckConsistency() override;

    // Once per frame: counts the frame and advances the per-frame clock. A
    // frame never advances game time by more than the maximum step times the
    // time scale: real time lost to a long frame is dropped.
    virtual void Update();
    // Called until it answers false: each true answer has advanced fixed time
    // by one step and made the fixed clock current; the false answer makes
    // the per-frame clock current again. Answers false also when a step
    // would not advance fixed time or the frame's time is not finite (except
    // for the first step after a reset), so the caller's loop always ends.
    bool StepFixedTime();
    // Holds the frame until its slot at the given frames per second (0 or
    // less: no wait). Sleeps for most of the wait and polls the clock for the
    // rest; gives up when the clock stands still.
    void Sync(int frameRate);

    // Game time back to 0: the first Update after it only counts the frame,
    // the second advances by the default step, the first StepFixedTime runs
    // one step at fixed time 0.
    void ResetTime();
    // The next Update advances by 0.02 s times the time scale (after a pause).
    void UseDefaultStepOnce() { m_UseDefaultStepOnce = true; }
    // Time since level load counts from the current time on.
    void DidLoadLevel() { m_LevelLoadOffset = -m_DynamicTime.m_CurFrameTime; }

    // Below 100 is stored (0 stops game time; negative values are stored as
    // they are); 100 or more is refused with an error and changes nothing.
    void SetTimeScale(float scale);
    float GetTimeScale() const { return m_TimeScale; }

    void SetFixedDeltaTime(float fixedStep) { m_FixedTime.m_DeltaTime = fixedStep; }
    float GetFixedDeltaTime() const { return m_FixedTime.m_DeltaTime; }
    void SetMaximumDeltaTime(float maximumStep) { m_MaximumTimestep = maximumStep; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }

    // The current game time: the fixed clock's inside a fixed step, else the
    // per-frame clock's.
    double GetCurTime() const { return m_ActiveTime.m_CurFrameTime; }
    float GetDeltaTime() const { return m_ActiveTime.m_DeltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.m_SmoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.m_InvDeltaTime; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.m_CurFrameTime + m_LevelLoadOffset; }
    // Seconds of real time since the last reset.
    double GetRealtime() const;

    const TimeHolder& GetDynamicTime() const { return m_DynamicTime; }
    const TimeHolder& GetFixedTime() const { return m_FixedTime; }
    const TimeHolder& GetActiveTime() const { return m_ActiveTime; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    bool IsUsingFixedTimeStep() const { return m_IsInFixedStep; }
    double GetZeroTime() const { return m_ZeroTime; }
    double GetLastSyncTime() const { return m_LastSyncEnd; }

    // The script-facing reads.
    float GetScriptTime() const { return float(GetCurTime()); }
    float GetScriptDeltaTime() const { return GetDeltaTime(); }
    float GetScriptSmoothDeltaTime() const { return GetSmoothDeltaTime(); }
    float GetScriptFixedDeltaTime() const { return GetFixedDeltaTime(); }
    float GetScriptTimeSinceLevelLoad() const { return float(GetTimeSinceLevelLoad()); }
    float GetScriptRealtimeSinceStartup() const { return float(GetRealtime()); }

    static void RegisterClass();

private:
    // Advances the per-frame clock to time and restarts the real-time
    // measurement from now.
    void SetTime(double time);

    TimeHolder m_FixedTime;
    TimeHolder m_DynamicTime;
    TimeHolder m_ActiveTime;
    bool m_SkipNextUpdate = false;
    bool m_UseDefaultStepOnce = false;
    bool m_FirstFixedFrameAfterReset = false;
    int m_FrameCount = 0;
    int m_RenderFrameCount = 0;
    // Clock value at which game time would be 0.
    double m_ZeroTime = 0.0;
    double m_RealtimeStartOfGame = 0.0;
    double m_LevelLoadOffset = 0.0;
    bool m_IsInFixedStep = false;
    float m_TimeScale = 1.0F;
    float m_MaximumTimestep = 1.0F / 3.0F;
    // Clock value of the last frame slot.
    double m_LastSyncEnd = 0.0;
};

// 1 / delta, or 1 for a delta of 1e-5 s or less.
float CalcInvDeltaSafe(float delta);

TimeManager& GetTimeManager();
TimeManager* GetTimeManagerIfExists();

template <class TransferFunction> void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTime.m_DeltaTime, "Fixed Timestep");
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
    transfer.Transfer(m_TimeScale, "m_TimeScale");
}
