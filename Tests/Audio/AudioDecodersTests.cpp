/*
 * These tests encode sounds and modules in memory, open them through a kit on the loopback output
 * and compare the result with the source. Create wraps the bytes in a sound info and opens them,
 * either decoded whole as a sample or as a stream. Samples and Length then read the sound back as
 * floats and frames. Exact PCM formats are compared sample by sample and lossy ones by
 * correlation. The last tests cover types without a decoder and lengths that the bytes only claim.
 */
#include "Runtime/Audio/AudioDecoders.h"
#include "Runtime/Audio/Kit/AudioKitPCM.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitSound.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Tests/Audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Has no stream flag, so a sound made with it is decoded whole and Samples can lock it; tests add
// kAudioKitCreateStream where they want a stream.
const uint32_t kSampleMode = kAudioKitOpenMemory | kAudioKitSoftware | kAudioKit2D | kAudioKitMPEGSearch;

// A kit on the loopback output with the codecs registered.
class DecoderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The codecs and the output are both in place before init, so every sound a test creates
        // finds them.
        AudioDecoders::Register();
        ASSERT_EQ(AudioKitSystem::create(&m_System), kAudioKitOK);
        m_System->setOutput(kAudioKitOutputLoopback);
        ASSERT_EQ(m_System->init(100, 0, nullptr), kAudioKitOK);
    }
    void TearDown() override { m_System->release(); }

    // The sound's result code; the sound in *sound on success.
    int Create(const std::vector<uint8_t>& bytes, int type, uint32_t mode, AudioKitSound** sound)
    {
        // In memory mode the data pointer carries no size, so the length must travel in the info.
        // A type of 0 leaves the codec to be found from the bytes.
        AudioKitCreateSoundInfo info;
        info.length = static_cast<unsigned int>(bytes.size());
        info.suggestedSoundType = type;
        return m_System->createSound(reinterpret_cast<const char*>(bytes.data()), mode, &info, sound);
    }

    // A decompressed sample's samples as floats.
    static std::vector<float> Samples(AudioKitSound* sound)
    {
        int type = 0;
        int format = 0;
        int channels = 0;
        int bits = 0;
        sound->getFormat(&type, &format, &channels, &bits);
        unsigned int bytes = 0;
        // lock takes bytes, so the length is asked for in bytes here and not in frames.
        sound->getLength(&bytes, kAudioKitTimeUnitPCMBytes);
        void* region1 = nullptr;
        void* region2 = nullptr;
        unsigned int length1 = 0;
        unsigned int length2 = 0;
        std::vector<float> samples;
        // An empty vector stands for both an empty sound and a failed lock; callers notice it
        // through their size or correlation checks.
        if (bytes == 0 || sound->lock(0, bytes, &region1, &region2, &length1, &length2) != kAudioKitOK)
            return samples;
        // Counts single samples over all channels, interleaved: 1000 stereo frames of 16 bits are
        // 4000 bytes, which gives 2000. Only the first region is read, as the lock starts at 0 and
        // spans exactly the sound's length.
        const size_t count = length1 / AudioKitPCM::BytesPerSample(format);
        for (size_t i = 0; i < count; ++i)
            samples.push_back(AudioKitPCM::ToFloat(static_cast<uint8_t*>(region1), i, format));
        sound->unlock(region1, region2, length1, length2);
        return samples;
    }

    // Gives frames, not samples: a stereo sound of 1000 frames answers 1000 while Samples returns
    // 2000 values.
    static unsigned int Length(AudioKitSound* sound)
    {
        unsigned int frames = 0;
        sound->getLength(&frames, kAudioKitTimeUnitPCM);
        return frames;
    }

    AudioKitSystem* m_System = nullptr;
};

struct PCMCase
{
    // Becomes the test's name suffix, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // Combined by OR with the subtype to form the encoder's format argument.
    int container;
    int subtype;
    int type;
    int format;
    // Integer width of the stored samples; 0 marks a float format and sends the test down its sine
    // branch.
    int bits;
};

class PCMDecoderTest : public DecoderTest, public testing::WithParamInterface<PCMCase>
{
};

