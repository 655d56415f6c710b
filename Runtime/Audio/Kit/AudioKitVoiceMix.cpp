#include "Runtime/Audio/Kit/AudioKitVoiceMix.h"

#include "Runtime/Audio/Kit/AudioKitPCM.h"

#include <cmath>
#include <cstddef>

namespace
{
// Adds one interpolated frame into the output with the voice's gains.
// kChannels: source channels (0: block.channels); kOutputs: output channels
// (0: block.outputs); kRamp: the gains step every frame. Without a ramp every
// delta is 0 and each gain stays at its first step (gain + delta), which is
// what stepping gives on every frame.
template <int kChannels, int kOutputs, bool kRamp> class FrameMixer
{
public:
    FrameMixer(const AudioKitVoiceGains& gains, int channels, int outputs) : m_Channels(channels), m_Outputs(outputs)
    {
        for (int c = 0; c < Channels(); ++c)
            for (int o = 0; o < 2; ++o)
            {
                m_Delta[c][o] = gains.delta[c][o];
                m_Gain[c][o] = kRamp ? gains.gain[c][o] : gains.gain[c][o] + gains.delta[c][o];
            }
    }

    int Channels() const { return kChannels != 0 ? kChannels : m_Channels; }
    int Outputs() const { return kOutputs != 0 ? kOutputs : m_Outputs; }

    void Mix(const float* frame, float* out)
    {
        const int outputs = Outputs();
        for (int c = 0; c < Channels(); ++c)
        {
            if (kRamp)
            {
                m_Gain[c][0] += m_Delta[c][0];
                m_Gain[c][1] += m_Delta[c][1];
            }
            if (outputs == 1)
                out[0] += frame[c] * (m_Gain[c][0] + m_Gain[c][1]);
            else
            {
                out[0] += frame[c] * m_Gain[c][0];
                out[1] += frame[c] * m_Gain[c][1];
            }
        }
    }

private:
    static constexpr int kSlots = kChannels != 0 ? kChannels : kAudioKitMaxInputChannels;
    int m_Channels;
    int m_Outputs;
    float m_Gain[kSlots][2] = {};
    float m_Delta[kSlots][2] = {};
};

// A sample in format kFormat: the next frame is read only when the fraction
// is not 0; past the last frame a looping sample goes on from its first (and
// one that does not loop interpolates towards its last). kForward: the
// position starts at or after 0 and does not step back, so it can only leave
// the sample at its end.
template <int kFormat, bool kForward, class Mixer> void MixSampleFrames(AudioKitVoiceBlock& block, Mixer& mixer)
{
    const uint8_t* data = block.data;
    const uint64_t length = block.length;
    const uint64_t last = length - 1;
    const uint64_t wrapped = block.loop ? 0 : last;
    const double end = static_cast<double>(length);
    const double step = block.step;
    const bool loop = block.loop;
    const int outputs = mixer.Outputs();
    const int channels = mixer.Channels();
    double position = block.position;
    float* out = block.target + static_cast<size_t>(block.first) * outputs;
    float frame[kAudioKitMaxInputChannels];
    for (unsigned int i = block.first; i < block.frames; ++i, out += outputs)
    {
        const uint64_t index = static_cast<uint64_t>(position);
        const float fraction = static_cast<float>(position - static_cast<double>(index));
        const uint64_t next = index < last ? index + 1 : wrapped;
        for (int c = 0; c < channels; ++c)
        {
            const float a = AudioKitPCM::ToFloat(data, index * channels + c, kFormat);
            const float following = AudioKitPCM::ToFloat(data, next * channels + c, kFormat);
            const float b = fraction != 0.0f ? following : a;
            frame[c] = a + (b - a) * fraction;
        }
        mixer.Mix(frame, out);
        position += step;
        if (position >= end)
        {
            if (!loop)
            {
                block.ended = true;
                break;
            }
            position = std::fmod(position, end);
        }
        else if (!kForward && position < 0.0)
        {
            if (!loop)
            {
                block.ended = true;
                break;
            }
            position = std::fmod(position, end) + end;
            if (position >= end)
                position = 0.0;
        }
    }
    block.position = position;
}

// A sequential source's decoded floats: the last decoded frame interpolates
// towards itself; the block stops at the first frame not decoded.
template <class Mixer> void MixFifoFrames(AudioKitVoiceBlock& block, Mixer& mixer)
{
    const float* fifo = block.fifo;
    const uint64_t fifoBase = block.fifoBase;
    const uint64_t fifoEnd = block.fifoEnd;
    const double step = block.step;
    const int outputs = mixer.Outputs();
    const int channels = mixer.Channels();
    double position = block.position;
    float* out = block.target + static_cast<size_t>(block.first) * outputs;
    float frame[kAudioKitMaxInputChannels];
    for (unsigned int i = block.first; i < block.frames; ++i, out += outputs)
    {
        const uint64_t index = static_cast<uint64_t>(position);
        if (index >= fifoEnd)
        {
            block.ended = true;
            break;
        }
        const float fraction = static_cast<float>(position - static_cast<double>(index));
        const float* a = fifo + (index - fifoBase) * channels;
        const float* b = index + 1 < fifoEnd ? a + channels : a;
        for (int c = 0; c < channels; ++c)
            frame[c] = a[c] + (b[c] - a[c]) * fraction;
        mixer.Mix(frame, out);
        position += step;
    }
    block.position = position;
}

template <int kFormat, bool kRamp> void MixSample(AudioKitVoiceBlock& block, const AudioKitVoiceGains& gains)
{
    if (block.step >= 0.0 && block.position >= 0.0)
    {
        if (block.outputs == 2 && block.channels == 1)
        {
            FrameMixer<1, 2, kRamp> mixer(gains, block.channels, block.outputs);
            MixSampleFrames<kFormat, true>(block, mixer);
        }
        else if (block.outputs == 2 && block.channels == 2)
        {
            FrameMixer<2, 2, kRamp> mixer(gains, block.channels, block.outputs);
            MixSampleFrames<kFormat, true>(block, mixer);
        }
        else
        {
            FrameMixer<0, 0, kRamp> mixer(gains, block.channels, block.outputs);
            MixSampleFrames<kFormat, true>(block, mixer);
        }
        return;
    }
    // Stepping back (or from before the start): every layout in one loop.
    FrameMixer<0, 0, kRamp> mixer(gains, block.channels, block.outputs);
    MixSampleFrames<kFormat, false>(block, mixer);
}

template <bool kRamp> void MixFifo(AudioKitVoiceBlock& block, const AudioKitVoiceGains& gains)
{
    if (block.outputs == 2 && block.channels == 1)
    {
        FrameMixer<1, 2, kRamp> mixer(gains, block.channels, block.outputs);
        MixFifoFrames(block, mixer);
    }
    else if (block.outputs == 2 && block.channels == 2)
    {
        FrameMixer<2, 2, kRamp> mixer(gains, block.channels, block.outputs);
        MixFifoFrames(block, mixer);
    }
    else
    {
        FrameMixer<0, 0, kRamp> mixer(gains, block.channels, block.outputs);
        MixFifoFrames(block, mixer);
    }
}

template <bool kRamp> void MixWithRamp(AudioKitVoiceBlock& block, const AudioKitVoiceGains& gains)
{
    if (block.fifo != nullptr)
    {
        MixFifo<kRamp>(block, gains);
        return;
    }
    switch (block.format)
    {
    case 1:
        MixSample<1, kRamp>(block, gains);
        break;
    case 2:
        MixSample<2, kRamp>(block, gains);
        break;
    case 3:
        MixSample<3, kRamp>(block, gains);
        break;
    case 4:
        MixSample<4, kRamp>(block, gains);
        break;
    case 5:
        MixSample<5, kRamp>(block, gains);
        break;
    default:
        // Every sample reads as 0: the position moves on as it would.
        MixSample<0, kRamp>(block, gains);
        break;
    }
}
} // namespace

void MixVoiceBlock(AudioKitVoiceBlock& block, const AudioKitVoiceGains& gains)
{
    block.ended = false;
    // A delta that is not 0 (NaN included) ramps.
    bool ramp = false;
    for (int c = 0; c < block.channels; ++c)
        ramp = ramp || !(gains.delta[c][0] == 0.0f) || !(gains.delta[c][1] == 0.0f);
    if (ramp)
        MixWithRamp<true>(block, gains);
    else
        MixWithRamp<false>(block, gains);
}
