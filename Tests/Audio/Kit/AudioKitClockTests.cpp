// The sample clock and starts set to the sample: through the loopback output
// block by block, and with the mixer running freely.

#include "Tests/Audio/Kit/AudioKitTestSupport.h"
#include "Tests/Support/WaitUntil.h"

#include <random>
#include <thread>

namespace
{
// Starts channels at exact frames of the mixer's clock and checks the frame at which they really
// begin. A timed start plays the sound paused, sets the delay and unpauses last, since a delay set
// after that has no effect. In the loopback tests the clock moves only when Render mixes a block;
// with a free-running mixer, the clock reading and both starts sit under one DSP lock. SetDelay
// takes a 64-bit frame and passes it on as two 32-bit halves, so frame 2^32 + 5 becomes 1 and 5.
void SetDelay(AudioKitChannel& channel, uint64_t frame)
{
    EXPECT_EQ(channel.setDelay(static_cast<unsigned int>(frame >> 32), static_cast<unsigned int>(frame)), kAudioKitOK);
}

struct StartCase
{
    const char* name;
    // Blocks mixed between the clock reading and the delay.
    int blocksBefore;
    // Counted in frames from the clock reading, which is taken before blocksBefore blocks are
    // mixed.
    int64_t delay;
    // The first audible frame in the block rendered after the start is set.
    int64_t firstFrame;
};
} // namespace

TEST_F(AudioKitLoopbackTest, StartsAtTheClockFrame)
{
    const StartCase cases[] = {
        {"block start + 100", 0, 100, 100},
        {"block start + 0", 0, 0, 0},
        {"in the past: next block", 1, 10, 0},
    };
    AudioKitSound* sound = MakeSound(std::vector<float>(8192, 0.5f), 1);
    for (const StartCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Read ahead of those blocks so that a case can ask for a start that has already passed.
        const uint64_t clock = Clock();
        Render(test.blocksBefore);
        AudioKitChannel channel = Play(sound, true);
        SetDelay(channel, clock + static_cast<uint64_t>(test.delay));
        ASSERT_EQ(channel.setPaused(false), kAudioKitOK);
        // Nothing has been mixed since the setup, so this is the first frame of the block rendered
        // next.
        const uint64_t blockStart = Clock();
        const std::vector<float> out = Render(1);
        EXPECT_EQ(FirstNonZeroFrame(out, 2), test.firstFrame);
        int64_t start = -2;
        ASSERT_EQ(channel.getStartFrame(&start), kAudioKitOK);
        // The reported start is an absolute clock frame. In the late case clock + 10 is asked for,
        // but one block has gone by, so the channel reports clock + 1024.
        EXPECT_EQ(start, static_cast<int64_t>(blockStart) + test.firstFrame);
        // The sound lasts 8192 frames and would otherwise be heard in the next case.
        channel.stop();
    }
}

TEST_F(AudioKitLoopbackTest, TwoStartsUnderOneLockBeginTheirDelaysApart)
{
    AudioKitSound* sound = MakeSound(std::vector<float>(8192, 0.5f), 1);
    AudioKitChannel left = Play(sound, true), right = Play(sound, true);
    // Hard panning gives each channel a side of its own, so the two starts can be measured
    // separately in one render.
    left.setPan(-1.0f);
    right.setPan(1.0f);
    Render(1);
    ASSERT_EQ(m_System->lockDSP(), kAudioKitOK);
    const uint64_t clock = Clock();
    SetDelay(left, clock + 300);
    SetDelay(right, clock + 1500);
    left.setPaused(false);
    right.setPaused(false);
    ASSERT_EQ(m_System->unlockDSP(), kAudioKitOK);
    // Frame 300 falls in the first block and 1500 in the second, at its frame 476, so a delay must
    // also hold across a whole block.
    const std::vector<float> out = Render(3);
    EXPECT_EQ(FirstNonZeroFrame(out, 2, 0), 300);
    EXPECT_EQ(FirstNonZeroFrame(out, 2, 1), 1500);
}

