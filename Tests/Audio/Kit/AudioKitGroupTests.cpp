// Channel groups and DSP chains: parents, volumes, chain order, bypass,
// removal, DSP channels and releases that wait for a running callback.

#include "Tests/Audio/Kit/AudioKitTestSupport.h"
#include "Tests/Support/WaitUntil.h"

#include <atomic>
#include <condition_variable>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{
// A DSP whose user data is a float: out = in × value.
int GainRead(AudioKitDSPState* state, float* in, float* out, unsigned int frames, int, int outChannels)
{
    // The value is fetched anew for each block through the user data pointer, so the caller's
    // float has to outlive the DSP's time in a chain.
    void* data = nullptr;
    state->instance->getUserData(&data);
    const float gain = *static_cast<float*>(data);
    // Samples are interleaved. in is indexed by the output count as well, which relies on both
    // sides having the same number of channels.
    for (unsigned int i = 0; i < frames * static_cast<unsigned int>(outChannels); ++i)
        out[i] = in[i] * gain;
    return 0;
}

// out = in + value.
int OffsetRead(AudioKitDSPState* state, float* in, float* out, unsigned int frames, int, int outChannels)
{
    void* data = nullptr;
    state->instance->getUserData(&data);
    const float offset = *static_cast<float*>(data);
    for (unsigned int i = 0; i < frames * static_cast<unsigned int>(outChannels); ++i)
        out[i] = in[i] + offset;
    return 0;
}

// Writes a 441 Hz sine at 0.25 into every output channel.
int SineRead(AudioKitDSPState* state, float*, float* out, unsigned int frames, int, int outChannels)
{
    void* data = nullptr;
    state->instance->getUserData(&data);
    // A reference, so the frame count carries over from block to block. A local copy would restart
    // the sine's phase at each call.
    uint64_t& frame = *static_cast<uint64_t*>(data);
    for (unsigned int i = 0; i < frames; ++i, ++frame)
        for (int c = 0; c < outChannels; ++c)
            out[i * outChannels + c] =
                0.25f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 441.0 * frame / kTestRate));
    return 0;
}

// What the latest call of RecordRead received; the test reads it after the render.
struct CallRecord
{
    unsigned int frames = 0;
    int inChannels = 0;
    int outChannels = 0;
    bool outHeldIn = false;
};

int RecordRead(AudioKitDSPState* state, float* in, float* out, unsigned int frames, int inChannels, int outChannels)
{
    void* data = nullptr;
    state->instance->getUserData(&data);
    CallRecord& record = *static_cast<CallRecord*>(data);
    record.frames = frames;
    record.inChannels = inChannels;
    record.outChannels = outChannels;
    // Taken before anything is written, so it shows what out held on entry. The callback leaves
    // out untouched and the signal passes through unchanged.
    record.outHeldIn = std::memcmp(in, out, sizeof(float) * frames * outChannels) == 0;
    return 0;
}

// Held on a latch until the test opens it.
struct Latch
{
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by the mutex, as the condition variable needs. The two flags below are atomic
    // because the test reads them without the lock.
    bool open = false;
    std::atomic<bool> entered{false};
    std::atomic<bool> finished{false};
};

int LatchedRead(AudioKitDSPState* state, float*, float*, unsigned int, int, int)
{
    void* data = nullptr;
    state->instance->getUserData(&data);
    Latch& latch = *static_cast<Latch*>(data);
    // Set before blocking, so the test can tell that the mixer is inside the callback.
    latch.entered = true;
    std::unique_lock<std::mutex> lock(latch.mutex);
    // The predicate covers spurious wake-ups and a latch that was opened before the wait began.
    latch.changed.wait(lock, [&] { return latch.open; });
    latch.finished = true;
    return 0;
}

// The caller owns the DSP and releases it. EXPECT is used because GoogleTest's ASSERT macros can't
// return from a function with a result.
AudioKitDSP* MakeDSP(AudioKitSystem* system, AudioKitDSPReadCallback read, void* userData)
{
    AudioKitDSPDescription description;
    description.read = read;
    description.userData = userData;
    AudioKitDSP* dsp = nullptr;
    EXPECT_EQ(system->createDSP(&description, &dsp), kAudioKitOK);
    return dsp;
}
} // namespace

