// Channels: ends and invalid handles, stealing, loops, positions,
// frequencies, mute and streams.

#include "Tests/Audio/Kit/AudioKitTestSupport.h"

#include <functional>

// Plays sounds through the loopback output and checks what becomes of channel handles when a sound
// ends, is stopped or gives up its place, and which samples loops, seeks, frequencies and streams
// produce. Nothing is mixed until Render is called, so a sound ends, and a position moves, only
// through rendered blocks of 1024 stereo frames. Exact sample comparisons use either a stereo
// source with equal sides or a mono source panned hard left, which reaches the left side at full
// level.
TEST_F(AudioKitLoopbackTest, EndedStoppedAndStolenChannelsAnswerInvalidHandle)
{
    // 100 frames end within one block, while 100000 outlast all that is rendered here.
    AudioKitSound* shortSound = MakeSound(std::vector<float>(100, 0.5f), 1);
    AudioKitSound* longSound = MakeSound(std::vector<float>(100000, 0.5f), 1);
    // end() returns a handle whose channel is already gone.
    struct EndCase
    {
        const char* name;
        std::function<AudioKitChannel()> end;
    };
    const EndCase cases[] = {
        {"ended",
         [&]
         {
             AudioKitChannel channel = Play(shortSound);
             Render(1);
             return channel;
         }},
        {"stopped",
         [&]
         {
             AudioKitChannel channel = Play(longSound);
             EXPECT_EQ(channel.stop(), kAudioKitOK);
             return channel;
         }},
        {"stolen",
         [&]
         {
             std::vector<AudioKitChannel> channels;
             for (int i = 0; i < 100; ++i)
                 channels.push_back(Play(longSound));
             // One play more than the 100 channels hold. This case leaves them all playing, so a
             // case added after it would start with a full set.
             Play(longSound);
             // All alike: the oldest goes.
             for (int i = 1; i < 100; ++i)
             {
                 bool playing = false;
                 EXPECT_EQ(channels[static_cast<size_t>(i)].isPlaying(&playing), kAudioKitOK);
             }
             return channels[0];
         }},
    };
    for (const EndCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        AudioKitChannel channel = test.end();
        bool flag = false;
        // A dead handle reports an error to queries and setters alike; it doesn't answer OK with
        // playing set to false.
        EXPECT_EQ(channel.isPlaying(&flag), kAudioKitErrInvalidHandle);
        EXPECT_EQ(channel.getPaused(&flag), kAudioKitErrInvalidHandle);
        EXPECT_EQ(channel.setVolume(0.5f), kAudioKitErrInvalidHandle);
    }
}

TEST_F(AudioKitLoopbackTest, TheHundredAndFirstPlayStealsTheLeastImportant)
{
    AudioKitSound* sound = MakeSound(std::vector<float>(100000, 0.5f), 1);
    // arrange gives one channel a different rank; stolen is its index, or -1 if nobody may be
    // displaced.
    struct StealCase
    {
        const char* name;
        std::function<void(std::vector<AudioKitChannel>&)> arrange;
        int stolen;
    };
    const StealCase cases[] = {
        {"largest priority number", [](auto& c) { c[7].setPriority(129); }, 7},
        {"then the quietest", [](auto& c) { c[9].setVolume(0.2f); }, 9},
        {"then the oldest", [](auto&) {}, 0},
        {"below 128 nobody",
         [](auto& c)
         {
             // Smaller numbers matter more. With all 100 at 0, the new play at its default
             // priority outranks nobody and is refused.
             for (AudioKitChannel& channel : c)
                 channel.setPriority(0);
         },
         -1},
    };
    for (const StealCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        std::vector<AudioKitChannel> channels;
        for (int i = 0; i < 100; ++i)
            channels.push_back(Play(sound));
        test.arrange(channels);
        AudioKitChannel extra;
        // Kept instead of asserted at once, because the last case expects the play to fail.
        const int result = m_System->playSound(sound, false, &extra);
        for (int i = 0; i < 100; ++i)
        {
            bool playing = false;
            // With stolen at -1 no index matches, so all 100 handles must still answer.
            EXPECT_EQ(channels[static_cast<size_t>(i)].isPlaying(&playing),
                      i == test.stolen ? kAudioKitErrInvalidHandle : kAudioKitOK)
                << i;
        }
        if (test.stolen < 0)
            EXPECT_EQ(result, kAudioKitErrNoFreeChannel);
        else
            EXPECT_EQ(result, kAudioKitOK);
        // Empties the channels for the next case. The stolen handle answers with an error here,
        // which is ignored.
        for (AudioKitChannel& channel : channels)
            channel.stop();
        extra.stop();
    }
}

