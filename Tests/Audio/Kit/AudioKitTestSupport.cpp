/*
 * Runs an audio system whose output is pulled by the test, and supplies the signals and
 * measurements used to check it. StartSystem configures and initialises the system and records the
 * block size and channel count, from which Render sizes its buffer. Test sounds start as floats,
 * are turned into bytes by EncodePCM, described by RawInfo and created from memory. After Play,
 * the caller advances the mix through Render and examines the interleaved floats, for instance
 * with Peak or FirstNonZeroFrame.
 */
#include "Tests/Audio/Kit/AudioKitTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// To change the block size or speaker mode, call StopSystem first: create overwrites m_System, and
// the earlier system would not be released. The assertions return from this function only, so a
// caller goes on after a failure.
void AudioKitLoopbackTest::StartSystem(unsigned int blockFrames, int speakerMode)
{
    m_BlockFrames = blockFrames;
    // Must agree with the mode passed to setSpeakerMode, or Render would size its buffer wrongly.
    // Modes other than mono count as two channels.
    m_OutputChannels = speakerMode == kAudioKitSpeakerModeMono ? 1 : 2;
    ASSERT_EQ(AudioKitSystem::create(&m_System), kAudioKitOK);
    // Output, rate, buffer size and speaker mode are chosen before init starts the system.
    ASSERT_EQ(m_System->setOutput(kAudioKitOutputLoopback), kAudioKitOK);
    ASSERT_EQ(m_System->setLoopbackRate(kTestRate), kAudioKitOK);
    ASSERT_EQ(m_System->setDSPBufferSize(blockFrames, 4), kAudioKitOK);
    ASSERT_EQ(m_System->setSpeakerMode(speakerMode), kAudioKitOK);
    ASSERT_EQ(m_System->init(100, 0, nullptr), kAudioKitOK);
}

void AudioKitLoopbackTest::StopSystem()
{
    if (m_System != nullptr)
    {
        EXPECT_EQ(m_System->release(), kAudioKitOK);
    }
    // Cleared so that TearDown does nothing more when a test has already stopped the system.
    m_System = nullptr;
}

std::vector<float> AudioKitLoopbackTest::Render(int blocks)
{
    // The -7 filler is not a value the tests expect, so samples the mixer failed to write stand
    // out. Two stereo blocks of 1024 frames need 4096 floats.
    std::vector<float> out(static_cast<size_t>(blocks) * m_BlockFrames * m_OutputChannels, -7.0f);
    // The count is in frames, not samples. EXPECT is used because ASSERT cannot return from a
    // function with a result.
    EXPECT_EQ(m_System->renderLoopback(out.data(), static_cast<unsigned int>(blocks) * m_BlockFrames), kAudioKitOK);
    return out;
}

GoldenAudio::Buffer AudioKitLoopbackTest::RenderBuffer(int blocks)
{
    GoldenAudio::Buffer buffer;
    buffer.rate = kTestRate;
    buffer.channels = m_OutputChannels;
    buffer.samples = Render(blocks);
    return buffer;
}

AudioKitSound* AudioKitLoopbackTest::MakeSound(const std::vector<float>& samples, int channels, int format,
                                               uint32_t mode, int frequency)
{
    return MakeRawSound(m_System, samples, channels, format, mode, frequency);
}

// The length is in bytes; fields not set here keep the record's defaults.
AudioKitCreateSoundInfo RawInfo(unsigned int length, int channels, int format, int frequency)
{
    AudioKitCreateSoundInfo info;
    info.length = length;
    info.numChannels = channels;
    info.defaultFrequency = frequency;
    info.format = format;
    info.suggestedSoundType = kAudioKitSoundTypeRaw;
    return info;
}

AudioKitSound* MakeRawSound(AudioKitSystem* system, const std::vector<float>& samples, int channels, int format,
                            uint32_t mode, int frequency)
{
    const std::vector<uint8_t> bytes = EncodePCM(samples, format);
    const AudioKitCreateSoundInfo info = RawInfo(static_cast<unsigned int>(bytes.size()), channels, format, frequency);
    AudioKitSound* sound = nullptr;
    EXPECT_EQ(
        system->createSound(reinterpret_cast<const char*>(bytes.data()), mode | kAudioKitOpenMemory, &info, &sound),
        kAudioKitOK);
    return sound;
}

