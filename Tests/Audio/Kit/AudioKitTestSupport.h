#pragma once

// A kit system on the loopback output, mixed block by block on request, and
// small makers of test sounds.

#include "Runtime/Audio/Kit/AudioKitChannel.h"
#include "Runtime/Audio/Kit/AudioKitChannelGroup.h"
#include "Runtime/Audio/Kit/AudioKitDSP.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitSound.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Tests/Support/GoldenAudio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

constexpr int kTestRate = 44100;

class AudioKitLoopbackTest : public testing::Test
{
protected:
    void SetUp() override { StartSystem(1024, kAudioKitSpeakerModeStereo); }
    void TearDown() override { StopSystem(); }

    void StartSystem(unsigned int blockFrames, int speakerMode);
    void StopSystem();
    // Mixes blocks and returns the interleaved output.
    std::vector<float> Render(int blocks);
    GoldenAudio::Buffer RenderBuffer(int blocks);

    // A raw PCM sound from floats, stored in a format (1..5).
    AudioKitSound* MakeSound(const std::vector<float>& samples, int channels, int format = kAudioKitFormatPCMFloat,
                             uint32_t mode = kAudioKit2D | kAudioKitLoopOff, int frequency = kTestRate);
    AudioKitChannel Play(AudioKitSound* sound, bool paused = false);
    uint64_t Clock() const;

    unsigned int m_BlockFrames = 1024;
    int m_OutputChannels = 2;
    AudioKitSystem* m_System = nullptr;
};

// A create-sound record for raw PCM.
AudioKitCreateSoundInfo RawInfo(unsigned int length, int channels, int format, int frequency = kTestRate);
// A raw PCM sound from memory on any system.
AudioKitSound* MakeRawSound(AudioKitSystem* system, const std::vector<float>& samples, int channels,
                            int format = kAudioKitFormatPCMFloat, uint32_t mode = kAudioKit2D | kAudioKitLoopOff,
                            int frequency = kTestRate);
// Bytes of samples in a format: 8, 16, packed 24 and 32-bit signed, float.
std::vector<uint8_t> EncodePCM(const std::vector<float>& samples, int format);
// A sine of frames frames at frequency hertz (mono).
std::vector<float> Sine(int frames, float hertz, float amplitude = 0.5f);
// 1/n, 2/n, ... 1: no frame is zero.
std::vector<float> Ramp(int frames);
// The first frame at which a channel of interleaved output is not zero, or −1.
int64_t FirstNonZeroFrame(const std::vector<float>& output, int channels, int channel = -1);
// The largest absolute sample of one channel (−1: all).
float Peak(const std::vector<float>& output, int channels, int channel = -1);
