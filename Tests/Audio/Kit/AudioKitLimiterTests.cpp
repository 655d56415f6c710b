// The master output's peak limiter: what stays below its ceiling passes bit
// for bit, a burst above it is held at the ceiling with every channel of a
// frame scaled alike and the gain comes back to 1 after it; through the
// kit's mixer, sounds that add up past full scale leave at the ceiling.
#include "Runtime/Audio/Kit/AudioKitLimiter.h"
#include "Tests/Audio/Kit/AudioKitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr unsigned int kBlockFrames = 1024;
// The limiter's loudest output allowed: the ceiling, give or take the
// rounding of one float product.
const float kLoudestOut = AudioKitLimiter::kCeiling * (1.0f + 1e-6f);

// Interleaved stereo through a limiter, in the mixer's blocks.
std::vector<float> Limit(std::vector<float> frames)
{
    AudioKitLimiter limiter(2, kTestRate);
    const unsigned int total = static_cast<unsigned int>(frames.size() / 2);
    for (unsigned int start = 0; start < total; start += kBlockFrames)
        limiter.Process(frames.data() + static_cast<size_t>(start) * 2, std::min(kBlockFrames, total - start));
    return frames;
}

// The first sample index from start on at which the two differ (NaN equals
// NaN), or -1.
long FirstDifference(const std::vector<float>& out, const std::vector<float>& in, size_t start = 0)
{
    for (size_t i = start; i < in.size(); ++i)
    {
        if (out[i] != in[i] && !(std::isnan(out[i]) && std::isnan(in[i])))
            return static_cast<long>(i);
    }
    return -1;
}

// A 441 Hz tone, left at leftAmplitude and right at half of it.
void AddTone(std::vector<float>& frames, int frameCount, float leftAmplitude)
{
    for (int i = 0; i < frameCount; ++i)
    {
        const float sine = static_cast<float>(std::sin(2.0 * 3.14159265358979 * 441.0 * i / kTestRate));
        frames.push_back(leftAmplitude * sine);
        frames.push_back(0.5f * leftAmplitude * sine);
    }
}
} // namespace

TEST(AudioKitLimiter, PassesFramesUpToTheCeilingBitForBit)
{
    std::vector<float> in;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-AudioKitLimiter::kCeiling, AudioKitLimiter::kCeiling);
    for (int i = 0; i < 3000 * 2; ++i)
        in.push_back(value(random));
    in.insert(in.end(), {AudioKitLimiter::kCeiling, -AudioKitLimiter::kCeiling});
    EXPECT_EQ(FirstDifference(Limit(in), in), -1);
}

// 0.1 s of a tone peaking at 1.5 on the left, then the same tone at 0.5 for
// a second: the burst comes out at the ceiling, each frame's right channel
// still half its left, and once the gain has risen by 3.8 dB at 30 dB a
// second (0.13 s after the hold time) the quiet tone passes unchanged again.
TEST(AudioKitLimiter, HoldsABurstAtTheCeilingOnBothChannelsAlikeAndReleasesItAfter)
{
    const int burstFrames = kTestRate / 10;
    std::vector<float> in;
    AddTone(in, burstFrames, 1.5f);
    AddTone(in, kTestRate, 0.5f);
    const std::vector<float> out = Limit(in);

    EXPECT_LE(Peak(out, 2), kLoudestOut);
    for (size_t frame = 0; frame < out.size() / 2; ++frame)
    {
        if (in[frame * 2] != 0.0f)
        {
            ASSERT_FLOAT_EQ(out[frame * 2 + 1] / out[frame * 2], 0.5f) << frame;
        }
    }

    const size_t released = static_cast<size_t>(burstFrames + kTestRate * 15 / 100);
    EXPECT_EQ(FirstDifference(out, in, released * 2), -1) << "the gain did not come back to 1";
}

