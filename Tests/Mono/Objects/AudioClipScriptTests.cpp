// Script-fed audio clips against the real runtime: the clip's reader and
// position setter, set by a script, run on the kit's mixer thread through
// the manager's script buffers, mixed on the loopback output.

#include "PlatformDependent/iPhonePlayer/ScriptingDomainAttach.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/ScriptAudioBuffers.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Mono/Objects/AudioScriptTestSupport.h"
#include "Tests/Mono/Objects/ObjectsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>

namespace
{
constexpr unsigned int kFeedBlockFrames = kLoopbackBlockFrames;

// Script exceptions reach the log core on the mixer thread.
std::atomic<int> gFeedFailures{0};
void CountFeedFailure(const char* message, const char*, LogType type)
{
    if (type == kLogTypeException && std::strstr(message, "the feed failed") != nullptr)
        ++gFeedFailures;
}

struct FeedState
{
    int calls = 0;
    int largest = 0;
    std::string onMainThread;
    std::string sameArray;
    int position = 0;
    int written = 0;
};

MonoObject* CallFeed(const char* method, void** arguments = nullptr)
{
    MonoObject* exception = nullptr;
    MonoObject* result =
        mono_runtime_invoke(ScriptMethodOf(BindingClass("AudioFeed"), method), nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr) << method;
    return result;
}

FeedState Feed()
{
    std::istringstream text(StringOf(CallFeed("State")));
    FeedState state;
    text >> state.calls >> state.largest >> state.onMainThread >> state.sameArray >> state.position >> state.written;
    return state;
}

// The reader array serves 2048 and then 1024 floats as one object; weak
// handles on both arrays go to handles. Out of line, so that no pointer to
// the arrays stays in the test's frame (the collector scans native stacks
// conservatively).
__attribute__((noinline)) void CheckResizeAndWatchArrays(ScriptAudioBuffers& pool, uint32_t handles[2])
{
    MonoArray* large = pool.GetReaderBuffer(2048);
    MonoArray* small = pool.GetReaderBuffer(1024);
    EXPECT_EQ(large, small);
    EXPECT_EQ(GetScriptingArrayLength(small), 1024);
    EXPECT_EQ(pool.GetReaderBuffer(4097), nullptr);
    EXPECT_EQ(pool.GetFilterSize(), 1024 * 6);
    handles[0] = mono_gchandle_new_weakref(reinterpret_cast<MonoObject*>(small), 0);
    handles[1] = mono_gchandle_new_weakref(reinterpret_cast<MonoObject*>(pool.GetFilterBuffer(0)), 0);
}

// Overwrites the stack below the caller's frame.
__attribute__((noinline)) void ScrubStack()
{
    volatile char scratch[64 * 1024];
    for (size_t i = 0; i < sizeof(scratch); ++i)
        scratch[i] = 0;
}

} // namespace

TEST(AudioClipScript, TheReaderFeedsTheMixerThreadThroughOneArray)
{
    RunInScriptPlayer(
        []
        {
            AudioManager& manager = StartLoopbackAudio();
            ObjectHandle<AudioClip> clip = ProduceForTest<AudioClip>();
            AudioKitChannel channel = PlayFedClip(*clip);
            const std::vector<float> out = RenderLoopback(manager, 4);

            FeedState state = Feed();
            EXPECT_GT(state.calls, 0);
            EXPECT_LE(state.largest, 4096);
            EXPECT_EQ(state.onMainThread, "False");
            EXPECT_EQ(state.sameArray, "True");
            // Heard as the ramp, times the left and right gains of the mix.
            const float left = out[0] / (1.0f / 65536.0f);
            const float right = out[1] / (1.0f / 65536.0f);
            EXPECT_GT(left, 0.1f);
            for (unsigned int frame = 0; frame < 4 * kFeedBlockFrames; ++frame)
            {
                const float ramp = (frame + 1) * (1.0f / 65536.0f);
                ASSERT_NEAR(out[frame * 2], ramp * left, 1e-5f) << frame;
                ASSERT_NEAR(out[frame * 2 + 1], ramp * right, 1e-5f) << frame;
            }

            // A collection between blocks changes nothing.
            CallFeed("Collect");
            const int before = Feed().written;
            const std::vector<float> more = RenderLoopback(manager, 2);
            EXPECT_GT(Feed().written, before);
            EXPECT_GT(more[0], out[out.size() - 2]);

            // A reader that throws is logged, its block is silent, and the
            // next block calls it again.
            // (The mixer reads ahead: 16 blocks hold the failed read.)
            SetLogCallback(&CountFeedFailure, true);
            CallFeed("ThrowOnNextCall");
            const int calls = Feed().calls;
            const std::vector<float> thrown = RenderLoopback(manager, 16);
            SetLogCallback(nullptr, false);
            EXPECT_EQ(gFeedFailures.load(), 1);
            EXPECT_GT(Feed().calls, calls + 1);
            int silent = 0;
            for (size_t i = 0; i < thrown.size(); i += 2)
                silent += thrown[i] == 0.0f;
            EXPECT_GE(silent, 1024);
            EXPECT_NE(thrown[thrown.size() - 2], 0.0f);

            // The position setter hears setPosition.
            channel.setPosition(100, kAudioKitTimeUnitPCM);
            EXPECT_EQ(Feed().position, 100);
        });
}

TEST(AudioClipScript, BuffersResizeInPlaceAndARestartFreesTheirHandles)
{
    RunInScriptPlayer(
        []
        {
            AudioManager& manager = StartLoopbackAudio();
            uint32_t handles[2] = {};
            CheckResizeAndWatchArrays(*manager.GetScriptBufferPool(), handles);
            const uint32_t reader = handles[0];
            const uint32_t filter = handles[1];
            ScrubStack();
            manager.ReloadSystem();
            ASSERT_NE(manager.GetScriptBufferPool(), nullptr);
            EXPECT_TRUE(manager.GetScriptBufferPool()->IsValid());
            mono_gc_collect(mono_gc_max_generation());
            EXPECT_EQ(mono_gchandle_get_target(reader), nullptr);
            EXPECT_EQ(mono_gchandle_get_target(filter), nullptr);
            mono_gchandle_free(reader);
            mono_gchandle_free(filter);
        });
}

// Other threads fill the attach table: the mixer thread cannot attach, so no
// script runs and the clip plays silence; once one of them lets go, the next
// block calls the reader again. The player's loading thread may hold an entry
// of its own, so one thread more than the table holds is started and only a
// thread that got an entry is released.
TEST(AudioClipScript, WithoutAnAttachmentTheClipIsSilent)
{
    RunInScriptPlayer(
        []
        {
            AudioManager& manager = StartLoopbackAudio();
            AttachTableHolders holders;
            ASSERT_TRUE(holders.AnyHolds()) << "no holder got an entry of the attach table";
            ObjectHandle<AudioClip> clip = ProduceForTest<AudioClip>();
            PlayFedClip(*clip);
            const std::vector<float> silent = RenderLoopback(manager, 2);
            EXPECT_EQ(Feed().calls, 0);
            for (float value : silent)
                ASSERT_EQ(value, 0.0f);
            holders.ReleaseOne();
            // The mixer reads up to 4,096 frames ahead: 8 blocks pass what it
            // read while no script could run.
            RenderLoopback(manager, 8);
            EXPECT_GT(Feed().calls, 0);
        });
}