TEST_F(AudioKitLoopbackTest, GroupWithoutParentIsSilentUntilAdded)
{
    AudioKitChannelGroup* group = nullptr;
    ASSERT_EQ(m_System->createChannelGroup("Wet Group", &group), kAudioKitOK);
    AudioKitChannel channel = Play(MakeSound(std::vector<float>(100000, 0.5f), 1), true);
    // Panned hard left, so the first left sample is the full 0.5.
    channel.setPan(-1.0f);
    ASSERT_EQ(channel.setChannelGroup(group), kAudioKitOK);
    channel.setPaused(false);
    // The channel is playing, but its group doesn't lead to the master yet.
    EXPECT_EQ(Peak(Render(1), 2), 0.0f);

    AudioKitChannelGroup* master = nullptr;
    ASSERT_EQ(m_System->getMasterChannelGroup(&master), kAudioKitOK);
    ASSERT_EQ(master->addGroup(group), kAudioKitOK);
    AudioKitChannelGroup* parent = nullptr;
    group->getParentGroup(&parent);
    EXPECT_EQ(parent, master);
    EXPECT_EQ(Render(1)[0], 0.5f);

    group->setVolume(0.5f);
    Render(1); // The volume ramps over the block after the change.
    // 0.5 × 0.5. Both values are exact in binary, so an exact comparison holds.
    EXPECT_EQ(Render(1)[0], 0.25f);

    // Released: the channel moves to the master group.
    ASSERT_EQ(group->release(), kAudioKitOK);
    AudioKitChannelGroup* now = nullptr;
    channel.getChannelGroup(&now);
    EXPECT_EQ(now, master);
    // Back to 0.5: the released group's volume no longer applies to the channel.
    EXPECT_EQ(Render(1)[0], 0.5f);
}

TEST_F(AudioKitLoopbackTest, DSPChainRunsInOrderWithBypassAndRemove)
{
    // The DSPs keep pointers to these locals and are therefore released before the test returns.
    float two = 2.0f, offset = 0.1f;
    AudioKitChannel channel = Play(MakeSound(std::vector<float>(100000, 0.25f), 1), true);
    channel.setPan(-1.0f);
    channel.setPaused(false);
    AudioKitChannelGroup* master = nullptr;
    m_System->getMasterChannelGroup(&master);
    AudioKitDSP* gain = MakeDSP(m_System, GainRead, &two);
    AudioKitDSP* add = MakeDSP(m_System, OffsetRead, &offset);
    ASSERT_EQ(master->addDSP(gain), kAudioKitOK);
    ASSERT_EQ(master->addDSP(add), kAudioKitOK);
    // Gain first, then offset, gives 0.6; the other order would give 0.7, which is how the two
    // orders are told apart.
    EXPECT_FLOAT_EQ(Render(1)[0], 0.25f * 2.0f + 0.1f);
    // Added again: it moves to the output end.
    ASSERT_EQ(master->addDSP(gain), kAudioKitOK);
    EXPECT_FLOAT_EQ(Render(1)[0], (0.25f + 0.1f) * 2.0f);
    ASSERT_EQ(gain->setBypass(true), kAudioKitOK);
    // The bypassed gain keeps its place but passes its input on: 0.35.
    EXPECT_FLOAT_EQ(Render(1)[0], 0.25f + 0.1f);
    ASSERT_EQ(add->remove(), kAudioKitOK);
    EXPECT_EQ(Render(1)[0], 0.25f);
    // Master volume applies after the chain.
    gain->setBypass(false);
    master->setVolume(0.5f);
    Render(1);
    EXPECT_EQ(Render(1)[0], 0.25f * 2.0f * 0.5f);
    EXPECT_EQ(gain->release(), kAudioKitOK);
    // remove() only took it out of the chain, so it still has to be released.
    EXPECT_EQ(add->release(), kAudioKitOK);
}

TEST_F(AudioKitLoopbackTest, CallbackGetsTheBlockAndOutputChannelsWithOutHoldingIn)
{
    CallRecord record;
    // An audible source, since two silent buffers would compare equal without proving anything
    // about out.
    Play(MakeSound(Sine(100000, 441.0f), 1));
    AudioKitChannelGroup* master = nullptr;
    m_System->getMasterChannelGroup(&master);
    AudioKitDSP* dsp = MakeDSP(m_System, RecordRead, &record);
    master->addDSP(dsp);
    Render(1);
    EXPECT_EQ(record.frames, 1024u);
    // The sound is mono, but a DSP on the master group sees the two channels of the output.
    EXPECT_EQ(record.inChannels, 2);
    EXPECT_EQ(record.outChannels, 2);
    EXPECT_TRUE(record.outHeldIn);
    dsp->release();
}