// One loud frame: the gain it sets stays for the hold time (10 ms, 441
// frames), so that the gain does not follow a tone from crest to crest, and
// rises after it.
TEST(AudioKitLimiter, KeepsTheGainForTheHoldTimeAfterTheLastLoudFrame)
{
    AudioKitLimiter limiter(2, kTestRate);
    std::vector<float> frames = {1.5f, 0.75f};
    limiter.Process(frames.data(), 1);
    const double gain = limiter.GetGain();
    EXPECT_NEAR(gain, AudioKitLimiter::kCeiling / 1.5, 1e-6);
    frames.assign(2 * 441, 0.25f);
    limiter.Process(frames.data(), 440);
    EXPECT_EQ(limiter.GetGain(), gain) << "the gain rose within the hold time";
    limiter.Process(frames.data(), 2);
    EXPECT_GT(limiter.GetGain(), gain) << "the gain did not rise after the hold time";
}

// A loud steady low tone (twice the ceiling, crests 5 to 8 ms apart against
// the 10 ms hold) keeps one gain from crest to crest once it is limited: the
// gain heard rises and drops by less than 0.02 dB over a second, at either
// common rate.
TEST(AudioKitLimiter, KeepsASteadyGainOnALoudLowTone)
{
    struct Case
    {
        int rate;
        double hertz;
    };
    const Case cases[] = {{44100, 60.0}, {44100, 80.0}, {44100, 100.0}, {48000, 60.0}, {48000, 80.0}, {48000, 100.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz rate, " + std::to_string(c.hertz) + " Hz tone");
        const int total = c.rate * 11 / 10;
        std::vector<float> in(total);
        for (int i = 0; i < total; ++i)
            in[i] = static_cast<float>(2.0 * std::sin(2.0 * 3.14159265358979 * c.hertz * i / c.rate));
        std::vector<float> out = in;
        AudioKitLimiter limiter(1, c.rate);
        for (int start = 0; start < total; start += static_cast<int>(kBlockFrames))
            limiter.Process(out.data() + start, std::min<unsigned int>(kBlockFrames, total - start));
        // The gain each sample got, over the second after the first 0.1 s.
        float lowest = 1.0f;
        float highest = 0.0f;
        for (int i = c.rate / 10; i < total; ++i)
        {
            if (std::fabs(in[i]) < 0.5f)
                continue;
            lowest = std::min(lowest, out[i] / in[i]);
            highest = std::max(highest, out[i] / in[i]);
        }
        EXPECT_LT(20.0 * std::log10(highest / lowest), 0.02);
    }
}

// The loudest channel of a frame sets the gain whichever it is, on a stereo
// and on a six-channel output: one channel at 1.5 leaves at the ceiling, the
// others at 0.25 by the same gain.
TEST(AudioKitLimiter, LimitsTheLoudestChannelWhicheverItIs)
{
    for (int channels : {2, 6})
    {
        for (int loud = 0; loud < channels; ++loud)
        {
            SCOPED_TRACE(std::to_string(loud) + " of " + std::to_string(channels));
            AudioKitLimiter limiter(channels, kTestRate);
            std::vector<float> frame(channels, 0.25f);
            frame[loud] = 1.5f;
            limiter.Process(frame.data(), 1);
            for (int channel = 0; channel < channels; ++channel)
            {
                EXPECT_NEAR(frame[channel], (channel == loud ? 1.5f : 0.25f) * AudioKitLimiter::kCeiling / 1.5f, 1e-6f)
                    << channel;
            }
        }
    }
}

// Samples that are not finite pass as they are, and the frames around them
// are not limited for them.
TEST(AudioKitLimiter, LeavesTheGainAloneForSamplesThatAreNotFinite)
{
    std::vector<float> in;
    AddTone(in, 2000, 0.5f);
    in[1000 * 2] = std::numeric_limits<float>::infinity();
    in[1001 * 2 + 1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(FirstDifference(Limit(in), in), -1);
}

// Three stereo sounds of 0.5 started in one block: 1.5 summed, the ceiling
// out.
TEST_F(AudioKitLoopbackTest, SoundsThatAddUpPastFullScaleLeaveAtTheLimitersCeiling)
{
    for (int sound = 0; sound < 3; ++sound)
        Play(MakeSound(std::vector<float>(2 * 2000, 0.5f), 2));
    const std::vector<float> out = Render(2);
    EXPECT_LE(Peak(out, 2), kLoudestOut);
    EXPECT_NEAR(out[0], AudioKitLimiter::kCeiling, 1e-6f);
    EXPECT_NEAR(out[2 * 1999 + 1], AudioKitLimiter::kCeiling, 1e-6f);
}
