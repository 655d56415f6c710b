/*
 * Scales interleaved frames by one running gain, worked out frame by frame; gain and hold carry
 * over between Process calls, so blocks must arrive in order.
 */
#include "Runtime/Audio/Kit/AudioKitLimiter.h"

#include <algorithm>
#include <cmath>

AudioKitLimiter::AudioKitLimiter(int channels, int rate)
    : m_Channels(std::max(channels, 1)),
      m_HoldFrames(static_cast<unsigned int>(std::lround(kHoldSeconds * std::max(rate, 1)))),
      m_ReleaseStep(std::pow(10.0, kReleaseDecibelsPerSecond / 20.0 / std::max(rate, 1))),
      m_HoldRenewLevel(kCeiling * std::pow(10.0, -kHoldRenewDecibels / 20.0))
{
}

void AudioKitLimiter::Process(float* frames, unsigned int frameCount)
{
    for (unsigned int frame = 0; frame < frameCount; ++frame)
    {
        float* samples = frames + static_cast<size_t>(frame) * m_Channels;
        float peak = 0.0F;
        for (int channel = 0; channel < m_Channels; ++channel)
        {
            if (std::isfinite(samples[channel]))
                peak = std::max(peak, std::fabs(samples[channel]));
        }
        // Release comes before the level test, so a gain that rises too far is pulled back within
        // the same frame.
        if (m_HoldLeft > 0)
            --m_HoldLeft;
        else
            m_Gain = std::min(1.0, m_Gain * m_ReleaseStep);
        const double level = peak * m_Gain;
        if (level > kCeiling)
        {
            // A peak of 2.0 gives a gain of about 0.483, so this very frame leaves at the ceiling.
            // The peak cannot be 0 here.
            m_Gain = kCeiling / peak;
            m_HoldLeft = m_HoldFrames;
        }
        else if (level >= m_HoldRenewLevel)
            m_HoldLeft = m_HoldFrames;
        if (m_Gain == 1.0)
            continue;
        const float gain = static_cast<float>(m_Gain);
        for (int channel = 0; channel < m_Channels; ++channel)
            samples[channel] *= gain;
    }
}
