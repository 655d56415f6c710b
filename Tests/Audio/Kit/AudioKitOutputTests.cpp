// The output stage: loopback exactness, the no-sound pace, OpenAL Soft's null
// device and wave writer, and the environment helper for headless runs.

#include "Runtime/Audio/Kit/AudioKitDeviceOutput.h"
#include "Runtime/Audio/Kit/AudioKitEnvironment.h"
#include "Runtime/Audio/Kit/AudioKitLimiter.h"
#include "Runtime/Audio/Kit/AudioKitLoopbackOutput.h"
#include "Runtime/Audio/Kit/AudioKitTestOutput.h"
#include "Tests/Audio/Kit/AudioKitTestSupport.h"
#include "Tests/Support/FreshProcess.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/WaitUntil.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace
{
// Plays a sound on the system until its channel ends (the handle answers
// invalid handle), then waits for a few more blocks so that the output has
// taken everything.
void PlayToEnd(AudioKitSystem* system, AudioKitSound* sound)
{
    AudioKitChannel channel;
    ASSERT_EQ(system->playSound(sound, false, &channel), kAudioKitOK);
    bool playing = false;
    ASSERT_TRUE(WaitUntil([&] { return channel.isPlaying(&playing) == kAudioKitErrInvalidHandle; }));
    unsigned int high = 0, low = 0;
    system->getDSPClock(&high, &low);
    const uint64_t ended = (uint64_t(high) << 32) | low;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            system->getDSPClock(&high, &low);
            return ((uint64_t(high) << 32) | low) > ended + 8 * 1024;
        }));
}

AudioKitSound* MakeConstantSound(AudioKitSystem* system, int frames, float value)
{
    return MakeRawSound(system, std::vector<float>(static_cast<size_t>(frames), value), 1);
}
// Frames of a stereo buffer whose two samples are value (within 1e-6); every
// other frame must be silent.
int64_t CountFrames(const GoldenAudio::Buffer& buffer, float value)
{
    int64_t frames = 0;
    for (size_t i = 0; i + 1 < buffer.samples.size(); i += 2)
    {
        const float left = buffer.samples[i], right = buffer.samples[i + 1];
        if (std::fabs(left - value) <= 1e-6f && std::fabs(right - value) <= 1e-6f)
            ++frames;
        else
            EXPECT_TRUE(left == 0.0f && right == 0.0f) << "frame " << i / 2 << ": " << left << ", " << right;
    }
    return frames;
}

// What body writes to standard error (through the file descriptor, as C
// libraries write), kept in a file of folder while it runs.
std::string StandardErrorOf(const std::filesystem::path& folder, const std::function<void()>& body)
{
    const std::string path = (folder / "stderr.txt").string();
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, STDERR_FILENO);
    body();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(file);
    close(saved);
    std::ifstream written(path);
    return std::string((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
}

// Runs body under OpenAL Soft's wave writer, which writes float stereo at
// 44.1 kHz to the file body is given; in a fresh process, since OpenAL Soft
// reads its driver and configuration once per process.
void UnderWaveWriter(const std::function<void(const std::string& wavePath)>& body)
{
    RunInFreshProcess(
        [&body]
        {
            const std::filesystem::path folder = MakeTemporaryFolder("audio-wave");
            const std::string wavePath = (folder / "out.wav").string();
            const std::string confPath = (folder / "alsoft.conf").string();
            std::ofstream(confPath) << "[general]\nchannels=stereo\nsample-type=float32\nfrequency=44100\n"
                                    << "[wave]\nfile=" << wavePath << "\n";
            setenv("ALSOFT_DRIVERS", "wave", 1);
            setenv("ALSOFT_CONF", confPath.c_str(), 1);
            body(wavePath);
            std::filesystem::remove_all(folder);
        });
}
} // namespace

TEST(AudioKitOutput, LoopbackReturnsFloatBlocksBitForBit)
{
    AudioKitLoopbackOutput output;
    int rate = kTestRate;
    ASSERT_EQ(output.Open(0, 2, 1024, &rate), kAudioKitOK);
    std::mt19937 random(84);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int block = 0; block < 3; ++block)
    {
        std::vector<float> in(2048), out(2048, 9.0f);
        for (float& sample : in)
            sample = value(random);
        ASSERT_EQ(output.Write(in.data(), 1024, out.data()), kAudioKitOK);
        EXPECT_EQ(std::memcmp(in.data(), out.data(), in.size() * sizeof(float)), 0) << "block " << block;
    }
    output.Close();
}

