// The mixer's voice loop against the plain form of the same arithmetic (one
// sample at a time through the format conversion, every channel and output
// through one general frame step): every format, channel layout, gain ramp,
// step, wrap and source gives the same bits.

#include "Runtime/Audio/Kit/AudioKitPCM.h"
#include "Runtime/Audio/Kit/AudioKitVoiceMix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
// The plain form: what the mixer computed before its loops were specialised.
void PlainMix(AudioKitVoiceBlock& block, const AudioKitVoiceGains& gains)
{
    const int channels = block.channels;
    const int outputs = block.outputs;
    // A local copy, because the ramp changes the gains while MixVoiceBlock must later start from
    // the same values.
    float gain[kAudioKitMaxInputChannels][2];
    std::memcpy(gain, gains.gain, sizeof(gain));
    float frame[kAudioKitMaxInputChannels];
    // Adds one source frame to the output instead of overwriting it. The gains step before they
    // are used, so a gain of 0.5 with a delta of 0.001 mixes its first frame at 0.501. Mono output
    // adds the two gains before multiplying; another order could round differently and change the
    // bits.
    auto mixFrame = [&](float* out)
    {
        for (int c = 0; c < channels; ++c)
        {
            gain[c][0] += gains.delta[c][0];
            gain[c][1] += gains.delta[c][1];
            if (outputs == 1)
                out[0] += frame[c] * (gain[c][0] + gain[c][1]);
            else
            {
                out[0] += frame[c] * gain[c][0];
                out[1] += frame[c] * gain[c][1];
            }
        }
    };
    double position = block.position;
    block.ended = false;
    // Without a fifo the whole source is in block.data and the position can wrap. With one, only a
    // window of decoded frames is available.
    if (block.fifo == nullptr)
    {
        const uint64_t length = block.length;
        const double end = static_cast<double>(length);
        for (unsigned int i = block.first; i < block.frames; ++i)
        {
            // Truncation gives the frame below the position. The wrapping at the end of the loop
            // keeps the position in [0, length), which this cast and the reads depend on.
            const uint64_t index = static_cast<uint64_t>(position);
            const float fraction = static_cast<float>(position - static_cast<double>(index));
            uint64_t next = index + 1;
            // The last frame blends into frame 0 when looping and is held otherwise. At 299.5 of
            // 300 frames, next is 0 or 299.
            if (next >= length)
                next = block.loop ? 0 : index;
            for (int c = 0; c < channels; ++c)
            {
                const float a = AudioKitPCM::ToFloat(block.data, index * channels + c, block.format);
                const float b =
                    fraction != 0.0f ? AudioKitPCM::ToFloat(block.data, next * channels + c, block.format) : a;
                // The order of these operations decides the rounding, so rearranging them could
                // break the bit comparison.
                frame[c] = a + (b - a) * fraction;
            }
            mixFrame(block.target + static_cast<size_t>(i) * outputs);
            position += block.step;
            // The check follows the mix, so the frame that crosses the end is still heard. Without
            // a loop the position stays past the end.
            if (position >= end)
            {
                if (!block.loop)
                {
                    block.ended = true;
                    break;
                }
                // Keeps the overshoot: from 298 a step of 2.5 reaches 300.5, which wraps to 0.5 in
                // a source of 300 frames.
                position = std::fmod(position, end);
            }
            else if (position < 0.0)
            {
                if (!block.loop)
                {
                    block.ended = true;
                    break;
                }
                // Playing backwards, -0.1 wraps to 299.9. A tiny negative remainder can round up
                // to the length itself, which is out of range, so the next check turns it into 0.
                position = std::fmod(position, end) + end;
                if (position >= end)
                    position = 0.0;
            }
        }
    }
    else
    {
        for (unsigned int i = block.first; i < block.frames; ++i)
        {
            const uint64_t index = static_cast<uint64_t>(position);
            // Checked before reading, so the frame that lacks data is not mixed and the position
            // stays where the data ran out. The loop flag plays no part in this branch.
            if (index >= block.fifoEnd)
            {
                block.ended = true;
                break;
            }
            const float fraction = static_cast<float>(position - static_cast<double>(index));
            // The index counts source frames, while the fifo begins at fifoBase: frame 40 with a
            // base of 20 is 20 frames into the buffer.
            const float* a = block.fifo + (index - block.fifoBase) * channels;
            // The last decoded frame has no neighbour yet, so it is held.
            const float* b = index + 1 < block.fifoEnd ? a + channels : a;
            for (int c = 0; c < channels; ++c)
                frame[c] = a[c] + (b[c] - a[c]) * fraction;
            mixFrame(block.target + static_cast<size_t>(i) * outputs);
            position += block.step;
        }
    }
    block.position = position;
}

// The step is in source frames for each output frame, and a negative one plays backwards. The
// start is a source frame, whereas first is the output frame at which mixing begins.
struct VoiceCase
{
    int format;
    int channels;
    int outputs;
    bool ramp;
    double step;
    double start;
    bool loop;
    bool fifo;
    unsigned int first;
};

