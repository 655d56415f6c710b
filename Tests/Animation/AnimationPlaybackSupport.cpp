/*
 * Builds timed clips, records fired events and runs game time by hand. The state's event function
 * is a plain function pointer, so RecordEvent reaches the living recorder through s_Recorder; that
 * allows one recorder at a time, as destroying any of them clears both.
 */
#include "Tests/Animation/AnimationPlaybackSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"

namespace AnimationTests
{
namespace
{
RecordedEvents* s_Recorder = nullptr;

bool RecordEvent(AnimationEvent& event, AnimationState& state, Animation* animation)
{
    RecordedEvents* recorder = s_Recorder;
    recorder->times.push_back(event.time);
    recorder->animations.push_back(animation);
    if (recorder->action)
        recorder->action(event, state);
    return true;
}
} // namespace

ObjectHandle<AnimationClip> MakeTimedClip(float length, std::initializer_list<float> eventTimes, const char* name)
{
    ObjectHandle<AnimationClip> clip = MakeClip();
    clip->SetName(name);
    AddFloatCurve(*clip, "", 213, "m_Level", {{0.0F, 0.0F}, {length, 1.0F}});
    for (float time : eventTimes)
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = "OnEvent";
        clip->GetEvents().push_back(event);
    }
    clip->AfterLoad(kAfterLoadDefault);
    return clip;
}

RecordedEvents::RecordedEvents()
{
    // Set before the function is installed, so RecordEvent, which does not test for null, finds a
    // recorder.
    s_Recorder = this;
    AnimationState::SetEventFunction(&RecordEvent);
}

RecordedEvents::~RecordedEvents()
{
    AnimationState::SetEventFunction(nullptr);
    s_Recorder = nullptr;
}

AnimationTestTime::AnimationTestTime()
{
    InitializeAnimationTests();
    m_Clock.SetTime(100.0);
    m_Clock.SetStopped(true);
    m_Time = ProduceForTest<TimeManager>();
    m_Time->AfterLoad(kAfterLoadDefault);
    // Keeps long steps such as Frame(10) from being cut to the maximum.
    m_Time->SetMaximumDeltaTime(1000.0F);
    SetGameManager(ManagerContext::kTimeManager, m_Time.get());
    // Past the two special frames after a reset.
    m_Time->Update();
    m_Time->Update();
}

AnimationTestTime::~AnimationTestTime()
{
    // Empties the slot while m_Time still holds the manager, which is released after this body.
    SetGameManager(ManagerContext::kTimeManager, nullptr);
}

void AnimationTestTime::Frame(float seconds)
{
    m_Clock.Advance(seconds);
    m_Time->Update();
}
} // namespace AnimationTests