TEST_F(AudioKitLoopbackTest, DelayAfterUnpauseChangesNothing)
{
    AudioKitSound* sound = MakeSound(std::vector<float>(4096, 0.5f), 1);
    // Played un-paused, and un-paused before the delay: neither has mixed yet.
    AudioKitChannel playing = Play(sound, false);
    AudioKitChannel unpaused = Play(sound, true);
    unpaused.setPaused(false);
    const uint64_t clock = Clock();
    // The call itself still answers OK; only the start stays as it was.
    SetDelay(playing, clock + 500);
    SetDelay(unpaused, clock + 500);
    Render(1);
    int64_t start = -1;
    playing.getStartFrame(&start);
    EXPECT_EQ(start, static_cast<int64_t>(clock));
    unpaused.getStartFrame(&start);
    EXPECT_EQ(start, static_cast<int64_t>(clock));
}

TEST_F(AudioKitLoopbackTest, PausedChannelIsSilentAndKeepsItsPosition)
{
    const std::vector<float> ramp = Ramp(3000);
    AudioKitSound* sound = MakeSound(ramp, 1, kAudioKitFormatPCMFloat, kAudioKit2D | kAudioKitLoopOff);
    AudioKitChannel channel = Play(sound, true);
    channel.setPan(-1.0f);
    // Two blocks pass while paused. If the position moved on with them, the block after unpausing
    // would begin at ramp[2048] and not at ramp[0].
    const std::vector<float> silent = Render(2);
    EXPECT_EQ(Peak(silent, 2), 0.0f);
    channel.setPaused(false);
    const std::vector<float> out = Render(1);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i) * 2], ramp[static_cast<size_t>(i)]) << i;
}

namespace
{
// Free-running mixer: at random moments, a clock reading and two starts at
// clock + 10 and clock + 30 under one lock; each pair starts 20 frames apart.
void CheckFreeRunningStarts(int outputType)
{
    AudioKitSystem* system = nullptr;
    ASSERT_EQ(AudioKitSystem::create(&system), kAudioKitOK);
    ASSERT_EQ(system->setOutput(outputType), kAudioKitOK);
    ASSERT_EQ(system->setDSPBufferSize(64, 4), kAudioKitOK);
    ASSERT_EQ(system->init(100, 0, nullptr), kAudioKitOK);
    AudioKitSound* sound = MakeRawSound(system, std::vector<float>(1 << 16, 0.5f), 1);
    // The fixed seed repeats the same pauses on each run; the timing of the mixer's thread still
    // varies.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> pause(0, 1500);
    for (int round = 0; round < 300; ++round)
    {
        // A random moment relative to the mixer's blocks.
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        AudioKitChannel first, second;
        // Keeps the mixer from advancing between the clock reading and the unpausing. Without it,
        // clock + 10 could already be in the past when the first channel starts.
        ASSERT_EQ(system->lockDSP(), kAudioKitOK);
        unsigned int high = 0, low = 0;
        system->getDSPClock(&high, &low);
        const uint64_t clock = (static_cast<uint64_t>(high) << 32) | low;
        ASSERT_EQ(system->playSound(sound, true, &first), kAudioKitOK);
        ASSERT_EQ(system->playSound(sound, true, &second), kAudioKitOK);
        SetDelay(first, clock + 10);
        SetDelay(second, clock + 30);
        first.setPaused(false);
        second.setPaused(false);
        ASSERT_EQ(system->unlockDSP(), kAudioKitOK);
        // Negative means not started yet; the wait below polls until the mixer has begun both
        // channels.
        int64_t a = -1, b = -1;
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                first.getStartFrame(&a);
                second.getStartFrame(&b);
                return a >= 0 && b >= 0;
            }));
        // The distance between the starts is checked first and ends the run on failure; the
        // absolute frame after it is reported without stopping the rounds.
        ASSERT_EQ(b - a, 20) << "round " << round << ", clock " << clock << ", starts " << a << " and " << b;
        EXPECT_EQ(a, static_cast<int64_t>(clock) + 10) << "round " << round;
        first.stop();
        second.stop();
    }
    EXPECT_EQ(system->release(), kAudioKitOK);
}
} // namespace

TEST(AudioKitClock, FreeRunningNoSoundStartsExactlyApart)
{
    CheckFreeRunningStarts(kAudioKitOutputNoSound);
}

TEST(AudioKitClock, FreeRunningNullDeviceStartsExactlyApart)
{
    // The test main chose OpenAL Soft's null driver.
    CheckFreeRunningStarts(kAudioKitOutputAutoDetect);
}
