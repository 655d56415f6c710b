#pragma once

// Playback helpers for the state and component tests: clips of a given
// length with events, a recorder installed as the state's event function,
// and game time on a manual clock.

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Animation/AnimationClipTestSupport.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace AnimationTests
{
// A clip named "clip" whose range is 0 .. length, with events at the times.
ObjectHandle<AnimationClip> MakeTimedClip(float length, std::initializer_list<float> eventTimes,
                                          const char* name = "clip");

// Records the times of the events the states fire while it lives, and runs
// action (when set) inside each delivery.
class RecordedEvents
{
public:
    RecordedEvents();
    ~RecordedEvents();
    RecordedEvents(const RecordedEvents&) = delete;
    RecordedEvents& operator=(const RecordedEvents&) = delete;

    std::vector<float> times;
    std::vector<Animation*> animations;
    std::function<void(AnimationEvent&, AnimationState&)> action;
};

// The time manager in its slot on a manual clock; Frame advances the clock
// and runs the manager's frame update. Steps of any length are taken whole.
class AnimationTestTime
{
public:
    AnimationTestTime();
    ~AnimationTestTime();
    AnimationTestTime(const AnimationTestTime&) = delete;
    AnimationTestTime& operator=(const AnimationTestTime&) = delete;

    void Frame(float seconds);
    double Now() const { return m_Time->GetCurTime(); }
    TimeManager& Get() { return *m_Time; }

private:
    ManualPlatformClock m_Clock;
    ScopedPlatformClock m_ClockScope{m_Clock};
    ObjectHandle<TimeManager> m_Time;
};
} // namespace AnimationTests