// Up to the master limiter's ceiling, which it leaves as it is.
TEST_F(AudioKitLoopbackTest, StereoFloatSoundPassesThroughTheMixerExactly)
{
    std::vector<float> samples(2 * 3000);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-AudioKitLimiter::kCeiling, AudioKitLimiter::kCeiling);
    for (float& sample : samples)
        sample = value(random);
    Play(MakeSound(samples, 2));
    const std::vector<float> out = Render(3);
    ASSERT_EQ(std::memcmp(out.data(), samples.data(), samples.size() * sizeof(float)), 0);
    for (size_t i = samples.size(); i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
}

TEST(AudioKitOutput, NoSoundOutputAdvancesTheClock)
{
    AudioKitSystem* system = nullptr;
    ASSERT_EQ(AudioKitSystem::create(&system), kAudioKitOK);
    ASSERT_EQ(system->setOutput(kAudioKitOutputNoSound), kAudioKitOK);
    ASSERT_EQ(system->setDSPBufferSize(256, 4), kAudioKitOK);
    ASSERT_EQ(system->init(100, 0, nullptr), kAudioKitOK);
    unsigned int high = 0, low = 0;
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            system->getDSPClock(&high, &low);
            return low >= 4 * 256;
        }));
    EXPECT_EQ(low % 256, 0u);
    EXPECT_EQ(system->release(), kAudioKitOK);
}

TEST(AudioKitOutput, NullDeviceOpensNoOutputAndPlays)
{
    // The test main chose OpenAL Soft's null driver.
    AudioKitSystem* system = nullptr;
    ASSERT_EQ(AudioKitSystem::create(&system), kAudioKitOK);
    int count = 0;
    ASSERT_EQ(system->getNumDrivers(&count), kAudioKitOK);
    ASSERT_EQ(count, 1);
    std::string name;
    ASSERT_EQ(system->getDriverInfo(0, &name), kAudioKitOK);
    EXPECT_EQ(name, "No Output");
    int speakerMode = 0;
    ASSERT_EQ(system->getDriverCaps(0, nullptr, nullptr, nullptr, &speakerMode), kAudioKitOK);
    EXPECT_EQ(speakerMode, kAudioKitSpeakerModeStereo);
    ASSERT_EQ(system->setDSPBufferSize(256, 4), kAudioKitOK);
    ASSERT_EQ(system->init(100, 0, nullptr), kAudioKitOK);
    int rate = 0;
    system->getSoftwareFormat(&rate, nullptr, nullptr);
    EXPECT_EQ(rate, 44100);
    PlayToEnd(system, MakeConstantSound(system, 2000, 0.25f));
    EXPECT_EQ(system->release(), kAudioKitOK);
}

TEST(AudioKitOutput, EnvironmentHelperSetsBothOnlyWhenUnset)
{
    RunInFreshProcess(
        []
        {
            unsetenv("ALSOFT_DRIVERS");
            unsetenv("ALSOFT_LOGLEVEL");
            AudioKitEnvironment::UseNullDeviceUnlessSet();
            EXPECT_STREQ(std::getenv("ALSOFT_DRIVERS"), "null");
            EXPECT_STREQ(std::getenv("ALSOFT_LOGLEVEL"), "0");
            AudioKitSystem* system = nullptr;
            ASSERT_EQ(AudioKitSystem::create(&system), kAudioKitOK);
            int count = 0;
            ASSERT_EQ(system->getNumDrivers(&count), kAudioKitOK);
            ASSERT_EQ(count, 1);
            std::string name;
            system->getDriverInfo(0, &name);
            EXPECT_EQ(name, "No Output");
            system->release();
        });
    RunInFreshProcess(
        []
        {
            setenv("ALSOFT_DRIVERS", "wave", 1);
            setenv("ALSOFT_LOGLEVEL", "3", 1);
            AudioKitEnvironment::UseNullDeviceUnlessSet();
            EXPECT_STREQ(std::getenv("ALSOFT_DRIVERS"), "wave");
            EXPECT_STREQ(std::getenv("ALSOFT_LOGLEVEL"), "3");
        });
}

