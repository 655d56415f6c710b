// 3D reverbs through the loopback output: an impulse on a 3D channel gets the
// reverb fully within the minimum distance, scaled between the distances and
// not at all beyond the maximum; 2D channels and inactive or released
// reverbs are left dry; close frees the reverbs.

#include "Runtime/Audio/Kit/AudioKitReverb.h"
#include "Tests/Audio/Kit/AudioKitTestSupport.h"

#include <cmath>

namespace
{
// A room with a loud, long tail.
AudioKitReverbProperties Hall()
{
    return {0,     7,     1.0f, -1000,   -500,    0,      3.92f,  0.7f,   1.0f,   -1230,
            0.02f, 1000,  0.029f, 0.25f, 0.0f,    5000.0f, 250.0f, 100.0f, 100.0f, 0x3f};
}

class AudioKit3DReverbTest : public AudioKitLoopbackTest
{
protected:
    // An impulse at frame 0 on a channel ahead of the listener at the
    // origin, mixed for six blocks.
    std::vector<float> RenderImpulse(uint32_t mode)
    {
        std::vector<float> impulse(1024, 0.0f);
        impulse[0] = 1.0f;
        AudioKitSound* sound = MakeSound(impulse, 1, kAudioKitFormatPCMFloat, mode | kAudioKitLoopOff);
        AudioKitChannel channel = Play(sound, true);
        const AudioKitVector ahead{0.0f, 0.0f, 1.0f};
        if ((mode & kAudioKit3D) != 0)
            channel.set3DAttributes(&ahead, nullptr);
        channel.setPaused(false);
        EXPECT_EQ(m_System->update(), kAudioKitOK);
        return Render(6);
    }

    AudioKitReverb* MakeReverb(float distance)
    {
        AudioKitReverb* reverb = nullptr;
        EXPECT_EQ(m_System->createReverb(&reverb), kAudioKitOK);
        const AudioKitReverbProperties hall = Hall();
        EXPECT_EQ(reverb->setProperties(&hall), kAudioKitOK);
        const AudioKitVector at{distance, 0.0f, 0.0f};
        EXPECT_EQ(reverb->set3DAttributes(&at, 2.0f, 6.0f), kAudioKitOK);
        EXPECT_EQ(reverb->setActive(true), kAudioKitOK);
        return reverb;
    }

    // A fresh system (no reverb tail left over), with a reverb whose centre
    // is at distance from the listener unless distance < 0.
    std::vector<float> RenderFresh(uint32_t mode, float distance)
    {
        StopSystem();
        StartSystem(1024, kAudioKitSpeakerModeStereo);
        if (distance >= 0.0f)
            MakeReverb(distance);
        return RenderImpulse(mode);
    }

    static double Energy(const std::vector<float>& a, const std::vector<float>& b)
    {
        double sum = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
            sum += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
        return sum;
    }
};
} // namespace

TEST_F(AudioKit3DReverbTest, WetShareFollowsTheListenersPlaceInTheSphere)
{
    const std::vector<float> dry = RenderFresh(kAudioKit3D, -1.0f);
    // The listener stays at the origin; min 2, max 6.
    const std::vector<float> full = RenderFresh(kAudioKit3D, 1.0f);
    const double fullEnergy = Energy(full, dry);
    EXPECT_GT(fullEnergy, 1e-3);
    // The dry impulse is still there, in step.
    EXPECT_NEAR(full[0], dry[0], 0.05f);

    // Halfway between the distances: the same reverb at half its level.
    const std::vector<float> partly = RenderFresh(kAudioKit3D, 4.0f);
    double worst = 0.0;
    for (size_t i = 0; i < dry.size(); ++i)
        worst = std::max(worst, std::fabs((partly[i] - dry[i]) - 0.5 * (full[i] - dry[i])));
    EXPECT_LT(worst, 1e-4);
    EXPECT_GT(Energy(partly, dry), 0.2 * fullEnergy);

    EXPECT_EQ(RenderFresh(kAudioKit3D, 7.0f), dry);
}

TEST_F(AudioKit3DReverbTest, TwoDChannelsAndInactiveOrReleasedReverbsStayDry)
{
    const std::vector<float> dry2D = RenderFresh(kAudioKit2D, -1.0f);
    EXPECT_EQ(RenderFresh(kAudioKit2D, 0.0f), dry2D);

    const std::vector<float> dry3D = RenderFresh(kAudioKit3D, -1.0f);
    StopSystem();
    StartSystem(1024, kAudioKitSpeakerModeStereo);
    AudioKitReverb* reverb = MakeReverb(0.0f);
    ASSERT_EQ(reverb->setActive(false), kAudioKitOK);
    EXPECT_EQ(RenderImpulse(kAudioKit3D), dry3D);
    ASSERT_EQ(reverb->release(), kAudioKitOK);
    EXPECT_EQ(RenderImpulse(kAudioKit3D), dry3D);
}

TEST_F(AudioKit3DReverbTest, TwoReverbsHoldingTheListenerBlendAndCloseFreesThem)
{
    const std::vector<float> one = RenderFresh(kAudioKit3D, 0.0f);
    // A second reverb with the same properties: the blend is the same reverb
    // and the wet share stays capped at 1.
    StopSystem();
    StartSystem(1024, kAudioKitSpeakerModeStereo);
    MakeReverb(0.0f);
    MakeReverb(1.0f);
    const std::vector<float> two = RenderImpulse(kAudioKit3D);
    for (size_t i = 0; i < one.size(); ++i)
        ASSERT_NEAR(two[i], one[i], 1e-4f) << i;

    // Close frees both reverbs: the restarted system mixes dry.
    StopSystem();
    StartSystem(1024, kAudioKitSpeakerModeStereo);
    EXPECT_NE(RenderImpulse(kAudioKit3D), one);
    EXPECT_EQ(m_System->createReverb(nullptr), kAudioKitErrInvalidParameter);
}