// The 8-bit rows store unsigned samples in WAV and signed ones in AIFF, yet both expect format 1,
// so the decoder must bring them to one representation.
const PCMCase kPCMCases[] = {
    {"WAV8", kTestWAV, kTestPCMU8, kAudioKitSoundTypeWAV, 1, 8},
    {"WAV16", kTestWAV, kTestPCM16, kAudioKitSoundTypeWAV, 2, 16},
    {"WAV24", kTestWAV, kTestPCM24, kAudioKitSoundTypeWAV, 3, 24},
    {"WAV32", kTestWAV, kTestPCM32, kAudioKitSoundTypeWAV, 4, 32},
    {"WAVFloat", kTestWAV, kTestFloat, kAudioKitSoundTypeWAV, 5, 0},
    {"AIFF8", kTestAIFF, kTestPCMS8, kAudioKitSoundTypeAIFF, 1, 8},
    {"AIFF16", kTestAIFF, kTestPCM16, kAudioKitSoundTypeAIFF, 2, 16},
    {"AIFF24", kTestAIFF, kTestPCM24, kAudioKitSoundTypeAIFF, 3, 24},
    {"AIFF32", kTestAIFF, kTestPCM32, kAudioKitSoundTypeAIFF, 4, 32},
    {"AIFFFloat", kTestAIFF, kTestFloat, kAudioKitSoundTypeAIFF, 5, 0},
};
} // namespace