TEST(AudioKitOutput, WaveWriterReceivesTheToneAsMixed)
{
    UnderWaveWriter(
        [](const std::string& wavePath)
        {
            AudioKitSystem* system = nullptr;
            ASSERT_EQ(AudioKitSystem::create(&system), kAudioKitOK);
            ASSERT_EQ(system->setDSPBufferSize(512, 4), kAudioKitOK);
            ASSERT_EQ(system->init(100, 0, nullptr), kAudioKitOK);
            PlayToEnd(system, MakeConstantSound(system, 4410, 0.25f));
            EXPECT_EQ(system->release(), kAudioKitOK);

            GoldenAudio::Buffer written;
            ASSERT_TRUE(GoldenAudio::ReadWav(wavePath, written)) << wavePath;
            EXPECT_EQ(written.rate, 44100);
            ASSERT_EQ(written.channels, 2);
            // A mono sound at pan 0 reaches both sides at 0.25 × cos(π/4). A
            // loaded machine may starve the device between blocks (silence in
            // between), never repeat or change what was mixed.
            EXPECT_EQ(CountFrames(written, 0.25f * 0.70710678f), 4410);
        });
}

TEST(AudioKitOutput, DeviceThatRanDryDoesNotReplayPlayedBlocks)
{
    UnderWaveWriter(
        [](const std::string& wavePath)
        {
            AudioKitDeviceOutput output;
            int rate = 0;
            ASSERT_EQ(output.Open(0, 2, 512, &rate), kAudioKitOK);
            const auto written = [&]
            {
                std::error_code error;
                const auto size = std::filesystem::file_size(wavePath, error);
                return error ? std::uintmax_t(0) : size;
            };
            const std::vector<float> first(1024, 0.125f), second(1024, 0.375f);
            ASSERT_EQ(output.Write(first.data(), 512, nullptr), kAudioKitOK);
            // The device plays the block and runs dry: the file grows well past it.
            ASSERT_TRUE(WaitUntil([&] { return written() > 44 + 16 * 4096; }));
            ASSERT_EQ(output.Write(second.data(), 512, nullptr), kAudioKitOK);
            const auto before = written();
            ASSERT_TRUE(WaitUntil([&] { return written() > before + 16 * 4096; }));
            output.Close();
            GoldenAudio::Buffer buffer;
            ASSERT_TRUE(GoldenAudio::ReadWav(wavePath, buffer)) << wavePath;
            int64_t firstFrames = 0, secondFrames = 0, others = 0;
            for (size_t i = 0; i < buffer.samples.size(); i += 2)
            {
                const float sample = buffer.samples[i];
                firstFrames += sample == 0.125f;
                secondFrames += sample == 0.375f;
                others += sample != 0.0f && sample != 0.125f && sample != 0.375f;
            }
            EXPECT_EQ(firstFrames, 512);
            EXPECT_EQ(secondFrames, 512);
            EXPECT_EQ(others, 0);
        });
}

// The mixer thread of a device makes the device's context current while it
// feeds it: it clears it again before it ends, so OpenAL Soft finds no context
// left on the ending thread (it would report "ReleaseThreadCtx: Context ...
// current for thread being destroyed, possible leak!").
TEST(AudioKitOutput, AMixerThreadEndsWithoutAContextCurrent)
{
    RunInFreshProcess(
        []
        {
            const std::filesystem::path folder = MakeTemporaryFolder("audio-context");
            setenv("ALSOFT_DRIVERS", "null", 1);
            setenv("ALSOFT_LOGLEVEL", "3", 1);
            const std::string log = StandardErrorOf(
                folder,
                []
                {
                    AudioKitSystem* system = nullptr;
                    ASSERT_EQ(AudioKitSystem::create(&system), kAudioKitOK);
                    ASSERT_EQ(system->setDSPBufferSize(256, 4), kAudioKitOK);
                    ASSERT_EQ(system->init(100, 0, nullptr), kAudioKitOK);
                    PlayToEnd(system, MakeConstantSound(system, 2000, 0.25f));
                    EXPECT_EQ(system->release(), kAudioKitOK);
                });
            EXPECT_NE(log.find("alc_initconfig"), std::string::npos) << "OpenAL Soft's trace is missing";
            EXPECT_EQ(log.find("ReleaseThreadCtx"), std::string::npos) << log;
            std::filesystem::remove_all(folder);
        });
}

