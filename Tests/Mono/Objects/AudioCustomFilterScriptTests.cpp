// Script audio filters against the real runtime: OnAudioFilterRead runs on
// the kit's mixer thread through the manager's filter array, on the loopback
// output, wherever the sources and the listener put its DSP. These tests run
// under ThreadSanitizer too (tools/test.sh).

#include "PlatformDependent/iPhonePlayer/ScriptingDomainAttach.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioCustomFilterSeams.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Kit/AudioKitChannelGroup.h"
#include "Runtime/Audio/Kit/AudioKitDSP.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitSound.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Mono/Objects/AudioScriptTestSupport.h"
#include "Tests/Mono/Objects/ObjectsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

namespace
{
std::atomic<int> gFilterFailures{0};
void CountFilterFailure(const char* message, const char*, LogType type)
{
    if (type == kLogTypeException && std::strstr(message, "the filter failed") != nullptr)
        ++gFilterFailures;
}

struct FilterState
{
    int calls = 0;
    int channels = 0;
    int length = 0;
    std::string onMainThread;
};

MonoObject* CallFilter(const char* method, void** arguments = nullptr)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(ScriptMethodOf(BindingClass("HalvingAudioFilter"), method), nullptr,
                                             arguments, &exception);
    EXPECT_EQ(exception, nullptr) << method;
    return result;
}

FilterState Filter()
{
    std::istringstream text(StringOf(CallFilter("State")));
    FilterState state;
    text >> state.calls >> state.channels >> state.length >> state.onMainThread;
    return state;
}

bool FilterFlag(const char* method)
{
    return *static_cast<bool*>(mono_object_unbox(CallFilter(method)));
}

int FilterInt(const char* method)
{
    return *static_cast<int*>(mono_object_unbox(CallFilter(method)));
}

// The filter's last input block, as floats.
std::vector<float> LastInput()
{
    MonoArray* array = reinterpret_cast<MonoArray*>(CallFilter("LastInput"));
    if (array == nullptr)
        return {};
    const float* data = reinterpret_cast<const float*>(mono_array_addr_with_size(array, sizeof(float), 0));
    return std::vector<float>(data, data + mono_array_length(array));
}

void CallFilterWithFloat(const char* method, float value)
{
    void* arguments[] = {&value};
    CallFilter(method, arguments);
}

bool Bypassed(AudioKitDSP* dsp)
{
    bool bypass = false;
    EXPECT_EQ(dsp->getBypass(&bypass), 0);
    return bypass;
}

// A listener's object with the filter script. The listener comes second: the
// game object announces a new component before its script is bound, so only
// the listener's own arrival finds the script's filter.
struct ListenerWithFilter
{
    Orvex::GameObject* gameObject = nullptr;
    AudioListener* listener = nullptr;
    MonoBehaviour* filter = nullptr;
};

ListenerWithFilter MakeListenerWithFilter()
{
    ListenerWithFilter made;
    made.gameObject = &MakeGameObject("Ear");
    made.filter = AddBindingScript(*made.gameObject, "HalvingAudioFilter");
    std::string error;
    made.listener =
        static_cast<AudioListener*>(AddComponent(*made.gameObject, kClassIDAudioListener, nullptr, &error));
    EXPECT_EQ(error, "");
    return made;
}

int MasterDSPCount(AudioManager& manager)
{
    int count = 0;
    manager.GetMasterGroup()->getNumDSPs(&count);
    return count;
}

// Holds the filter's next call on its latch, mixing one block on a thread of
// its own, and opens the latch from another thread once the DSP is bypassed:
// only then may the main thread's release go on. A release that did not wait
// may have cleared the bypass again: the latch opens at the end regardless.
class LatchedBlock
{
public:
    LatchedBlock(AudioManager& manager, AudioKitDSP* dsp)
    {
        CallFilter("Latch");
        m_Renderer = std::thread([&manager] { RenderLoopback(manager, 1); });
        while (!FilterFlag("InLatch"))
            std::this_thread::yield();
        MonoDomain* domain = mono_domain_get();
        m_Opener = std::thread(
            [this, dsp, domain]
            {
                const bool attached = AttachToScriptingDomain(domain) != nullptr;
                while (!m_Ending.load() && !Bypassed(dsp))
                    std::this_thread::yield();
                CallFilter("Unlatch");
                if (attached)
                    DetachFromScriptingDomain();
            });
    }
    ~LatchedBlock()
    {
        m_Ending.store(true);
        m_Opener.join();
        m_Renderer.join();
    }
    LatchedBlock(const LatchedBlock&) = delete;
    LatchedBlock& operator=(const LatchedBlock&) = delete;

private:
    std::atomic<bool> m_Ending{false};
    std::thread m_Renderer;
    std::thread m_Opener;
};