AudioKitChannel AudioKitLoopbackTest::Play(AudioKitSound* sound, bool paused)
{
    AudioKitChannel channel;
    EXPECT_EQ(m_System->playSound(sound, paused, &channel), kAudioKitOK);
    return channel;
}

uint64_t AudioKitLoopbackTest::Clock() const
{
    unsigned int high = 0, low = 0;
    EXPECT_EQ(m_System->getDSPClock(&high, &low), kAudioKitOK);
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 5
    // give 4294967301.
    return (static_cast<uint64_t>(high) << 32) | low;
}

// Integer formats are clamped to full scale and written low byte first, without padding. A format
// that matches no case is written as floats.
std::vector<uint8_t> EncodePCM(const std::vector<float>& samples, int format)
{
    std::vector<uint8_t> bytes;
    for (float sample : samples)
    {
        const float s = std::clamp(sample, -1.0f, 1.0f);
        switch (format)
        {
        case kAudioKitFormatPCM8:
            // 1.0 would scale to 128, which does not fit, so it becomes 127, while -1.0 reaches
            // -128 and is stored as 0x80.
            bytes.push_back(static_cast<uint8_t>(static_cast<int8_t>(std::lround(std::min(s * 128.0f, 127.0f)))));
            break;
        case kAudioKitFormatPCM16:
        {
            // 0.25 becomes 8192, or 0x2000, stored as the bytes 00 20.
            const int16_t v = static_cast<int16_t>(std::lround(std::min(s * 32768.0f, 32767.0f)));
            bytes.push_back(static_cast<uint8_t>(v & 0xff));
            bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
            break;
        }
        case kAudioKitFormatPCM24:
        {
            const int32_t v = static_cast<int32_t>(std::lround(std::min(s * 8388608.0f, 8388607.0f)));
            for (int i = 0; i < 3; ++i)
                bytes.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
            break;
        }
        case kAudioKitFormatPCM32:
        {
            // Computed in double because a float cannot hold 2147483647; it would round up to
            // 2147483648 and overflow the integer.
            const int32_t v = static_cast<int32_t>(std::llround(std::min(s * 2147483648.0, 2147483647.0)));
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff));
            break;
        }
        default:
        {
            uint8_t raw[4];
            // Copies the unclamped sample, so floats beyond 1 keep their value.
            std::memcpy(raw, &sample, 4);
            bytes.insert(bytes.end(), raw, raw + 4);
        }
        }
    }
    return bytes;
}

// The phase is worked out anew from i in double, so rounding errors do not build up over the
// frames.
std::vector<float> Sine(int frames, float hertz, float amplitude)
{
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] =
            amplitude * static_cast<float>(std::sin(2.0 * 3.14159265358979 * hertz * i / kTestRate));
    return samples;
}

std::vector<float> Ramp(int frames)
{
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[static_cast<size_t>(i)] = static_cast<float>(i + 1) / static_cast<float>(frames);
    return samples;
}

// In interleaved data, i % channels is the channel and i / channels the frame: index 5 of stereo
// output is frame 2, right. A negative channel accepts either side.
int64_t FirstNonZeroFrame(const std::vector<float>& output, int channels, int channel)
{
    for (size_t i = 0; i < output.size(); ++i)
        if (output[i] != 0.0f && (channel < 0 || static_cast<int>(i % channels) == channel))
            return static_cast<int64_t>(i / channels);
    return -1;
}

// Returns 0 for empty output.
float Peak(const std::vector<float>& output, int channels, int channel)
{
    float peak = 0.0f;
    for (size_t i = 0; i < output.size(); ++i)
        if (channel < 0 || static_cast<int>(i % channels) == channel)
            peak = std::max(peak, std::fabs(output[i]));
    return peak;
}
