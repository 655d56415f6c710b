// Bindings of OrvexEngine.Time: the game clock's script-facing reads and the
// time scale. The float getters answer the active clock, which is the
// fixed-step one while FixedUpdate and physics run.
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Runtime/Scripting/ScriptBindingUnits.h"

namespace
{
float GetTime()
{
    return GetTimeManager().GetScriptTime();
}

float GetDeltaTime()
{
    return GetTimeManager().GetScriptDeltaTime();
}

float GetSmoothDeltaTime()
{
    return GetTimeManager().GetScriptSmoothDeltaTime();
}

float GetFixedDeltaTime()
{
    return GetTimeManager().GetScriptFixedDeltaTime();
}

float GetTimeSinceLevelLoad()
{
    return GetTimeManager().GetScriptTimeSinceLevelLoad();
}

float GetRealtimeSinceStartup()
{
    return GetTimeManager().GetScriptRealtimeSinceStartup();
}

// 100 or more is refused with an error and the old scale stays.
void SetTimeScale(float scale)
{
    GetTimeManager().SetTimeScale(scale);
}
} // namespace

void RegisterTimeBindings()
{
    AddInternalCall("OrvexEngine.Time::get_time", &GetTime);
    AddInternalCall("OrvexEngine.Time::get_deltaTime", &GetDeltaTime);
    AddInternalCall("OrvexEngine.Time::get_smoothDeltaTime", &GetSmoothDeltaTime);
    AddInternalCall("OrvexEngine.Time::get_fixedDeltaTime", &GetFixedDeltaTime);
    AddInternalCall("OrvexEngine.Time::get_timeSinceLevelLoad", &GetTimeSinceLevelLoad);
    AddInternalCall("OrvexEngine.Time::get_realtimeSinceStartup", &GetRealtimeSinceStartup);
    AddInternalCall("OrvexEngine.Time::set_timeScale", &SetTimeScale);
}