// A looping mono sound of one value the kit plays without a script, on the
// master group.
void PlayConstant(AudioManager& manager, float value)
{
    static std::vector<float> samples;
    samples.assign(4096, value);
    AudioKitCreateSoundInfo info;
    info.length = static_cast<unsigned int>(samples.size() * sizeof(float));
    info.numChannels = 1;
    info.defaultFrequency = 44100;
    info.format = kAudioKitFormatPCMFloat;
    info.suggestedSoundType = kAudioKitSoundTypeRaw;
    AudioKitSound* sound = nullptr;
    ASSERT_EQ(manager.GetSystem()->createSound(reinterpret_cast<const char*>(samples.data()),
                                               kAudioKitOpenMemory | kAudioKit2D | kAudioKitLoopNormal, &info,
                                               &sound),
              kAudioKitOK);
    AudioKitChannel channel;
    ASSERT_EQ(manager.GetSystem()->playSound(sound, false, &channel), kAudioKitOK);
}

// A source without a clip on an object with the filter.
AudioSource* AddClipless(Orvex::GameObject& gameObject)
{
    std::string error;
    auto* source = static_cast<AudioSource*>(AddComponent(gameObject, kClassIDAudioSource, nullptr, &error));
    EXPECT_EQ(error, "");
    return source;
}
} // namespace

// On the listener's object the filter lands on the master group, and runs on the mixer thread, attached, on 1024-frame stereo blocks:
// what is heard is what it was handed, halved. A throw is logged and leaves
// its block alone, and the next block calls the script again. Disabled, the
// DSP is bypassed and the script not called; enabled again, it runs.
TEST(AudioCustomFilterScript, AListenersFilterHalvesTheMixOnTheMixerThread)
{
    RunInScriptPlayer(
        []
        {
            AudioManager& manager = StartLoopbackAudio();
            CallFilter("Reset");
            ListenerWithFilter made = MakeListenerWithFilter();
            EXPECT_EQ(MasterDSPCount(manager), 1);
            AudioKitDSP* dsp = made.filter->GetExistingAudioFilterDSP();
            ASSERT_NE(dsp, nullptr);
            EXPECT_FALSE(Bypassed(dsp));
            ObjectHandle<AudioClip> clip = ProduceForTest<AudioClip>();
            PlayFedClip(*clip);

            std::vector<float> out = RenderLoopback(manager, 1);
            FilterState state = Filter();
            EXPECT_EQ(state.calls, 1);
            EXPECT_EQ(state.channels, 2);
            EXPECT_EQ(state.length, 2048);
            EXPECT_EQ(state.onMainThread, "False");
            std::vector<float> in = LastInput();
            ASSERT_EQ(in.size(), out.size());
            EXPECT_GT(in[2046], 0.0f);
            for (size_t i = 0; i < in.size(); ++i)
                ASSERT_EQ(out[i], in[i] * 0.5f) << i;

            SetLogCallback(&CountFilterFailure, true);
            CallFilter("ThrowOnNextCall");
            out = RenderLoopback(manager, 1);
            SetLogCallback(nullptr, false);
            EXPECT_EQ(gFilterFailures.load(), 1);
            EXPECT_EQ(out, LastInput());
            out = RenderLoopback(manager, 1);
            EXPECT_EQ(Filter().calls, 3);
            in = LastInput();
            EXPECT_EQ(out[100], in[100] * 0.5f);

            made.filter->SetEnabled(false);
            EXPECT_TRUE(Bypassed(dsp));
            out = RenderLoopback(manager, 2);
            EXPECT_EQ(Filter().calls, 3);
            made.filter->SetEnabled(true);
            EXPECT_FALSE(Bypassed(dsp));
            RenderLoopback(manager, 1);
            EXPECT_EQ(Filter().calls, 4);
        });
}

