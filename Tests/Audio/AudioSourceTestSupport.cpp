/*
 * Builds the world the audio source tests run in: a hand-driven clock, a time manager, an audio
 * manager on a loopback output, and helpers that make clips, sources and listeners. A test creates
 * its objects, calls Frame to move time and the managers on, and calls Render to pull mixed
 * samples. Objects are remembered by instance ID and clips by handle, so that TearDown can release
 * them in a fixed order.
 */
#include "Tests/Audio/AudioSourceTestSupport.h"

#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <cmath>
#include <mutex>

void AudioSourceTest::SetUp()
{
    AudioManagerTest::SetUp();
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       AudioListener::InitializeClass();
                       AudioSource::InitializeClass();
                       CreateBehaviourManagers();
                       BuildMessageHandlerTables();
                   });
    AudioManager::SetRolloffCallback(&AudioSourceRolloffCallback);
    // The scope has to be in place before the time manager is made, so that its first updates read
    // m_Clock and not real time.
    m_ClockScope = new ScopedPlatformClock(m_Clock);
    m_Clock.SetTime(100.0);
    m_Time = ProduceForTest<TimeManager>();
    m_Time->AfterLoad(kAfterLoadDefault);
    SetGameManager(ManagerContext::kTimeManager, m_Time.get());
    m_Time->Update();
    m_Time->Update();
    // Loopback is chosen before the manager is made, because Render pulls its samples from that
    // manager's system.
    UseLoopback();
    MakeManager();
}

void AudioSourceTest::TearDown()
{
    // Objects go first, newest to oldest, while the manager and the clips they use still exist.
    // The context's pointer is cleared before the time manager itself is released, and the clock
    // scope ends after that.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
            DestroyObjectImmediate(object, true);
    m_Made.clear();
    DestroyManager();
    m_Clips.clear();
    SetGameManager(ManagerContext::kTimeManager, nullptr);
    m_Time.reset();
    delete m_ClockScope;
    m_ClockScope = nullptr;
    AudioManagerTest::TearDown();
}

AudioClip& AudioSourceTest::MakeClip(int frames, bool threeD, int rate, bool dc)
{
    std::vector<float> samples = dc ? std::vector<float>(size_t(frames), 0.5f) : TestSine(frames, 1, 440.0f, rate);
    const std::vector<uint8_t> bytes = EncodeSound(kTestWAV | kTestPCM16, samples, 1, rate);
    m_Clips.push_back(ProduceForTest<AudioClip>());
    AudioClip& clip = *m_Clips.back();
    clip.SetName("tone");
    clip.SetAudioData(bytes.data(), bytes.size());
    clip.SetType(kAudioKitSoundTypeWAV);
    clip.Set3D(threeD);
    clip.AfterLoad(kAfterLoadDefault);
    // The reference is to the clip, not to its handle, so it stays valid when m_Clips grows.
    return clip;
}

Orvex::GameObject& AudioSourceTest::Make(const char* name, std::initializer_list<const char*> components,
                                         const Vector3f& position, Orvex::GameObject* parent)
{
    Orvex::GameObject& gameObject = CreateGameObject(name, {"Transform"});
    m_Made.push_back(gameObject.GetInstanceID());
    Transform& transform = *gameObject.QueryTransform();
    if (parent != nullptr)
        transform.SetParent(parent->QueryTransform(), kNoSetParentOption);
    transform.SetPosition(position);
    AddComponentsByName(gameObject, components);
    return gameObject;
}

AudioSource& AudioSourceTest::MakeSource(AudioClip* clip, const Vector3f& position)
{
    Orvex::GameObject& gameObject = Make("Source", {}, position);
    // The object is inactive while the source is added, so play on awake is off and the clip is
    // set before activation can start anything.
    gameObject.Deactivate(Orvex::kNormalDeactivate);
    AddComponentsByName(gameObject, {"AudioSource"});
    AudioSource& source = *static_cast<AudioSource*>(gameObject.FindComponent(kClassIDAudioSource));
    source.SetPlayOnAwake(false);
    source.SetClip(clip);
    gameObject.Activate();
    return source;
}

AudioListener& AudioSourceTest::MakeListener(const Vector3f& position)
{
    Orvex::GameObject& gameObject = Make("Listener", {"AudioListener"}, position);
    return *static_cast<AudioListener*>(gameObject.FindComponent(kClassIDAudioListener));
}

void AudioSourceTest::Frame(float seconds)
{
    // Order matters: the time manager reads the clock, and the audio manager then works with the
    // new delta.
    m_Clock.Advance(seconds);
    m_Time->Update();
    m_Manager->Update();
}

int AudioSourceTest::BlockFrames() const
{
    unsigned int frames = 0;
    int count = 0;
    m_Manager->GetSystem()->getDSPBufferSize(&frames, &count);
    return int(frames);
}

std::vector<float> AudioSourceTest::Render(int blocks)
{
    // Two interleaved channels, hence the factor 2; renderLoopback counts frames, not samples.
    std::vector<float> out(size_t(blocks) * BlockFrames() * 2);
    m_Manager->GetSystem()->renderLoopback(out.data(), unsigned(blocks * BlockFrames()));
    return out;
}

uint64_t AudioSourceTest::Clock() const
{
    unsigned int high = 0;
    unsigned int low = 0;
    m_Manager->GetSystem()->getDSPClock(&high, &low);
    // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return (uint64_t(high) << 32) | low;
}
