// Script audio filters against the real runtime: OnAudioFilterRead runs on
// the kit's mixer thread through the manager's filter array, on the loopback
// output, wherever the sources and the listener put its DSP.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioCustomFilterSeams.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Kit/AudioKitChannelGroup.h"
#include "Runtime/Audio/Kit/AudioKitDSP.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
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

#include <mono/metadata/appdomain.h>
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

// While four other threads hold the attach table the mixer thread cannot
// attach: the filter's blocks pass unprocessed and its script is not called.
// Once one of them detaches, the next block runs the script again.
TEST(AudioCustomFilterScript, WithTheAttachTableFullBlocksPassUnprocessed)
{
    RunInScriptPlayer(
        []
        {
            AudioManager& manager = StartLoopbackAudio();
            CallFilter("Reset");
            ListenerWithFilter made = MakeListenerWithFilter();
            ASSERT_NE(made.filter->GetExistingAudioFilterDSP(), nullptr);
            ObjectHandle<AudioClip> clip = ProduceForTest<AudioClip>();
            PlayFedClip(*clip);
            // The fed clip's reader runs first, while the table has room.
            RenderLoopback(manager, 1);
            ASSERT_EQ(Filter().calls, 1);

            AttachTableHolders holders;
            ASSERT_TRUE(holders.AnyHolds()) << "no holder got an entry of the attach table";
            // The mixer reads up to 4,096 frames of the clip ahead, fed
            // before the table filled: those blocks are heard unhalved.
            const std::vector<float> passed = RenderLoopback(manager, 2);
            EXPECT_EQ(Filter().calls, 1);
            const std::vector<float> before = LastInput();
            EXPECT_GT(passed[2046], 0.0f);
            EXPECT_NE(passed[2046], before[2046]);

            holders.ReleaseOne();
            const std::vector<float> out = RenderLoopback(manager, 1);
            EXPECT_EQ(Filter().calls, 2);
            const std::vector<float> in = LastInput();
            ASSERT_EQ(in.size(), out.size());
            for (size_t i = 0; i < in.size(); ++i)
                ASSERT_EQ(out[i], in[i] * 0.5f) << i;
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
// a latch): the destruction returns only after the script call ended.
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
            CallFilter("Latch");
            std::thread renderer([&manager] { RenderLoopback(manager, 1); });
            while (!FilterFlag("InLatch"))
                std::this_thread::yield();
            EXPECT_TRUE(filter->IsInCallback());
            // The latch opens once the destruction has bypassed the DSP.
            MonoDomain* domain = mono_domain_get();
            std::thread opener(
                [dsp, domain]
                {
                    const bool attached = AttachToScriptingDomain(domain) != nullptr;
                    while (!Bypassed(dsp))
                        std::this_thread::yield();
                    CallFilter("Unlatch");
                    if (attached)
                        DetachFromScriptingDomain();
                });
            DestroyObjectImmediate(made.filter, false);
            EXPECT_TRUE(FilterFlag("LatchEnded"));
            opener.join();
            renderer.join();
            EXPECT_EQ(MasterDSPCount(manager), 0);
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
