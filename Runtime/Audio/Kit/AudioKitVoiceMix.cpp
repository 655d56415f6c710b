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
template <int kFormat, bool kForward> class SampleSource
{
public:
    explicit SampleSource(const AudioKitVoiceBlock& block)
        : m_Data(block.data), m_Last(block.length - 1), m_Wrapped(block.loop ? 0 : block.length - 1),
          m_End(static_cast<double>(block.length)), m_Loop(block.loop)
    {
    }

    bool Read(double position, int channels, float* frame) const
    {
        const uint64_t index = static_cast<uint64_t>(position);
        const float fraction = static_cast<float>(position - static_cast<double>(index));
        const uint64_t next = index < m_Last ? index + 1 : m_Wrapped;
        for (int c = 0; c < channels; ++c)
        {
            const float a = AudioKitPCM::ToFloat(m_Data, index * channels + c, kFormat);
            const float following = AudioKitPCM::ToFloat(m_Data, next * channels + c, kFormat);
            const float b = fraction != 0.0f ? following : a;
            frame[c] = a + (b - a) * fraction;
        }
        return true;
    }

    // After a step: false when the sample ended.
    bool Wrap(double& position) const
    {
        if (position >= m_End)
        {
            if (!m_Loop)
                return false;
            position = std::fmod(position, m_End);
        }
        else if (!kForward && position < 0.0)
        {
            if (!m_Loop)
                return false;
            position = std::fmod(position, m_End) + m_End;
            if (position >= m_End)
                position = 0.0;
        }
        return true;
    }

private:
    const uint8_t* m_Data;
    uint64_t m_Last;
    uint64_t m_Wrapped;
    double m_End;
    bool m_Loop;
};

// A sequential source's decoded floats: the last decoded frame interpolates
// towards itself; the block stops at the first frame not decoded.
class FifoSource
{
public:
    explicit FifoSource(const AudioKitVoiceBlock& block)
        : m_Fifo(block.fifo), m_Base(block.fifoBase), m_End(block.fifoEnd)
    {
    }

    bool Read(double position, int channels, float* frame) const
    {
        const uint64_t index = static_cast<uint64_t>(position);
        if (index >= m_End)
            return false;
        const float fraction = static_cast<float>(position - static_cast<double>(index));
        const float* a = m_Fifo + (index - m_Base) * channels;
        const float* b = index + 1 < m_End ? a + channels : a;
        for (int c = 0; c < channels; ++c)
            frame[c] = a[c] + (b[c] - a[c]) * fraction;
        return true;
    }

    bool Wrap(double&) const { return true; }

private:
    const float* m_Fifo;
    uint64_t m_Base;
    uint64_t m_End;
};

// The frames of the block: read at the position, mixed, stepped.
template <class Source, class Mixer> void MixFrames(AudioKitVoiceBlock& block, const Source& source, Mixer& mixer)
{
    const double step = block.step;
    const int outputs = mixer.Outputs();
    const int channels = mixer.Channels();
    double position = block.position;
    float* out = block.target + static_cast<size_t>(block.first) * outputs;
    float frame[kAudioKitMaxInputChannels];
    for (unsigned int i = block.first; i < block.frames; ++i, out += outputs)
    {
        if (!source.Read(position, channels, frame))
        {
            block.ended = true;
            break;
        }
        mixer.Mix(frame, out);
        position += step;
        if (!source.Wrap(position))
        {
            block.ended = true;
            break;
        }
    }
    block.position = position;
}

// Calls mix with the frame mixer of the block's channel layout: mono and
// stereo into stereo have their own, every other layout the general one.
template <bool kRamp, class Mix>
void WithLayout(const AudioKitVoiceBlock& block, const AudioKitVoiceGains& gains, Mix&& mix)
{
    if (block.outputs == 2 && block.channels == 1)
    {
        FrameMixer<1, 2, kRamp> mixer(gains, block.channels, block.outputs);
        mix(mixer);
    }
    else if (block.outputs == 2 && block.channels == 2)
    {
        FrameMixer<2, 2, kRamp> mixer(gains, block.channels, block.outputs);
        mix(mixer);
    }
    else
    {
        FrameMixer<0, 0, kRamp> mixer(gains, block.channels, block.outputs);
        mix(mixer);
    }
}

template <bool kRamp> void MixWithRamp(AudioKitVoiceBlock& block, const AudioKitVoiceGains& gains)
{
    if (block.fifo != nullptr)
    {
        const FifoSource source(block);
        WithLayout<kRamp>(block, gains, [&](auto& mixer) { MixFrames(block, source, mixer); });
        return;
    }
    AudioKitPCM::WithFormat(block.format,
                            [&](auto format)
                            {
                                constexpr int kFormat = decltype(format)::value;
                                if (block.step >= 0.0 && block.position >= 0.0)
                                {
                                    const SampleSource<kFormat, true> source(block);
                                    WithLayout<kRamp>(block, gains,
                                                      [&](auto& mixer) { MixFrames(block, source, mixer); });
                                    return;
                                }
                                // Stepping back (or from before the start):
                                // every layout in the general loop.
                                const SampleSource<kFormat, false> source(block);
                                FrameMixer<0, 0, kRamp> mixer(gains, block.channels, block.outputs);
                                MixFrames(block, source, mixer);
                            });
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
