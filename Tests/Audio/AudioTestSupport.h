#pragma once

// Inputs the audio tests make at run time (libsndfile's and libvorbisenc's
// writers, a MOD written here), and a fixture that starts the audio manager
// on a scripted or loopback output.

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Kit/AudioKitOutput.h"
#include "Runtime/Audio/Kit/AudioKitTestOutput.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// libsndfile's format codes the tests write.
enum
{
    kTestWAV = 0x010000,
    kTestAIFF = 0x020000,
    kTestOgg = 0x200000,
    kTestMPEG = 0x230000,
    kTestPCMS8 = 0x0001,
    kTestPCM16 = 0x0002,
    kTestPCM24 = 0x0003,
    kTestPCM32 = 0x0004,
    kTestPCMU8 = 0x0005,
    kTestFloat = 0x0006,
    kTestULaw = 0x0010,
    kTestVorbis = 0x0060,
    kTestMPEGLayer3 = 0x0082,
};

// Interleaved float samples encoded by libsndfile; empty when the format
// cannot be written.
std::vector<uint8_t> EncodeSound(int sndfileFormat, const std::vector<float>& samples, int channels, int rate);
// Interleaved full-range 32-bit samples written as they are (libsndfile
// keeps the top bits for narrower integer formats).
std::vector<uint8_t> EncodeSoundInts(int sndfileFormat, const std::vector<int32_t>& samples, int channels, int rate);
// A sine, interleaved over channels with a phase step per channel.
std::vector<float> TestSine(int frames, int channels, float hertz = 440.0f, int rate = 44100, float amplitude = 0.5f);
// A four-channel MOD of one pattern playing a square-wave sample on row 0,
// rows rows long at speed 6, tempo 125 (0.02 s per tick).
std::vector<uint8_t> MakeTestMod(int rows = 64);
// The correlation of a and b over their common length.
double Correlation(const std::vector<float>& a, const std::vector<float>& b);

// The audio manager made as the player makes it, on the output the test
// installed (the scripted output unless UseLoopback). Slot 3 holds it.
class AudioManagerTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Mixes on request (renderLoopback) instead of the scripted output.
    void UseLoopback();
    // Produces, resets, fills, installs in slot 3 and runs AfterLoad.
    AudioManager* MakeManager(int defaultSpeakerMode = 2, int dspBufferSize = 0);
    void DestroyManager();

    std::shared_ptr<AudioKitTestOutput::Script> m_Script;
    AudioManager* m_Manager = nullptr;
};