TEST_F(AudioKitLoopbackTest, PlayDSPPlaysAsA3DChannel)
{
    // The sine's running frame count, advanced by SineRead.
    uint64_t frame = 0;
    AudioKitDSP* dsp = MakeDSP(m_System, SineRead, &frame);
    AudioKitChannel channel;
    ASSERT_EQ(m_System->playDSP(dsp, true, &channel), kAudioKitOK);
    ASSERT_EQ(channel.setMode(kAudioKit3D), kAudioKitOK);
    AudioKitVector right;
    right.x = 1.0f;
    channel.set3DAttributes(&right, nullptr);
    channel.setPaused(false);
    const std::vector<float> out = Render(2);
    EXPECT_LT(Peak(out, 2, 0), 1e-6f);
    // The DSP's two channels, each a 0.25 sine, both at x = 1 (no spread).
    EXPECT_NEAR(Peak(out, 2, 1), 0.5f, 1e-3f);
    // Removing the DSP that a channel plays also ends the channel.
    ASSERT_EQ(dsp->remove(), kAudioKitOK);
    bool playing = false;
    EXPECT_EQ(channel.isPlaying(&playing), kAudioKitErrInvalidHandle);
    dsp->release();
}

TEST_F(AudioKitLoopbackTest, ReleaseWaitsForARunningCallback)
{
    Latch latch;
    AudioKitChannelGroup* master = nullptr;
    m_System->getMasterChannelGroup(&master);
    AudioKitDSP* dsp = MakeDSP(m_System, LatchedRead, &latch);
    master->addDSP(dsp);
    // Rendering on its own thread lets the callback block there while this thread calls release.
    std::thread renderer([this] { Render(1); });
    // Without this wait, the release could come before the callback has started and would have
    // nothing to wait for.
    ASSERT_TRUE(WaitUntil([&] { return latch.entered.load(); }));
    // The latch opens once the release took the DSP out of the chain, that
    // is while the release waits.
    std::thread opener(
        [&]
        {
            WaitUntil(
                [&]
                {
                    // Starts at -1 so that a count which was never filled in can't pass for an
                    // empty chain.
                    int count = -1;
                    master->getNumDSPs(&count);
                    return count == 0;
                });
            // Changing open under the mutex keeps the notification from falling between the
            // callback's check of the predicate and its going to sleep.
            std::lock_guard<std::mutex> lock(latch.mutex);
            latch.open = true;
            latch.changed.notify_all();
        });
    ASSERT_EQ(dsp->release(), kAudioKitOK);
    // finished is set at the callback's very end, so a release that returned early would find it
    // still false.
    EXPECT_TRUE(latch.finished.load());
    // Both threads use the latch on this stack, so they are joined before it goes away.
    opener.join();
    renderer.join();
}

TEST_F(AudioKitLoopbackTest, OtherDSPTypesThanTheReverbAreUnsupportedAndWaitingForAnIdleDSPReturns)
{
    AudioKitDSP* dsp = nullptr;
    EXPECT_EQ(m_System->createDSPByType(18, &dsp), kAudioKitErrUnsupportedType);
    EXPECT_EQ(dsp, nullptr);
    float one = 1.0f;
    dsp = MakeDSP(m_System, GainRead, &one);
    // A DSP made from a read callback alone has no parameter 0 to set.
    EXPECT_EQ(dsp->setParameter(0, 1.0f), kAudioKitErrInvalidParameter);
    AudioKitChannelGroup* master = nullptr;
    m_System->getMasterChannelGroup(&master);
    master->addDSP(dsp);
    Render(1);
    dsp->setBypass(true);
    // No render is under way and none will follow by itself on the loopback output, so the call
    // must return without waiting for another block.
    EXPECT_EQ(m_System->waitForDSPIdle(dsp), kAudioKitOK);
    EXPECT_EQ(dsp->release(), kAudioKitOK);
}
