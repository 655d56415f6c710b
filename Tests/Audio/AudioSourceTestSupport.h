#pragma once

// Game objects with audio sources and listeners over a started audio manager
// on the loopback output (mixed on request), a manual game clock, and clips
// of a sine made here.

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/Audio/AudioTestSupport.h"

#include <vector>

class AudioSourceTest : public AudioManagerTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A mono 16-bit WAV clip of a 440 Hz sine (or constant 0.5 with dc).
    AudioClip& MakeClip(int frames, bool threeD = true, int rate = 44100, bool dc = false);
    // An active game object with a Transform at position and the named
    // components; destroyed at the end of the test.
    Orvex::GameObject& Make(const char* name, std::initializer_list<const char*> components,
                            const Vector3f& position = Vector3f(0, 0, 0), Orvex::GameObject* parent = nullptr);
    // A game object with an AudioSource playing nothing yet (play on awake
    // off), its clip set.
    AudioSource& MakeSource(AudioClip* clip, const Vector3f& position = Vector3f(0, 0, 0));
    AudioListener& MakeListener(const Vector3f& position = Vector3f(0, 0, 0));
    static Transform& TransformOf(Orvex::Component& component) { return *component.GetGameObject().QueryTransform(); }

    // One frame of game time (seconds), then the manager's update.
    void Frame(float seconds = 0.02f);
    // Mixes blocks of the loopback output; stereo interleaved.
    std::vector<float> Render(int blocks = 1);
    int BlockFrames() const;
    uint64_t Clock() const;

    ManualPlatformClock m_Clock;
    ScopedPlatformClock* m_ClockScope = nullptr;
    ObjectHandle<TimeManager> m_Time;
    std::vector<ObjectHandle<AudioClip>> m_Clips;
    std::vector<InstanceID> m_Made;
};