// While four other threads hold the attach table from before the mixer
// thread's first script call, that thread cannot attach: the filter's blocks
// pass unprocessed and its script is not called. Once one of them detaches,
// the next block runs the script again.
TEST(AudioCustomFilterScript, WithTheAttachTableFullBlocksPassUnprocessed)
{
    RunInScriptPlayer(
        []
        {
            AudioManager& manager = StartLoopbackAudio();
            CallFilter("Reset");
            ListenerWithFilter made = MakeListenerWithFilter();
            ASSERT_NE(made.filter->GetExistingAudioFilterDSP(), nullptr);
            PlayConstant(manager, 0.25f);

            AttachTableHolders holders;
            ASSERT_TRUE(holders.AnyHolds()) << "no holder got an entry of the attach table";
            const std::vector<float> passed = RenderLoopback(manager, 2);
            EXPECT_EQ(Filter().calls, 0);
            EXPECT_GT(passed[2046], 0.0f);

            holders.ReleaseOne();
            const std::vector<float> out = RenderLoopback(manager, 1);
            EXPECT_EQ(Filter().calls, 1);
            const std::vector<float> in = LastInput();
            ASSERT_EQ(in.size(), out.size());
            for (size_t i = 0; i < in.size(); ++i)
            {
                ASSERT_EQ(in[i], passed[i]) << i;
                ASSERT_EQ(out[i], in[i] * 0.5f) << i;
            }
        });
}

// The mixer thread attaches at its first script call and stays attached
// while the filter runs block after block; a collection meanwhile does not
// wait for it (it waits for its next block in a GC-safe region). The first
// block without a call detaches it, and each mixer thread detaches as it
// ends: kits rebuilt more often than the attach table has entries still run
// the filter.
TEST(AudioCustomFilterScript, TheMixerThreadAttachesOnceWhileAFilterRuns)
{
    RunInScriptPlayer(
        []
        {
            AudioManager& manager = StartLoopbackAudio();
            static std::atomic<int> sAttaches{0};
            SetScriptingDomainAttacher(
                [](void* domain)
                {
                    ++sAttaches;
                    return AttachToScriptingDomain(static_cast<MonoDomain*>(domain));
                });
            CallFilter("Reset");
            ListenerWithFilter made = MakeListenerWithFilter();
            RenderLoopback(manager, 4);
            EXPECT_EQ(Filter().calls, 4);
            EXPECT_EQ(sAttaches.load(), 1);

            // The loading thread waits attached, outside any GC-safe region:
            // without it, a collection under cooperative suspension (the
            // ThreadSanitizer runs) would wait for it.
            StopPreloadThreadIfExists();
            mono_gc_collect(mono_gc_max_generation());
            RenderLoopback(manager, 2);
            EXPECT_EQ(Filter().calls, 6);
            EXPECT_EQ(sAttaches.load(), 1);

            made.filter->SetEnabled(false);
            RenderLoopback(manager, 2);
            EXPECT_EQ(Filter().calls, 6);
            made.filter->SetEnabled(true);
            RenderLoopback(manager, 1);
            EXPECT_EQ(Filter().calls, 7);
            EXPECT_EQ(sAttaches.load(), 2);

            for (int rebuild = 1; rebuild <= 6; ++rebuild)
            {
                manager.ReloadSystem();
                RenderLoopback(manager, 1);
                EXPECT_EQ(Filter().calls, 7 + rebuild) << "rebuild " << rebuild;
            }
            InstallMonoScriptingDomainAttacher();
        });
}

// A source without a clip plays its object's filter as a 3D channel; the
// filter's release stops that source first.
TEST(AudioCustomFilterScript, ACliplessSourcePlaysItsFilterUntilTheFilterGoes)
{
    RunInScriptPlayer(
        []
        {
            AudioManager& manager = StartLoopbackAudio();
            CallFilter("Reset");
            CallFilterWithFloat("WriteConstant", 0.25f);
            Orvex::GameObject& emitter = MakeGameObject("Emitter");
            MonoBehaviour* filter = AddBindingScript(emitter, "HalvingAudioFilter");
            AudioSource* source = AddClipless(emitter);
            source->Play(0);
            manager.Update();
            EXPECT_TRUE(source->IsPlaying());
            const std::vector<float> out = RenderLoopback(manager, 4);
            EXPECT_GT(Filter().calls, 0);
            float loudest = 0.0f;
            for (float sample : out)
                loudest = std::max(loudest, std::abs(sample));
            EXPECT_GT(loudest, 0.0f);

            GetAudioCustomFilterSeams().releaseDSP(*filter);
            EXPECT_FALSE(source->IsPlaying());
            EXPECT_EQ(filter->GetExistingAudioFilterDSP(), nullptr);
        });
}