std::string Describe(const VoiceCase& test)
{
    return "format " + std::to_string(test.format) + ", " + std::to_string(test.channels) + " into " +
           std::to_string(test.outputs) + (test.ramp ? ", ramp" : ", steady") + ", step " +
           std::to_string(test.step) + " from " + std::to_string(test.start) + (test.loop ? ", looping" : "") +
           (test.fifo ? ", decoded" : "") + ", first " + std::to_string(test.first);
}
} // namespace

TEST(AudioKitVoiceMix, EveryLoopGivesThePlainFormsBits)
{
    constexpr unsigned int kFrames = 512;
    // Shorter than a block, so even the smallest step, 0.37, passes the end when it starts from
    // 290.5.
    constexpr uint64_t kSourceFrames = 300;
    // The fixed seed repeats the same data, so a failing case can be run again.
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);

    std::vector<VoiceCase> cases;
    for (int format = 0; format <= 5; ++format)
        for (int channels : {1, 2, 3, 6})
            for (int outputs : {1, 2})
                for (bool ramp : {false, true})
                    for (double step : {1.0, 1.1, 0.37, -0.6, 2.5})
                        for (bool loop : {false, true})
                            for (bool fifo : {false, true})
                            {
                                // Decoded data is made from the float format only, and the fifo
                                // branch of PlainMix has no handling for a position below zero.
                                if (fifo && (format != 5 || step < 0.0))
                                    continue;
                                // Starting at 290.5, step 1.0 passes frame 300 after ten frames,
                                // and step -0.6 falls below zero after 485 of the 512. The
                                // fractional starts make interpolation happen even at step 1.0.
                                cases.push_back(
                                    {format, channels, outputs, ramp, step, fifo ? 40.25 : 290.5, loop, fifo, 0});
                            }
    // Two more cases start inside the block; with first at 511 only a single frame is mixed.
    cases.push_back({2, 1, 2, true, 1.1, 12.0, false, false, 200});
    cases.push_back({5, 2, 2, false, 0.5, 0.0, true, true, 511});

    for (const VoiceCase& test : cases)
    {
        SCOPED_TRACE(Describe(test));
        const int bytesPerSample = test.format == 0 ? 4 : AudioKitPCM::BytesPerSample(test.format);
        std::vector<uint8_t> bytes(kSourceFrames * test.channels * bytesPerSample);
        // Real floats are drawn here because random bytes could form NaNs or infinities.
        if (test.format == 5)
            for (size_t i = 0; i < bytes.size() / 4; ++i)
            {
                const float value = unit(random);
                std::memcpy(&bytes[i * 4], &value, 4);
            }
        else
            for (uint8_t& value : bytes)
                value = static_cast<uint8_t>(byte(random));
        // A decoded source's floats: the float sample's own bytes.
        std::vector<float> decoded;
        if (test.fifo)
        {
            decoded.resize(kSourceFrames * test.channels);
            AudioKitPCM::ToFloats(bytes.data(), decoded.size(), 5, decoded.data());
        }

        AudioKitVoiceGains gains;
        for (int c = 0; c < test.channels; ++c)
            for (int o = 0; o < 2; ++o)
            {
                // Gains lie between 0 and 1. A delta of up to 0.001 can move one by about half
                // over the 512 frames.
                gains.gain[c][o] = 0.5f + 0.5f * unit(random);
                gains.delta[c][o] = test.ramp ? 0.001f * unit(random) : 0.0f;
            }
        // Starts filled with noise, so the comparison also shows whether the mixer adds to the
        // target and leaves alone the frames before first and after the end.
        std::vector<float> target(kFrames * test.outputs);
        for (float& value : target)
            value = unit(random);

        AudioKitVoiceBlock block;
        block.channels = test.channels;
        block.outputs = test.outputs;
        block.first = test.first;
        block.frames = kFrames;
        block.step = test.step;
        block.position = test.start;
        block.data = bytes.data();
        block.format = test.format;
        block.length = kSourceFrames;
        block.loop = test.loop;
        if (test.fifo)
        {
            // Decoded frames [20, 300): a block at step 2.5 runs out of them.
            block.fifo = decoded.data() + 20 * test.channels;
            block.fifoBase = 20;
            block.fifoEnd = kSourceFrames;
        }
        // Copied before the targets are set: both mixers get the same input, but each writes its
        // own target, position and ended flag.
        AudioKitVoiceBlock expected = block;
        std::vector<float> expectedTarget = target;
        expected.target = expectedTarget.data();
        block.target = target.data();

        PlainMix(expected, gains);
        MixVoiceBlock(block, gains);
        // Compares bytes, which also tells 0.0 from -0.0, unlike a comparison of floats.
        EXPECT_EQ(std::memcmp(target.data(), expectedTarget.data(), target.size() * sizeof(float)), 0);
        // The position must match to the last bit as well, because a difference would carry over
        // into a block continued from it.
        EXPECT_EQ(std::memcmp(&block.position, &expected.position, sizeof(double)), 0)
            << block.position << " against " << expected.position;
        EXPECT_EQ(block.ended, expected.ended);
    }
}
