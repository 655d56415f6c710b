// 3D and 2D gains: panning against golden buffers of a mono sine, the
// rolloff callback, inverse distance, finite results for edge inputs, and
// the Doppler shift.

#include "Tests/Audio/Kit/AudioKitTestSupport.h"

#include <cmath>
#include <functional>
#include <thread>

namespace
{
// Turns positions, velocities and 3D settings into left and right gains, a Doppler ratio and mixed
// samples, and checks each against worked values or golden buffers. PlaySine3D hands back a paused
// channel, so a test finishes its setup before unpausing and rendering blocks through the loopback
// output. The rolloff callback receives just a channel and a distance, so it reports to its test
// through the shared gRolloff record, which that test resets first.
AudioKitVector Vec(float x, float y, float z)
{
    AudioKitVector v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

class AudioKit3DTest : public AudioKitLoopbackTest
{
protected:
    // The sound loops, so it can't run out however many blocks a test renders. The sine peaks at
    // 0.5, the level the expected peaks are built from.
    AudioKitChannel PlaySine3D(const AudioKitVector& position, uint32_t extraMode = 0)
    {
        AudioKitSound* sound = MakeSound(Sine(1024, 441.0f, 0.5f), 1, kAudioKitFormatPCMFloat,
                                         kAudioKit3D | kAudioKitLoopNormal | extraMode);
        AudioKitChannel channel = Play(sound, true);
        channel.set3DAttributes(&position, nullptr);
        return channel;
    }
};

// onMainThread starts true and is only and-ed afterwards, so a single call from another thread
// leaves it false until the record is reset.
struct RolloffRecord
{
    int calls = 0;
    float distance = -1.0f;
    bool onMainThread = true;
    std::thread::id mainThread;
};
RolloffRecord gRolloff;

// The gain is the same at whatever distance, so a peak at a quarter of the panned level shows that
// the returned value reached the mix.
float QuarterRolloff(AudioKitChannel*, float distance)
{
    ++gRolloff.calls;
    gRolloff.distance = distance;
    gRolloff.onMainThread = gRolloff.onMainThread && std::this_thread::get_id() == gRolloff.mainThread;
    return 0.25f;
}
} // namespace

TEST_F(AudioKit3DTest, GoldenPanning)
{
    // arrange runs on a paused channel placed at x = 1; left and right are the peaks expected
    // after it.
    struct PanCase
    {
        const char* name;
        std::function<void(AudioKitChannel&)> arrange;
        float left;
        float right;
    };
    // Equal power: 0.5 × 0.7071 ≈ 0.3536 on each side, and the two squares add up to 0.25, the
    // same as 0.5 on one side alone.
    const float centre = 0.5f * 0.70710678f;
    const PanCase cases[] = {
        {"PanRight", [](AudioKitChannel& c) { c.set3DAttributes(nullptr, nullptr); }, 0.0f, 0.5f},
        {"PanLeft",
         [](AudioKitChannel& c)
         {
             const AudioKitVector left = Vec(-1, 0, 0);
             c.set3DAttributes(&left, nullptr);
         },
         0.5f, 0.0f},
        {"PanAhead",
         [](AudioKitChannel& c)
         {
             const AudioKitVector ahead = Vec(0, 0, 1);
             c.set3DAttributes(&ahead, nullptr);
         },
         centre, centre},
        {"PanLevelZeroPanLeft",
         [](AudioKitChannel& c)
         {
             // At pan level 0 the position no longer counts: the channel still sits at x = 1, yet
             // setPan puts it wholly on the left.
             c.set3DPanLevel(0.0f);
             c.setPan(-1.0f);
         },
         0.5f, 0.0f},
        {"Spread360", [](AudioKitChannel& c) { c.set3DSpread(360.0f); }, centre, centre},
    };
    for (const PanCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        AudioKitChannel channel = PlaySine3D(Vec(1, 0, 0));
        test.arrange(channel);
        channel.setPaused(false);
        const GoldenAudio::Buffer buffer = RenderBuffer(1);
        EXPECT_NEAR(Peak(buffer.samples, 2, 0), test.left, 1e-4f);
        EXPECT_NEAR(Peak(buffer.samples, 2, 1), test.right, 1e-4f);
        // The case name also picks the golden buffer, so renaming a case changes which one it is
        // compared with.
        EXPECT_TRUE(GoldenAudio::MatchesGolden("Audio/Kit", test.name, buffer));
        // The looping sine would otherwise go on sounding in the next case's block.
        channel.stop();
    }
}

TEST_F(AudioKit3DTest, RolloffCallbackRunsOnTheMainThreadOncePerChannelPerUpdate)
{
    gRolloff = RolloffRecord();
    // Must be set before a channel can trigger the callback, or the comparison fails once and
    // onMainThread stays false.
    gRolloff.mainThread = std::this_thread::get_id();
    ASSERT_EQ(m_System->set3DRolloffCallback(QuarterRolloff), kAudioKitOK);
    AudioKitChannel first = PlaySine3D(Vec(0, 0, 3), kAudioKit3DCustomRolloff);
    AudioKitChannel second = PlaySine3D(Vec(0, 0, 3), kAudioKit3DCustomRolloff);
    first.setPaused(false);
    second.setPan(0.0f);
    // Discards calls made during the setup, so that the count covers update() alone.
    gRolloff.calls = 0;
    ASSERT_EQ(m_System->update(), kAudioKitOK);
    // One call for each channel, although the second is still paused.
    EXPECT_EQ(gRolloff.calls, 2);
    EXPECT_FLOAT_EQ(gRolloff.distance, 3.0f);
    second.stop();
    const std::vector<float> out = Render(1);
    // Read after the render, so a callback made from the mix would show up as well.
    EXPECT_TRUE(gRolloff.onMainThread);
    // Callback gain × sine peak × centre pan: 0.25 × 0.5 × 0.7071 ≈ 0.0884.
    EXPECT_NEAR(Peak(out, 2, 0), 0.25f * 0.5f * 0.70710678f, 1e-4f);
}

TEST_F(AudioKit3DTest, WithoutCustomRolloffTheInverseDistanceApplies)
{
    AudioKitChannel channel = PlaySine3D(Vec(0, 0, 4));
    channel.set3DMinMaxDistance(1.0f, 100.0f);
    channel.setPaused(false);
    // min / (min + rolloff × (d − min)) = 1 / 4.
    EXPECT_NEAR(Peak(Render(1), 2, 0), 0.25f * 0.5f * 0.70710678f, 1e-4f);
}

TEST_F(AudioKit3DTest, EdgeInputsGiveFiniteOutput)
{
    AudioKitSound* stream =
        MakeSound(Sine(20000, 441.0f), 1, kAudioKitFormatPCMFloat, kAudioKitCreateStream | kAudioKit3D);
    // At its own rate this ends inside the render: three blocks are 3072 frames, more than the
    // sample's 3000. The looping one wraps there instead.
    AudioKitSound* sample = MakeSound(Sine(3000, 441.0f), 1, kAudioKitFormatPCM16, kAudioKit3D);
    AudioKitSound* looping = MakeSound(Sine(3000, 441.0f), 1, kAudioKitFormatPCM16, kAudioKit3D | kAudioKitLoopNormal);
    const float nan = std::nanf("");
    struct FiniteCase
    {
        const char* name;
        AudioKitSound* sound;
        std::function<void(AudioKitChannel&)> arrange;
        // Expected Doppler ratio (negative: any finite value).
        float doppler;
    };
    const FiniteCase cases[] = {
        {"at the listener", sample,
         [](AudioKitChannel& c)
         {
             // With no distance there is no direction to normalise, and no line along which the
             // velocity could shift the pitch, so the ratio stays 1.
             const AudioKitVector here = Vec(0, 0, 0), moving = Vec(0, 0, 50);
             c.set3DAttributes(&here, &moving);
         },
         1.0f},
        {"minimum distance 0 at distance 0", sample,
         [](AudioKitChannel& c)
         {
             const AudioKitVector here = Vec(0, 0, 0);
             c.set3DAttributes(&here, nullptr);
             // Taken literally, the inverse distance formula would be 0 / 0 here.
             c.set3DMinMaxDistance(0.0f, 0.0f);
         },
         1.0f},
        {"Doppler level 0", sample,
         [](AudioKitChannel& c)
         {
             const AudioKitVector at = Vec(0, 0, 5), moving = Vec(0, 0, -100);
             c.set3DAttributes(&at, &moving);
             c.set3DDopplerLevel(0.0f);
         },
         1.0f},
        {"approaching at the speed of sound", sample,
         [](AudioKitChannel& c)
         {
             // Closing in at the speed of sound makes the divisor c − v zero. No particular ratio
             // is expected, just a finite one, hence the -1.
             const AudioKitVector at = Vec(0, 0, 5), moving = Vec(0, 0, -343.3f);
             c.set3DAttributes(&at, &moving);
         },
         -1.0f},
        {"NaN pan level and spread", sample,
         [nan](AudioKitChannel& c)
         {
             // NaN makes every ordered comparison false, so a range check made of < and > can let
             // it through.
             c.set3DPanLevel(nan);
             c.set3DSpread(nan);
             c.set3DMinMaxDistance(nan, nan);
         },
         1.0f},
        {"frequency 0, sample", sample, [](AudioKitChannel& c) { c.setFrequency(0.0f); }, 1.0f},
        {"frequency -1, sample", sample, [](AudioKitChannel& c) { c.setFrequency(-1.0f); }, 1.0f},
        {"frequency 0, looping", looping, [](AudioKitChannel& c) { c.setFrequency(0.0f); }, 1.0f},
        {"frequency -1, looping", looping, [](AudioKitChannel& c) { c.setFrequency(-kTestRate); }, 1.0f},
        {"frequency 0, stream", stream, [](AudioKitChannel& c) { c.setFrequency(0.0f); }, 1.0f},
        {"frequency -1, stream", stream, [](AudioKitChannel& c) { c.setFrequency(-1.0f); }, 1.0f},
        {"frequency NaN and infinite", sample,
         [nan](AudioKitChannel& c)
         {
             c.setFrequency(nan);
             c.setFrequency(INFINITY);
         },
         1.0f},
    };
    for (const FiniteCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        AudioKitChannel channel = Play(test.sound, true);
        // A plain position without a velocity, set before arrange, so cases that change just the
        // frequency still expect a ratio of 1.
        const AudioKitVector ahead = Vec(0, 0, 2);
        channel.set3DAttributes(&ahead, nullptr);
        test.arrange(channel);
        channel.setPaused(false);
        float gains[kAudioKitMaxInputChannels][2];
        float doppler = 0.0f;
        ASSERT_EQ(channel.getMixGains(gains, &doppler), kAudioKitOK);
        EXPECT_TRUE(std::isfinite(doppler));
        EXPECT_TRUE(std::isfinite(gains[0][0]) && std::isfinite(gains[0][1]));
        if (test.doppler > 0.0f)
        {
            // Compared exactly: where no shift applies, the ratio has to be 1 itself and not a
            // value rounded close to it.
            EXPECT_EQ(doppler, test.doppler);
        }
        const std::vector<float> out = Render(3);
        // Finite gains don't prove finite samples; a frequency of 0 or below shows its effect only
        // when the source is read.
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_TRUE(std::isfinite(out[i])) << i;
        channel.stop();
    }
    // A source at the listener pans centre.
    AudioKitChannel centred = Play(sample, true);
    const AudioKitVector here = Vec(0, 0, 0);
    centred.set3DAttributes(&here, nullptr);
    float gains[kAudioKitMaxInputChannels][2];
    centred.getMixGains(gains, nullptr);
    EXPECT_FLOAT_EQ(gains[0][0], gains[0][1]);
}

TEST_F(AudioKit3DTest, DopplerShiftsImpulsesFromEveryHundredToEveryNinetyFrames)
{
    std::vector<float> impulses(20000, 0.0f);
    for (size_t i = 0; i < impulses.size(); i += 100)
        impulses[i] = 1.0f;
    AudioKitChannel channel =
        Play(MakeSound(impulses, 1, kAudioKitFormatPCMFloat, kAudioKit3D | kAudioKitLoopOff), true);
    // The source approaches at a tenth of 343.3, so the ratio is 343.3 / (343.3 − 34.33) = 10 / 9
    // and 100 source frames pass in 90 output frames.
    const AudioKitVector at = Vec(0, 0, 100), approaching = Vec(0, 0, -34.33f);
    channel.set3DAttributes(&at, &approaching);
    // The distance of 100 lies inside the minimum of 1000, so the impulses aren't attenuated.
    channel.set3DMinMaxDistance(1000.0f, 2000.0f);
    channel.setPaused(false);
    float doppler = 0.0f;
    channel.getMixGains(nullptr, &doppler);
    EXPECT_NEAR(doppler, 343.3f / 308.97f, 1e-5f);
    const std::vector<float> out = Render(2);
    // Each impulse lands on the frame nearest 90 × its index.
    for (int impulse = 0; impulse * 90 + 45 < 2048; ++impulse)
    {
        // Windows of 90 frames centred on the expected frame meet without overlapping: impulse 1
        // is sought in frames 45 to 134. The first window is cut off at 0.
        const int from = std::max(0, impulse * 90 - 45);
        int loudest = from;
        for (int frame = from; frame < impulse * 90 + 45; ++frame)
            if (out[static_cast<size_t>(frame) * 2] > out[static_cast<size_t>(loudest) * 2])
                loudest = frame;
        EXPECT_EQ(loudest, impulse * 90) << "impulse " << impulse;
    }
}
