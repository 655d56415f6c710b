#pragma once

// The peak limiter on the kit's master output, run by the mixer on every
// block it hands to the output (device, wave writer, null device, loopback
// alike). Sounds that start together add up; the limiter holds the peaks at a
// ceiling below full scale, where an output would clip (rounding in the last
// bit aside). It has no latency: the gain drops at once to what holds the
// frame's loudest channel at the ceiling (every channel of the frame by the
// same gain, so the panning stays), stays there for the hold time after the
// last frame that needed it, then rises at the release rate back to 1. A
// frame needs the gain when the gain brings it to the ceiling, or within
// kHoldRenewDecibels below it: a steady tone's crests are sampled a little
// apart from their tops, so they differ by thousandths of a decibel, and one
// just under the crest that set the gain must keep the gain, or the gain
// would rise between crests and drop at the next (an audible flutter on a
// loud low tone, whose crests are most of the hold time apart). At a
// gain of 1 the frames pass unchanged, bit for bit: a mix that stays below
// the ceiling is exactly the sum of its voices and groups.

class AudioKitLimiter
{
public:
    // The highest peak let out, linear: -0.3 dBFS.
    static constexpr float kCeiling = 0.966050879F;
    static constexpr double kHoldSeconds = 0.010;
    static constexpr double kReleaseDecibelsPerSecond = 30.0;
    static constexpr double kHoldRenewDecibels = 0.01;

    AudioKitLimiter(int channels, int rate);

    // Limits frameCount interleaved frames in place. Samples that are not
    // finite pass as they are and do not move the gain.
    void Process(float* frames, unsigned int frameCount);
    // The gain the next frame starts from, 1 when nothing is limited.
    double GetGain() const { return m_Gain; }

private:
    int m_Channels;
    unsigned int m_HoldFrames;
    // Gain factor of one frame of release, above 1.
    double m_ReleaseStep;
    // The lowest level, linear, of a frame that renews the hold.
    double m_HoldRenewLevel;
    double m_Gain = 1.0;
    unsigned int m_HoldLeft = 0;
};