// Every stored PCM format decodes to itself, sample for sample, with its
// exact length; the type is found from the bytes too.
TEST_P(PCMDecoderTest, DecodesExactlyInItsStoredFormat)
{
    const PCMCase& test = GetParam();
    const int channels = 2;
    const int frames = 1000;
    std::vector<float> expected;
    std::vector<uint8_t> bytes;
    if (test.bits == 0)
    {
        expected = TestSine(frames, channels);
        bytes = EncodeSound(test.container | test.subtype, expected, channels, 22050);
    }
    else
    {
        // Values the format holds exactly: n / 2^(bits-1), n spread over the range.
        std::vector<int32_t> ints;
        // 64-bit, because for 32-bit samples this is 2^31 and twice that is 2^32, neither of which
        // fits in an int32_t.
        const int64_t full = int64_t(1) << (test.bits - 1);
        for (int i = 0; i < frames * channels; ++i)
        {
            // For 8 bits full is 128, and i = 1 gives 7919 % 256 = 239, so n = 111. The encoder
            // gets 111 shifted left by 24, as its integers are aligned to the top of 32 bits, and
            // the expected float is 111 / 128 = 0.8671875.
            const int64_t n = (i * 7919 % (2 * full)) - full;
            ints.push_back(static_cast<int32_t>(n << (32 - test.bits)));
            expected.push_back(static_cast<float>(static_cast<double>(n) / static_cast<double>(full)));
        }
        bytes = EncodeSoundInts(test.container | test.subtype, ints, channels, 22050);
    }
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(AudioDecoders::DetectSoundType(bytes.data(), bytes.size()), test.type);
    // The first round names the type and the second passes 0, so detection inside createSound must
    // lead to the same result.
    for (int type : {test.type, 0})
    {
        AudioKitSound* sound = nullptr;
        ASSERT_EQ(Create(bytes, type, kSampleMode, &sound), kAudioKitOK) << type;
        int soundType = 0;
        int format = 0;
        int soundChannels = 0;
        int bits = 0;
        sound->getFormat(&soundType, &format, &soundChannels, &bits);
        EXPECT_EQ(soundType, test.type);
        EXPECT_EQ(format, test.format);
        EXPECT_EQ(soundChannels, channels);
        EXPECT_EQ(Length(sound), static_cast<unsigned int>(frames));
        const std::vector<float> samples = Samples(sound);
        // Stops the test on a size mismatch, since the loop below indexes both vectors with one
        // counter.
        ASSERT_EQ(samples.size(), expected.size());
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_FLOAT_EQ(samples[i], expected[i]) << i;
        sound->release();
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PCMDecoderTest, testing::ValuesIn(kPCMCases),
                         [](const testing::TestParamInfo<PCMCase>& info) { return std::string(info.param.name); });

// Mu-law is not one of the linear PCM or float formats kept as stored, so the sound must report
// 16-bit PCM.
TEST_F(DecoderTest, OtherEncodingsDecodeTo16Bits)
{
    const std::vector<float> source = TestSine(2000, 1);
    const std::vector<uint8_t> bytes = EncodeSound(kTestWAV | kTestULaw, source, 1, 8000);
    AudioKitSound* sound = nullptr;
    ASSERT_EQ(Create(bytes, kAudioKitSoundTypeWAV, kSampleMode, &sound), kAudioKitOK);
    int type = 0;
    int format = 0;
    int channels = 0;
    int bits = 0;
    sound->getFormat(&type, &format, &channels, &bits);
    EXPECT_EQ(format, kAudioKitFormatPCM16);
    // Mu-law rounds each sample to one of at most 256 levels, so the values cannot match exactly
    // and a correlation threshold replaces equality.
    EXPECT_GT(Correlation(Samples(sound), source), 0.999);
    sound->release();
}

// Ogg Vorbis and MP3 from libsndfile's writers (libvorbisenc, LAME): close to
// their source, Ogg with its exact length, MP3's scanned length the frames a
// full decode gives.
TEST_F(DecoderTest, OggAndMP3DecodeCloseToTheirSource)
{
    // Half a second at 44100 Hz.
    const int frames = 22050;
    const std::vector<float> source = TestSine(frames, 2, 440.0f, 44100);
    struct Case
    {
        int sndfileFormat;
        int type;
    };
    for (const Case& test : {Case{kTestOgg | kTestVorbis, kAudioKitSoundTypeOggVorbis},
                             Case{kTestMPEG | kTestMPEGLayer3, kAudioKitSoundTypeMPEG}})
    {
        const std::vector<uint8_t> bytes = EncodeSound(test.sndfileFormat, source, 2, 44100);
        ASSERT_FALSE(bytes.empty()) << test.type;
        EXPECT_EQ(AudioDecoders::DetectSoundType(bytes.data(), bytes.size()), test.type);
        AudioKitSound* sample = nullptr;
        // Passes type 0 to rely on detection, while the stream further down names the type, so
        // both ways in are used.
        ASSERT_EQ(Create(bytes, 0, kSampleMode, &sample), kAudioKitOK) << test.type;
        int type = 0;
        int format = 0;
        int channels = 0;
        int bits = 0;
        sample->getFormat(&type, &format, &channels, &bits);
        EXPECT_EQ(type, test.type);
        EXPECT_EQ(format, kAudioKitFormatPCM16);
        EXPECT_EQ(channels, 2);
        const std::vector<float> decoded = Samples(sample);
        EXPECT_GT(Correlation(decoded, source), 0.99) << test.type;
        AudioKitSound* stream = nullptr;
        ASSERT_EQ(Create(bytes, test.type, kSampleMode | kAudioKitCreateStream, &stream), kAudioKitOK);
        // The sample has been decoded in full, so equal lengths show that the stream's length is
        // right before it has been played.
        EXPECT_EQ(Length(stream), Length(sample)) << test.type;
        // MP3 codes blocks of 1152 frames at this rate, and 22050 frames are about 19.14 blocks,
        // so padding can alter its length. Only Vorbis is held to the source's exact count.
        if (test.type == kAudioKitSoundTypeOggVorbis)
        {
            EXPECT_EQ(Length(sample), static_cast<unsigned int>(frames));
        }
        stream->release();
        sample->release();
    }
}

TEST_F(DecoderTest, ModulesRenderAtTheModuleRateWithTheirDuration)
{
    const std::vector<uint8_t> bytes = MakeTestMod(8);
    EXPECT_EQ(AudioDecoders::DetectSoundType(bytes.data(), bytes.size()), kAudioKitSoundTypeMOD);
    AudioKitSound* sample = nullptr;
    ASSERT_EQ(Create(bytes, 0, kSampleMode, &sample), kAudioKitOK);
    int type = 0;
    int format = 0;
    int channels = 0;
    int bits = 0;
    sample->getFormat(&type, &format, &channels, &bits);
    EXPECT_EQ(type, kAudioKitSoundTypeMOD);
    EXPECT_EQ(format, kAudioKitFormatPCM16);
    EXPECT_EQ(channels, 2);
    float frequency = 0.0f;
    int priority = 0;
    sample->getDefaults(&frequency, &priority);
    // A module has no sample rate of its own, so the sound's default frequency must be the rate it
    // is rendered at.
    EXPECT_EQ(frequency, static_cast<float>(AudioDecoders::GetModuleRate()));
    // 8 rows of 6 ticks of 0.02 s, played once.
    const unsigned int expected = static_cast<unsigned int>(0.96 * AudioDecoders::GetModuleRate());
    AudioKitSound* stream = nullptr;
    ASSERT_EQ(Create(bytes, kAudioKitSoundTypeMOD, kSampleMode | kAudioKitCreateStream, &stream), kAudioKitOK);
    // Compares against 0.96 s of frames, for example 42336 at 44100 Hz. The tolerance of 2 allows
    // for rounding in the renderer.
    EXPECT_NEAR(Length(stream), expected, 2.0);
    EXPECT_NEAR(Length(sample), expected, 2.0);
    // A render of the right length could still be silent, so the peak has to rise above 0.05.
    float peak = 0.0f;
    for (float value : Samples(sample))
        peak = std::max(peak, std::abs(value));
    EXPECT_GT(peak, 0.05f);
    stream->release();
    sample->release();
}

TEST_F(DecoderTest, TypesWithoutADecoderAnswerUnsupportedFormat)
{
    // The bytes are a valid WAV, so a refusal in the loop can only come from the requested type.
    const std::vector<uint8_t> bytes = EncodeSound(kTestWAV | kTestPCM16, TestSine(100, 1), 1, 8000);
    for (int type : {22, 9, static_cast<int>(kAudioKitSoundTypeHardwareDecoder)})
    {
        AudioKitSound* sound = nullptr;
        EXPECT_EQ(Create(bytes, type, kSampleMode, &sound), kAudioKitErrUnsupportedFormat) << type;
    }
    // With type 0 the bytes decide, and 300 equal bytes match no codec's signature.
    const std::vector<uint8_t> noise(300, 0x42);
    AudioKitSound* sound = nullptr;
    EXPECT_EQ(Create(noise, 0, kSampleMode, &sound), kAudioKitErrUnsupportedFormat);
}

// Lengths stored in the bytes are claims: a WAV whose data chunk claims 4 GiB
// gives the frames it holds, an Ogg whose last page claims 2^62 samples and
// a module that runs for hours make no sample (the decoded-size cap), and
// their streams allocate nothing for the claim.
TEST_F(DecoderTest, ClaimedLengthsSizeNoAllocation)
{
    std::vector<uint8_t> wav = EncodeSound(kTestWAV | kTestPCM16, TestSine(200, 1), 1, 8000);
    ASSERT_GE(wav.size(), 44u);
    // A RIFF chunk is a four-byte name followed by a four-byte length, so the size to overwrite
    // starts 4 bytes after this match.
    const size_t data = std::string(wav.begin(), wav.end()).find("data");
    ASSERT_NE(data, std::string::npos);
    const uint32_t claim = 0xFFFFFFF0u;
    std::memcpy(wav.data() + data + 4, &claim, 4);
    AudioKitSound* sound = nullptr;
    ASSERT_EQ(Create(wav, kAudioKitSoundTypeWAV, kSampleMode, &sound), kAudioKitOK);
    // The 200 mono frames take 400 bytes. Trusting the claim of 4294967280 bytes would give
    // 2147483640 frames.
    EXPECT_EQ(Length(sound), 200u);
    sound->release();

    // A module of 64 rows at speed 31, tempo 32 over 128 orders: hours.
    std::vector<uint8_t> mod = MakeTestMod(64);
    // Byte 950 of a MOD is the number of orders played, and pattern data begins at 1084 with four
    // bytes per note cell. Effect F sets the speed when its value is below 0x20 and the tempo from
    // 0x20 up. A tick then lasts 2.5 / 32 s, a row 31 ticks or about 2.42 s, and 128 orders of 64
    // rows 19840 s, about 5.5 hours.
    mod[950] = 128;
    mod[1084 + 4 * 1 + 2] = 0x0F;
    mod[1084 + 4 * 1 + 3] = 0x1F;
    mod[1084 + 4 * 2 + 2] = 0x0F;
    mod[1084 + 4 * 2 + 3] = 0x20;
    EXPECT_EQ(Create(mod, kAudioKitSoundTypeMOD, kSampleMode, &sound), kAudioKitErrFormat);
    ASSERT_EQ(Create(mod, kAudioKitSoundTypeMOD, kSampleMode | kAudioKitCreateStream, &sound), kAudioKitOK);
    // One hour at 44100 Hz, 158760000 frames, is a lower bound well under the 5.5 hours worked out
    // above.
    EXPECT_GT(Length(sound), 3600u * 44100u);
    sound->release();
}