// Destroying the behaviour while its script runs on the mixer thread (held on
// a latch): the instance is released, and the destruction returns, only
// after the script call ended.
TEST(AudioCustomFilterScript, DestroyingTheBehaviourWaitsForItsRunningScript)
{
    RunInScriptPlayer(
        []
        {
            AudioManager& manager = StartLoopbackAudio();
            CallFilter("Reset");
            ListenerWithFilter made = MakeListenerWithFilter();
            AudioKitDSP* dsp = made.filter->GetExistingAudioFilterDSP();
            ASSERT_NE(dsp, nullptr);
            auto* filter = static_cast<AudioCustomFilter*>(made.filter->GetExistingAudioCustomFilter());
            LatchedBlock latched(manager, dsp);
            EXPECT_TRUE(filter->IsInCallback());
            const int id = made.filter->GetInstanceID();
            DestroyObjectImmediate(made.filter, false);
            EXPECT_TRUE(FilterFlag("LatchEnded"));
            EXPECT_EQ(FilterInt("InstanceIDAtLatchEnd"), id);
            EXPECT_EQ(FilterInt("LatchedInstanceID"), 0);
            EXPECT_EQ(MasterDSPCount(manager), 0);
        });
}

// A script change while the old script runs on the mixer thread (held on a
// latch): the old instance is released only after its call ended; the filter
// then runs the new script, and its bypass follows enabled and active again.
TEST(AudioCustomFilterScript, AScriptChangeWaitsForTheRunningScript)
{
    RunInScriptPlayer(
        []
        {
            AudioManager& manager = StartLoopbackAudio();
            CallFilter("Reset");
            ListenerWithFilter made = MakeListenerWithFilter();
            AudioKitDSP* dsp = made.filter->GetExistingAudioFilterDSP();
            ASSERT_NE(dsp, nullptr);
            MonoScript* quartering = BindingScript("QuarteringAudioFilter");
            PPtr<MonoScript> script;
            script.SetInstanceID(quartering->GetInstanceID());
            {
                LatchedBlock latched(manager, dsp);
                made.filter->SetScript(script);
                EXPECT_TRUE(FilterFlag("LatchEnded"));
                EXPECT_EQ(FilterInt("InstanceIDAtLatchEnd"), made.filter->GetInstanceID());
                EXPECT_EQ(FilterInt("LatchedInstanceID"), 0);
            }
            ASSERT_NE(made.filter->GetInstance(), nullptr);
            EXPECT_EQ(made.filter->GetExistingAudioFilterDSP(), dsp);
            EXPECT_FALSE(Bypassed(dsp));

            ObjectHandle<AudioClip> clip = ProduceForTest<AudioClip>();
            PlayFedClip(*clip);
            const int halvingCalls = Filter().calls;
            const std::vector<float> out = RenderLoopback(manager, 1);
            EXPECT_EQ(Filter().calls, halvingCalls);
            EXPECT_EQ(IntResultOf(mono_runtime_invoke(ScriptMethodOf(BindingClass("QuarteringAudioFilter"), "Calls"),
                                                      nullptr, nullptr, nullptr)),
                      1);
            EXPECT_GT(out[2046], 0.0f);

            made.filter->SetEnabled(false);
            EXPECT_TRUE(Bypassed(dsp));
            made.gameObject->Deactivate(Orvex::kNormalDeactivate);
            made.filter->SetEnabled(true);
            EXPECT_TRUE(Bypassed(dsp));
            made.gameObject->Activate();
            EXPECT_FALSE(Bypassed(dsp));
        });
}

// After a speaker-mode restart the listener's filter filters again.
TEST(AudioCustomFilterScript, AListenersFilterRunsAgainAfterARestart)
{
    RunInScriptPlayer(
        []
        {
            AudioManager& manager = StartLoopbackAudio();
            CallFilter("Reset");
            ListenerWithFilter made = MakeListenerWithFilter();
            RenderLoopback(manager, 1);
            manager.SetDefaultSpeakerMode(manager.GetActiveSpeakerMode() == 2 ? 1 : 2);
            manager.AfterLoad(kAfterLoadDefault);
            AudioKitDSP* dsp = made.filter->GetExistingAudioFilterDSP();
            ASSERT_NE(dsp, nullptr);
            EXPECT_FALSE(Bypassed(dsp));
            EXPECT_EQ(MasterDSPCount(manager), 1);
            const int calls = Filter().calls;
            RenderLoopback(manager, 1);
            EXPECT_EQ(Filter().calls, calls + 1);
        });
}