TEST_F(AudioKitLoopbackTest, LoopNormalRepeatsARampExactly)
{
    // Up to 0.5: below the master's limiter, which leaves it as it is.
    std::vector<float> ramp = Ramp(100);
    for (float& sample : ramp)
        sample *= 0.5f;
    std::vector<float> stereo;
    for (float sample : ramp)
        stereo.insert(stereo.end(), {sample, sample});
    Play(MakeSound(stereo, 2, kAudioKitFormatPCMFloat, kAudioKit2D | kAudioKitLoopNormal));
    const std::vector<float> out = Render(2);
    for (size_t frame = 0; frame < 2048; ++frame)
    {
        // 2048 frames are 20 full passes and 48 frames more. The block boundary falls inside a
        // pass, at ramp[24], so the loop position has to carry over.
        ASSERT_EQ(out[frame * 2], ramp[frame % 100]) << frame;
        ASSERT_EQ(out[frame * 2 + 1], ramp[frame % 100]) << frame;
    }
}

TEST_F(AudioKitLoopbackTest, SetPositionZeroRestarts)
{
    const std::vector<float> ramp = Ramp(4000);
    std::vector<float> stereo;
    for (float sample : ramp)
        stereo.insert(stereo.end(), {sample, sample});
    AudioKitChannel channel = Play(MakeSound(stereo, 2));
    Render(1);
    ASSERT_EQ(channel.setPosition(0, kAudioKitTimeUnitPCM), kAudioKitOK);
    const std::vector<float> out = Render(1);
    // Without the seek this block would begin at ramp[1024].
    for (size_t frame = 0; frame < 1024; ++frame)
        ASSERT_EQ(out[frame * 2], ramp[frame]) << frame;
    // The last valid position is 3999; the length itself is already out of range.
    EXPECT_EQ(channel.setPosition(4000, kAudioKitTimeUnitPCM), kAudioKitErrInvalidParameter);
}

TEST_F(AudioKitLoopbackTest, DoubleFrequencyEndsInHalfTheFrames)
{
    AudioKitChannel channel = Play(MakeSound(std::vector<float>(1600, 0.5f), 1), true);
    // Set while paused, so that the very first frame is read at the doubled rate.
    channel.setFrequency(2.0f * kTestRate);
    channel.setPaused(false);
    const std::vector<float> out = Render(1);
    int audible = 0;
    for (size_t frame = 0; frame < 1024; ++frame)
        audible += out[frame * 2] != 0.0f;
    // 1600 source frames read two at a time give 800 output frames, all audible because the source
    // is constant.
    EXPECT_EQ(audible, 800);
    // The offset counts samples: 800 frames × 2 sides. The result -1 means nothing but silence
    // follows.
    EXPECT_EQ(FirstNonZeroFrame(std::vector<float>(out.begin() + 1600, out.end()), 2), -1);
    bool playing = false;
    EXPECT_EQ(channel.isPlaying(&playing), kAudioKitErrInvalidHandle);
}

TEST_F(AudioKitLoopbackTest, MuteGivesSilence)
{
    AudioKitChannel channel = Play(MakeSound(std::vector<float>(4096, 0.5f), 1), true);
    // Muted before unpausing, so not one block is mixed at full level.
    channel.setMute(true);
    channel.setPaused(false);
    EXPECT_EQ(Peak(Render(2), 2), 0.0f);
}

TEST_F(AudioKitLoopbackTest, StreamPlayedAgainStopsItsFirstChannel)
{
    const std::vector<float> ramp = Ramp(3000);
    AudioKitSound* stream = MakeSound(ramp, 1, kAudioKitFormatPCMFloat, kAudioKitCreateStream | kAudioKit2D);
    AudioKitChannel first = Play(stream);
    first.setPan(-1.0f);
    // Moves the stream on by 1024 frames, so that a second play which merely carried on would be
    // noticed.
    Render(1);
    AudioKitChannel second = Play(stream, true);
    second.setPan(-1.0f);
    second.setPaused(false);
    bool playing = false;
    EXPECT_EQ(first.isPlaying(&playing), kAudioKitErrInvalidHandle);
    EXPECT_EQ(second.isPlaying(&playing), kAudioKitOK);
    // The second channel plays the stream from its start, alone.
    const std::vector<float> out = Render(1);
    // A first channel still mixing would add its own samples here, and a stream not rewound would
    // start at ramp[1024].
    for (size_t frame = 0; frame < 1024; ++frame)
        ASSERT_EQ(out[frame * 2], ramp[frame]) << frame;
}
