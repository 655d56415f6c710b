/*
 * Plays one clip: UpdateAnimationState turns the global time into a step, moves both the running
 * time m_Time and the wrapped clip position, fires the events passed on the way and then advances
 * the weight fade. An index and a cursor remember the next event; setting the time makes the
 * cursor search afresh. Event handlers may change the state in mid-step, so the update checks for
 * that before it stores its own result. Init links the state into its clip's list, through which
 * ClipChanged passes on a new range.
 */
#include "Runtime/Animation/AnimationState.h"

#include "Runtime/Animation/AnimationEventFiring.h"
#include "Runtime/Animation/AnimationWrapTime.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
AnimationState::EventFunction s_EventFunction = &FireAnimationEvent;

int SignOf(float x)
{
    return x > 0.0F ? 1 : (x < 0.0F ? -1 : 0);
}

bool IsOdd(double cycle)
{
    return (static_cast<long long>(cycle) & 1) != 0;
}
} // namespace

AnimationState::AnimationState() : m_ClipNode(this)
{
}

AnimationState::~AnimationState()
{
    m_Clip = nullptr;
    FreeCurves();
    m_ClipNode.RemoveFromList();
    if (m_ScriptWrapper != 0)
    {
        if (ScriptingHostInterface* host = GetScriptingHost())
        {
            // The wrapper is reached through the handle, so its native pointer must be cleared
            // before the handle is freed.
            if (ScriptingObjectPtr wrapper = host->GetHandleTarget(m_ScriptWrapper))
                host->ClearNativeObjectPointer(wrapper);
            host->FreeHandle(m_ScriptWrapper);
        }
        m_ScriptWrapper = 0;
    }
}

void AnimationState::SetEventFunction(EventFunction function)
{
    s_EventFunction = function != nullptr ? function : &FireAnimationEvent;
}

AnimationState::EventFunction AnimationState::GetEventFunction()
{
    return s_EventFunction;
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone)
{
    m_Name = name;
    m_Clip = clip;
    m_Time = 0.0;
    m_WrappedTime = 0.0F;
    m_LastGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = 1.0F;
    m_Weight = 0.0F;
    m_FadeTarget = 0.0F;
    m_FadeSpeed = 0.0F;
    m_FadeOutLength = 0.0F;
    m_Enabled = m_Fading = m_StopWhenFaded = m_AutomaticCleanup = m_MarkedForRemoval = false;
    m_AutomaticFadeOut = m_ClipHasEvents = false;
    m_IsClone = isClone;
    m_EventIndex = -1;
    m_EventCursor = kEventCursorSearch;
    if (clip != nullptr)
    {
        const std::pair<float, float> range = clip->GetRange();
        m_Start = range.first;
        m_Stop = range.second;
        clip->GetStateList().push_back(m_ClipNode);
        m_ClipHasEvents = !clip->GetEvents().empty();
    }
    SetWrapMode(wrapMode);
    SetTime(0.0);
    m_DirtyMask = kRebuildBindings | kResortStates;
}

void AnimationState::SetEnabled(bool enabled)
{
    if (enabled && !m_Enabled)
    {
        // Restarts the clock so that the disabled span is not played in one jump: enabled at 9.0
        // and updated at 9.02, the step is 0.02 however long the state was off.
        if (TimeManager* time = GetTimeManagerIfExists())
            m_LastGlobalTime = time->GetCurTime();
    }
    m_Enabled = enabled;
}

void AnimationState::SetTime(double time)
{
    m_Time = time;
    m_WrappedTime = WrapTime(float(time), m_Start, m_Stop, m_WrapMode);
    // The event index belongs to the old position. FireEvents also reads this value as the sign
    // that a handler moved the time.
    m_EventCursor = kEventCursorSearch;
}

void AnimationState::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapTime(float(m_Time), m_Start, m_Stop, m_WrapMode);
    UpdateStopTime();
}