// A device that cannot be opened (OpenAL Soft's ALSA backend pointed at a
// device that does not exist) fails init with the output's result, and ALSA
// prints nothing on the way.
TEST(AudioKitOutput, ADeviceThatCannotBeOpenedFailsQuietly)
{
    RunInFreshProcess(
        []
        {
            const std::filesystem::path folder = MakeTemporaryFolder("audio-no-device");
            const std::string confPath = (folder / "alsoft.conf").string();
            std::ofstream(confPath) << "[alsa]\ndevice = orvex-no-such-device\n";
            setenv("ALSOFT_DRIVERS", "alsa", 1);
            setenv("ALSOFT_CONF", confPath.c_str(), 1);
            setenv("ALSOFT_LOGLEVEL", "0", 1);
            const std::string printed = StandardErrorOf(
                folder,
                []
                {
                    AudioKitSystem* system = nullptr;
                    ASSERT_EQ(AudioKitSystem::create(&system), kAudioKitOK);
                    EXPECT_EQ(system->init(100, 0, nullptr), kAudioKitErrOutputInit);
                    EXPECT_EQ(system->release(), kAudioKitOK);
                });
            EXPECT_EQ(printed, "");
            std::filesystem::remove_all(folder);
        });
}

TEST(AudioKitOutput, TestDoubleListsDriversFailsOpensAndRaisesDeviceChanges)
{
    auto script = std::make_shared<AudioKitTestOutput::Script>();
    script->drivers = {{"First", kAudioKitSpeakerMode5Point1, kAudioKitOK}, {"Broken", 2, kAudioKitErrOutputInit}};
    AudioKitOutput::SetDeviceFactory([script] { return std::make_unique<AudioKitTestOutput>(script); });
    AudioKitSystem* system = nullptr;
    ASSERT_EQ(AudioKitSystem::create(&system), kAudioKitOK);
    int count = 0;
    ASSERT_EQ(system->getNumDrivers(&count), kAudioKitOK);
    EXPECT_EQ(count, 2);
    int speakerMode = 0;
    ASSERT_EQ(system->getDriverCaps(0, nullptr, nullptr, nullptr, &speakerMode), kAudioKitOK);
    EXPECT_EQ(speakerMode, kAudioKitSpeakerMode5Point1);
    ASSERT_EQ(system->setDriver(1), kAudioKitOK);
    EXPECT_EQ(system->init(100, 0, nullptr), kAudioKitErrOutputInit);

    static int sCallbackType = -1;
    system->setCallback(
        [](AudioKitSystem*, int type, void*, void*)
        {
            sCallbackType = type;
            return 0;
        });
    AudioKitTestOutput::RaiseDeviceListChanged(script);
    EXPECT_EQ(sCallbackType, kAudioKitSystemCallbackDeviceListChanged);
    ASSERT_EQ(system->setDriver(0), kAudioKitOK);
    EXPECT_EQ(system->init(100, 0, nullptr), kAudioKitOK);
    EXPECT_EQ(script->opened, 0);
    system->release();
    AudioKitOutput::SetDeviceFactory(nullptr);
}

TEST_F(AudioKitLoopbackTest, MonoOutputSumsAndOtherSpeakerModesMixAsStereo)
{
    StopSystem();
    StartSystem(1024, kAudioKitSpeakerModeMono);
    int outputs = 0;
    m_System->getSoftwareFormat(nullptr, &outputs, nullptr);
    EXPECT_EQ(outputs, 1);
    Play(MakeSound(std::vector<float>(4096, 0.5f), 1));
    // Left and right of a centred mono sound, summed.
    EXPECT_NEAR(Render(1)[0], 0.5f * 2.0f * 0.70710678f, 1e-6f);

    StopSystem();
    StartSystem(1024, kAudioKitSpeakerModePrologic);
    int mode = 0;
    m_System->getSpeakerMode(&mode);
    EXPECT_EQ(mode, kAudioKitSpeakerModePrologic);
    m_System->getSoftwareFormat(nullptr, &outputs, nullptr);
    EXPECT_EQ(outputs, 2);
}