void AnimationState::UpdateStopTime()
{
    const bool forward = m_Speed >= 0.0F;
    // Modes 0 and 1 end at the range's edge in the direction of play; speed 0 counts as forward.
    if (m_WrapMode == 0 || m_WrapMode == 1)
        m_StopTime = forward ? m_Stop : m_Start;
    else
        m_StopTime = forward ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

void AnimationState::SetSpeed(float speed)
{
    const int newSign = SignOf(speed);
    // Paused means a handler set the speed to 0 and the index still rests on that fired event.
    // Playing on must step past it, or it would fire twice.
    if (m_EventCursor == kEventCursorPausedAtEvent)
    {
        if (newSign != 0)
        {
            int direction = newSign;
            if (m_WrapMode == 4)
            {
                // Odd cycles run backwards through the clip. With range 0 to 2 and time 3 the
                // cycle is floor(1.5) = 1, so a positive speed lowers the index.
                const float cycle = std::floor(float(m_Time - m_Start) / (m_Stop - m_Start));
                if (IsOdd(cycle))
                    direction = -direction;
            }
            m_EventIndex += direction <= 0 ? -1 : 1;
            m_EventCursor = kEventCursorValid;
        }
    }
    else if (newSign != SignOf(m_Speed))
    {
        m_EventCursor = kEventCursorSearch;
    }
    m_Speed = speed;
    UpdateStopTime();
}

void AnimationState::Stop()
{
    if (m_Enabled && m_AutomaticCleanup)
        m_MarkedForRemoval = true;
    m_Enabled = false;
    SetTime(0.0);
    m_Fading = false;
    m_StopWhenFaded = false;
}

void AnimationState::FadeTo(float target, float length, bool stopWhenFaded)
{
    // Weight change per second: 0.25 to 1 in 0.5 s gives 1.5. Lengths up to 0.001 s avoid the
    // division and use a very steep rate instead.
    const float speed = length > 0.001F ? (target - m_Weight) / length : (target - m_Weight) * 100000.0F;
    // Keeps repeated calls from slowing a fade. 0 to 1 in 0.3 s runs at 3.33; asked again at
    // weight 0.5, the new rate would be 1.67, so the old one stays.
    const bool fasterFadeRuns =
        m_Fading && std::fabs(m_FadeTarget - target) < 1e-4F && std::fabs(m_FadeSpeed) > std::fabs(speed);
    if (!fasterFadeRuns)
        m_FadeSpeed = speed;
    m_FadeTarget = target;
    m_Fading = true;
    m_StopWhenFaded = stopWhenFaded;
    m_AutomaticFadeOut = false;
    // A weight already at the target gives rate 0, which would never pass the target and end the
    // fade. The large rate pushes it over, and UpdateFade then sets the exact target.
    if (std::fabs(m_FadeSpeed) < 1e-4F)
        m_FadeSpeed = 100000.0F;
}

void AnimationState::SetWeightImmediate(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    m_Fading = false;
    m_AutomaticFadeOut = false;
    m_StopWhenFaded = stopWhenFaded;
}

bool AnimationState::UpdateFade(float dt, bool force)
{
    m_Weight += m_FadeSpeed * dt;
    const bool ended =
        force || (m_FadeSpeed > 0.0F && m_Weight > m_FadeTarget) || (m_FadeSpeed <= 0.0F && m_Weight < m_FadeTarget);
    if (!ended)
        return false;
    m_Weight = m_FadeTarget;
    m_Fading = false;
    m_AutomaticFadeOut = false;
    if (!m_StopWhenFaded)
        return false;
    // Stop rewinds the time, so the position is saved first for PrepareStoppedForSampling.
    m_SavedWrappedTime = m_WrappedTime;
    Stop();
    return true;
}

bool AnimationState::UpdateFading(float dt)
{
    bool stopped = false;
    if (!m_AutomaticFadeOut && (m_WrapMode == 0 || m_WrapMode == 1))
    {
        // How far the time has run into the fade-out window. Stop 2, fade length 0.3 and time 1.8
        // give 0.1; playing backwards to 0, time 0.1 gives 0.2.
        const float overshoot = m_Speed >= 0.0F ? float(m_Time - double(m_StopTime - m_FadeOutLength))
                                                : float(double(m_StopTime + m_FadeOutLength) - m_Time);
        if (overshoot > 0.0F)
        {
            FadeTo(0.0F, m_FadeOutLength, true);
            // Set after FadeTo, which clears it; while it is set, the fade-out is not started
            // again.
            m_AutomaticFadeOut = true;
            stopped = UpdateFade(overshoot, m_FadeOutLength == 0.0F);
        }
    }
    if (m_Fading)
        return UpdateFade(dt, false);
    return stopped;
}

// Fires events from the cursor up to and including clip time x. True means the walk reached x or
// ran out of events, so the caller may go on to the next stretch; false means a handler moved,
// halted or reversed the state and the rest of the walk is dropped. On a halt or reversal m_Time
// becomes b plus, or if mirrored minus, the event's distance from a.
bool AnimationState::FireEvents(float x, bool forward, Animation* animation, float a, double b, bool mirrored)
{
    if (m_Clip == nullptr)
        return true;
    if (m_EventCursor == kEventCursorSearch)
    {
        // An event lying exactly at the current position is included. The first hit is the nearest
        // one provided the events are ordered by time.
        const AnimationClip::Events& events = m_Clip->GetEvents();
        const int count = int(events.size());
        int found = -1;
        if (forward)
        {
            for (int i = 0; i < count && found < 0; ++i)
                if (events[i].time >= m_WrappedTime)
                    found = i;
        }
        else
        {
            for (int i = count - 1; i >= 0 && found < 0; --i)
                if (events[i].time <= m_WrappedTime)
                    found = i;
        }
        if (found >= 0)
        {
            m_EventIndex = found;
            m_EventCursor = kEventCursorValid;
        }
        else
        {
            m_EventCursor = kEventCursorNoneLeft;
        }
    }

    const int speedSign = SignOf(m_Speed);
    // The handler may change the clip: its event list is read again per step.
    while (m_Clip != nullptr && m_EventIndex >= 0 && m_EventIndex < int(m_Clip->GetEvents().size()))
    {
        AnimationEvent& event = m_Clip->GetEvents()[m_EventIndex];
        const float eventTime = event.time;
        // Negated so that a NaN on either side ends the walk. The index stays on this event for
        // the next update.
        if (forward ? !(eventTime <= x) : !(eventTime >= x))
            return true;
        const float wrappedBefore = m_WrappedTime;
        s_EventFunction(event, *this, animation);
        // SetTime and a change of speed sign set the cursor to search; a mere change of pace does
        // not, and the walk goes on.
        if (m_EventCursor != kEventCursorSearch)
        {
            m_EventIndex += forward ? 1 : -1;
            continue;
        }
        if (SignOf(m_Speed) == speedSign || m_WrappedTime != wrappedBefore)
            return false;
        // Reversed (or halted) on this event: continue from it.
        m_WrappedTime = eventTime;
        m_Time = mirrored ? b - double(eventTime - a) : b + double(eventTime - a);
        if (m_Speed == 0.0F)
        {
            m_EventCursor = kEventCursorPausedAtEvent;
            return false;
        }
        // Steps away from the event just fired, so that it does not fire again on the way back.
        m_EventIndex += forward ? -1 : 1;
        m_EventCursor = kEventCursorValid;
        return false;
    }
    return true;
}

bool AnimationState::UpdateAnimationState(double globalTime, Animation* animation)
{
    const float dt = float(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    const float delta = m_Speed * dt;
    if (delta == 0.0F)
        return UpdateFading(dt);

    const double oldTime = m_Time;
    m_Time += delta;
    const float t = m_WrappedTime + delta;
    const bool forward = m_Speed >= 0.0F;
    const bool events = m_ClipHasEvents;
    const float wrappedBefore = m_WrappedTime;
    const double length = double(m_Stop) - double(m_Start);
    float wrapped = t;

    switch (m_WrapMode)
    {
    case 2:
        if (t >= m_Stop || t < m_Start)
        {
            const double offset = m_Time - m_Start;
            wrapped = float(m_Start + offset - length * std::floor(offset / length));
            if (!events)
                break;
            if (t >= m_Stop)
            {
                // Two stretches: the old lap to its end, then the new lap from its start. With
                // range 0 to 2, position 1.9, step 0.4 and m_Time now 4.3, wrapped is 0.3 and b is
                // 2, then 4, so a new-lap event at 0.1 maps to time 4.1.
                if (FireEvents(m_Stop, forward, animation, m_Start, m_Time - (wrapped - m_Start) - length, false))
                {
                    // Set by hand, because a search would start from m_WrappedTime, which still
                    // holds the old lap's position.
                    m_EventIndex = 0;
                    m_EventCursor = kEventCursorValid;
                    FireEvents(wrapped, forward, animation, m_Start, m_Time - (wrapped - m_Start), false);
                }
            }
            else
            {
                if (FireEvents(m_Start, forward, animation, m_Start, (m_Stop - wrapped) + m_Time, false))
                {
                    m_EventIndex = m_Clip != nullptr ? int(m_Clip->GetEvents().size()) - 1 : -1;
                    m_EventCursor = kEventCursorValid;
                    FireEvents(wrapped, forward, animation, m_Start, (m_Stop - wrapped) + m_Time - length, false);
                }
            }
        }
        else if (events)
        {
            FireEvents(t, forward, animation, m_Start, m_Time - (t - m_Start), false);
        }
        break;
    case 1:
    case 8:
        // The position is clamped while m_Time runs on. Mode 8 has an infinite stop time, so
        // unlike mode 1 it does not fade out by itself.
        wrapped = m_Time < m_Start ? m_Start : (m_Time > m_Stop ? m_Stop : float(m_Time));
        if (events)
            FireEvents(float(m_Time), forward, animation, m_Start, m_Start, false);
        break;
    case 0:
        if (events)
            FireEvents(t, forward, animation, m_Start, m_Start, false);
        break;
    case 4:
    {
        wrapped = m_Start + MirrorRepeat(float(m_Time) - m_Start, m_Stop - m_Start);
        if (!events)
            break;
        // Cycles alternate in direction. With range 0 to 2, going from 1.9 to 2.3 gives cycles 0
        // and 1: the state has turned, so events are walked forward up to 2 and then back down.
        const double c0 = std::floor((oldTime - m_Start) / length);
        const double c1 = std::floor((m_Time - m_Start) / length);
        const bool newForward = forward != IsOdd(c1);
        if (c0 == c1)
        {
            FireEvents(wrapped, newForward, animation, m_Start, m_Time - (wrapped - m_Start), false);
        }
        else if (newForward)
        {
            const double b = forward ? m_Time - (wrapped - m_Start) : m_Time + (wrapped - m_Start);
            if (FireEvents(m_Start, false, animation, m_Start, b, forward))
            {
                const AnimationClip::Events& list = m_Clip->GetEvents();
                // An event exactly on the turning point belongs to the first walk, so the second
                // starts beyond it.
                m_EventIndex = (!list.empty() && list[0].time == m_Start) ? 1 : 0;
                m_EventCursor = kEventCursorValid;
                FireEvents(wrapped, true, animation, m_Stop, b, !forward);
            }
        }
        else
        {
            const double b = forward ? m_Time - (m_Stop - wrapped) : m_Time + (m_Stop - wrapped);
            if (FireEvents(m_Stop, true, animation, m_Stop, b, !forward))
            {
                const AnimationClip::Events& list = m_Clip->GetEvents();
                const int last = int(list.size()) - 1;
                m_EventIndex = (last >= 0 && list[last].time == m_Stop) ? last - 1 : last;
                m_EventCursor = kEventCursorValid;
                FireEvents(wrapped, false, animation, m_Start, b, forward);
            }
        }
        break;
    }
    default:
        ErrorString("Unknown wrapMode");
        break;
    }

    // A position changed by a handler wins over the one computed for this step.
    if (m_WrappedTime == wrappedBefore)
        m_WrappedTime = wrapped;
    return UpdateFading(dt);
}

void AnimationState::FreeCurves()
{
    // Frees the array itself, not what its entries point to; a borrowed array is left to its
    // owner.
    if (m_OwnsCurves)
        delete[] m_Curves;
    m_Curves = nullptr;
    m_OwnsCurves = false;
}

void AnimationState::ShareCurvesOf(AnimationState& other)
{
    FreeCurves();
    // Borrowed: the pointer dangles once other frees or reallocates its curves, so they must be
    // shared again after that.
    m_Curves = other.m_Curves;
    m_OwnsCurves = false;
}

void AnimationState::AllocateCurves(int count)
{
    FreeCurves();
    m_Curves = new void*[count]();
    m_OwnsCurves = true;
}

float AnimationState::StoppedSamplingWeight()
{
    volatile float threshold = 1e-4F;
    return threshold * 1.001F;
}

void AnimationState::PrepareStoppedForSampling()
{
    // m_SavedWrappedTime comes in as the position saved by UpdateFade and leaves holding the
    // rewound one. Pair each call with RestoreAfterSampling, since a second call in a row would
    // swap the two positions back.
    const float stoppedAt = m_SavedWrappedTime;
    m_SavedWrappedTime = m_WrappedTime;
    m_SavedWeight = m_Weight;
    m_WrappedTime = stoppedAt;
    m_Weight = StoppedSamplingWeight();
    m_Enabled = true;
}

void AnimationState::RestoreAfterSampling()
{
    m_WrappedTime = m_SavedWrappedTime;
    m_Weight = m_SavedWeight;
    m_Enabled = false;
}

void AnimationState::ClipChanged(AnimationClip* clip, AnimationClip::AnimationStateList& states, int)
{
    for (ListNode<AnimationState>& node : states)
    {
        AnimationState& state = *node;
        // A null clip detaches the states from their clip, though they stay linked in the list
        // here.
        if (clip != nullptr)
        {
            const std::pair<float, float> range = clip->GetRange();
            state.m_Start = range.first;
            state.m_Stop = range.second;
            // A state may be built before its clip is read (a component
            // woken ahead of a clip of another file, its range then empty):
            // the time is wrapped again and the stop time follows the new
            // range, or a looped clip would keep the empty range's undefined
            // time and a once-played clip would end at the old stop.
            state.m_WrappedTime = WrapTime(float(state.m_Time), state.m_Start, state.m_Stop, state.m_WrapMode);
            state.UpdateStopTime();
            state.m_ClipHasEvents = !clip->GetEvents().empty();
        }
        else
        {
            state.m_Clip = nullptr;
            state.m_ClipHasEvents = false;
        }
        state.m_DirtyMask |= kRebuildBindings;
    }
}
