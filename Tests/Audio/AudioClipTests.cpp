/*
 * Tests how an AudioClip turns encoded bytes, a slice of a file or script-fed data into a sound,
 * and how its channels, sample access and stored form behave. The fixture prepares the output and
 * the manager before each test. Clips from MakeClip are loaded at once through AfterLoad, while
 * those taken straight from ProduceForTest are loaded, if at all, by an explicit call. Type and
 * stream setting together pick the kind of sound, which decides what works afterwards: a
 * decompressed sample can be read and written, a streamed Ogg clip refuses both.
 */
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/Kit/AudioKitPCM.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitSound.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Audio/AudioTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

#include <cmath>
#include <fstream>
#include <string>

namespace
{
class AudioClipTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        UseLoopback();
        MakeManager();
    }
    void TearDown() override
    {
        // The handles are dropped before the base class takes its audio set-up down, so the
        // fixture holds no clip past that point.
        m_Clips.clear();
        AudioManagerTest::TearDown();
    }

    // Type 0 leaves the format to be found from the bytes. The returned reference is to the clip
    // and not to its slot in m_Clips, so it stays usable when later calls grow the vector. The
    // fixed name "clip" appears in the warnings that the data tests compare.
    AudioClip& MakeClip(const std::vector<uint8_t>& bytes, int type, int stream, bool useHardware = false)
    {
        m_Clips.push_back(ProduceForTest<AudioClip>());
        AudioClip& clip = *m_Clips.back();
        clip.SetName("clip");
        clip.SetAudioData(bytes.data(), bytes.size());
        clip.SetType(type);
        clip.SetStream(stream);
        clip.SetUseHardware(useHardware);
        // Loading works from the fields set above, so this call has to come last.
        clip.AfterLoad(kAfterLoadDefault);
        return clip;
    }

    // Needs a clip that has a sound: a failed load or an idle hardware stream has none to ask.
    static AudioKitSound::Kind Kind(const AudioClip& clip) { return clip.GetSound()->GetKind(); }

    std::vector<ObjectHandle<AudioClip>> m_Clips;
};

std::vector<uint8_t> MonoWAV(int frames, int subtype = kTestPCM16)
{
    return EncodeSound(kTestWAV | subtype, TestSine(frames, 1, 440.0f, 22050), 1, 22050);
}

// A failed query counts as not playing, so a channel handle that is no longer valid gives false.
bool StillPlaying(const AudioKitChannel& channel)
{
    bool playing = false;
    return channel.isPlaying(&playing) == kAudioKitOK && playing;
}
} // namespace

TEST_F(AudioClipTest, LoadTypesFollowTheStoredStreamSetting)
{
    const std::vector<uint8_t> wav = MonoWAV(2000);
    AudioClip& decompressed = MakeClip(wav, kAudioKitSoundTypeWAV, 0);
    ASSERT_NE(decompressed.GetSound(), nullptr);
    EXPECT_EQ(Kind(decompressed), AudioKitSound::kSample);
    // A fully decoded sample no longer needs its encoded bytes, and the clip lets them go. The
    // streamed clip below keeps all of its bytes, and so does the one that fails to load.
    EXPECT_TRUE(decompressed.GetAudioData().empty());
    EXPECT_EQ(decompressed.GetSampleCount(), 2000u);
    EXPECT_EQ(decompressed.GetFrequency(), 22050);
    EXPECT_EQ(decompressed.GetChannelCount(), 1);
    EXPECT_EQ(decompressed.GetBitsPerSample(), 16);
    EXPECT_EQ(decompressed.GetFormat(), kAudioKitFormatPCM16);

    AudioClip& compressed = MakeClip(wav, kAudioKitSoundTypeWAV, 1);
    EXPECT_EQ(Kind(compressed), AudioKitSound::kCompressedSample);

    const std::vector<uint8_t> ogg = EncodeSound(kTestOgg | kTestVorbis, TestSine(4000, 1), 1, 22050);
    AudioClip& streamed = MakeClip(ogg, kAudioKitSoundTypeOggVorbis, 1);
    ASSERT_NE(streamed.GetSound(), nullptr);
    EXPECT_EQ(Kind(streamed), AudioKitSound::kStream);
    EXPECT_EQ(streamed.GetAudioData().size(), ogg.size());

    // A type found from the bytes is kept; a failed load is silent.
    AudioClip& detected = MakeClip(wav, 0, 0);
    EXPECT_EQ(detected.GetType(), kAudioKitSoundTypeWAV);
    LogCapture log;
    AudioClip& broken = MakeClip(std::vector<uint8_t>(100, 7), kAudioKitSoundTypeWAV, 0);
    EXPECT_EQ(broken.GetSound(), nullptr);
    EXPECT_EQ(broken.GetAudioData().size(), 100u);
    EXPECT_EQ(broken.GetSampleCount(), 0u);
    EXPECT_EQ(broken.GetLengthSeconds(), 0.0f);
    EXPECT_FALSE(broken.CreateChannel());
    EXPECT_TRUE(log.Empty());
}

TEST_F(AudioClipTest, StreamedResourceStreamsItsSliceOfTheFile)
{
    const std::vector<uint8_t> wav = MonoWAV(3000);
    // The slice sits between 100 bytes of x and 50 bytes of y, so a reader that ignores the offset
    // meets filler instead of a WAV header. The inner block closes the file before a clip opens
    // it.
    const std::string path = MakeTemporaryFolder("audio-clip") + "/clip.resS";
    {
        std::ofstream file(path, std::ios::binary);
        file << std::string(100, 'x');
        file.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        file << std::string(50, 'y');
    }
    // The second slice ends at 0xFFFFFF64, which fits 32 bits but lies far past the end of the
    // file. The third wraps: 0xFFFFFF00 + 0x200 is 0x100 in 32 bits, an offset inside the file, so
    // a bounds check done in 32 bits would accept it.
    struct Case
    {
        UInt32 offset;
        UInt32 size;
        bool plays;
    };
    // The slice, then slices the file does not hold (the sum overflows 32 bits).
    for (const Case& test : {Case{100, static_cast<UInt32>(wav.size()), true}, Case{100, 0xFFFFFF00u, false},
                             Case{0xFFFFFF00u, 0x200u, false}})
    {
        m_Clips.push_back(ProduceForTest<AudioClip>());
        AudioClip& clip = *m_Clips.back();
        clip.SetType(kAudioKitSoundTypeWAV);
        clip.SetStream(2);
        clip.SetStreamedResource(StreamedResource{test.offset, test.size, path});
        EXPECT_EQ(clip.LoadSound(), test.plays);
        if (!test.plays)
            continue;
        EXPECT_EQ(Kind(clip), AudioKitSound::kStream);
        EXPECT_EQ(clip.GetSampleCount(), 3000u);
        // The mask keeps bits 6 to 11. The result lacks 0x800, which ModeRowsGiveTheirBits expects
        // for file types without a streamed resource.
        EXPECT_EQ(clip.GetMode() & 0xFC0u, 0xC0u);
    }
}

TEST_F(AudioClipTest, SoftwareStreamsReuseAnEndedInstance)
{
    const std::vector<uint8_t> ogg = EncodeSound(kTestOgg | kTestVorbis, TestSine(4000, 1), 1, 22050);
    AudioClip& clip = MakeClip(ogg, kAudioKitSoundTypeOggVorbis, 1);
    // Loading already makes one instance. The first channel takes it, and the second needs another
    // because the first is still in use.
    EXPECT_EQ(clip.GetStreamInstanceCount(), 1u);
    AudioKitChannel first = clip.CreateChannel();
    AudioKitChannel second = clip.CreateChannel();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(clip.GetStreamInstanceCount(), 2u);
    // A new channel arrives paused, so nothing is heard until the caller unpauses it.
    bool paused = false;
    second.getPaused(&paused);
    EXPECT_TRUE(paused);
    // Stopping frees the first instance for the third channel, which is why the count stays at 2
    // instead of growing with each play.
    first.stop();
    AudioKitChannel third = clip.CreateChannel();
    EXPECT_TRUE(StillPlaying(third));
    EXPECT_EQ(clip.GetStreamInstanceCount(), 2u);
    uint32_t mode = 0;
    third.getMode(&mode);
    EXPECT_NE(mode & kAudioKit3D, 0u);
}

TEST_F(AudioClipTest, HardwareStreamsHaveNoSoundBetweenPlays)
{
    const std::vector<uint8_t> ogg = EncodeSound(kTestOgg | kTestVorbis, TestSine(4000, 1), 1, 22050);
    AudioClip& clip = MakeClip(ogg, kAudioKitSoundTypeOggVorbis, 1, true);
    // Loading leaves no sound behind, yet the channel count is already known. CreateChannel makes
    // the sound when it is needed, and it is not counted among the stream instances.
    EXPECT_EQ(clip.GetSound(), nullptr);
    EXPECT_EQ(clip.GetChannelCount(), 1);
    EXPECT_TRUE(clip.CreateChannel());
    EXPECT_NE(clip.GetSound(), nullptr);
    EXPECT_EQ(clip.GetStreamInstanceCount(), 0u);
}

// One clip is changed step by step, so each row builds on the calls before it and their order
// matters. A streamed resource replaces the bits of the Ogg row although the stream setting is
// still 1, and InitUserSound in turn replaces those of the resource. Its last argument adds 0x80,
// the bit that the streamed rows share.
TEST_F(AudioClipTest, ModeRowsGiveTheirBits)
{
    const uint32_t base = 0x4000000u | 0x8000u | 0x2u;
    ObjectHandle<AudioClip> clip = ProduceForTest<AudioClip>();
    clip->SetType(kAudioKitSoundTypeWAV);
    EXPECT_EQ(clip->GetMode(), base | 0x10u | 0x840u);
    clip->Set3D(false);
    EXPECT_EQ(clip->GetMode(), base | 0x8u | 0x840u);
    clip->SetStream(1);
    EXPECT_EQ(clip->GetMode(), base | 0x8u | 0xA40u);
    clip->SetType(kAudioKitSoundTypeOggVorbis);
    EXPECT_EQ(clip->GetMode(), base | 0x8u | 0x8C0u);
    clip->SetStreamedResource(StreamedResource{0, 10, "file.resS"});
    EXPECT_EQ(clip->GetMode(), base | 0x8u | 0xC0u);
    clip->InitUserSound("user", 100, 2, 44100, false, true);
    EXPECT_EQ(clip->GetMode(), base | 0x8u | 0x440u | 0x80u);
    clip->InitUserSound("user", 100, 2, 44100, false, false);
    EXPECT_EQ(clip->GetMode(), base | 0x8u | 0x440u);
}

TEST_F(AudioClipTest, ScriptFedClipsAreFloatSoundsOfTheirLength)
{
    ObjectHandle<AudioClip> clip = ProduceForTest<AudioClip>();
    ASSERT_TRUE(clip->InitUserSound("fed", 1000, 2, 44100, true, true));
    // The length is in bytes: 1000 frames of 2 channels at 4 bytes a float make 8000. The sample
    // count below is in frames, so it stays 1000 for stereo.
    EXPECT_EQ(clip->FillCreateSoundInfo().length, 1000u * 4u * 2u);
    EXPECT_EQ(clip->GetFormat(), kAudioKitFormatPCMFloat);
    EXPECT_EQ(clip->GetBitsPerSample(), 32);
    EXPECT_STREQ(clip->GetName(), "fed");
    ASSERT_NE(clip->GetSound(), nullptr);
    EXPECT_EQ(clip->GetSampleCount(), 1000u);
    // 1000 / 44100 is about 0.02268 seconds; the length is cut to whole milliseconds, giving
    // 0.022.
    EXPECT_FLOAT_EQ(clip->GetLengthSeconds(), 0.022f);
    // A sample fed at creation: the reader is missing, so it is silence.
    ASSERT_TRUE(clip->InitUserSound("fed sample", 64, 1, 8000, false, false));
    // Filled with 1 so that the zeros expected below must have been written by GetData.
    std::vector<float> data(64, 1.0f);
    clip->GetData(data.data(), 64, 0);
    EXPECT_EQ(data, std::vector<float>(64, 0.0f));
}

namespace
{
struct DataCase
{
    const char* name;
    int subtype;
    // Frames written and read, and the offset.
    int frames;
    // Counted in frames. A run that passes the end of the clip continues at its start: 30 frames
    // from 90 fill 90 to 99 and then 0 to 19.
    int offset;
    float value;
    // What reading gives back for value.
    float expected;
    // Text the log must contain; when empty, the log must stay empty.
    std::string warning;
};

class AudioClipDataTest : public AudioClipTest, public testing::WithParamInterface<DataCase>
{
};

// Integer formats scale by their full range and saturate. In 16 bits 0.25 becomes 8192 and returns
// exactly, while 1.0 would be 32768, is held at 32767 and returns as 32767/32768. -1.0 fits as
// -32768. The float format does not clamp, so 2.0 survives.
const DataCase kDataCases[] = {
    {"Format8", kTestPCMS8, 10, 0, -0.5f, -0.5f, ""},
    {"Format16", kTestPCM16, 10, 0, 0.25f, 0.25f, ""},
    {"Format24", kTestPCM24, 10, 0, -0.125f, -0.125f, ""},
    {"Format32", kTestPCM32, 10, 0, 0.75f, 0.75f, ""},
    {"FormatFloat", kTestFloat, 10, 0, 2.0f, 2.0f, ""},
    {"OnePointZeroSaturates16", kTestPCM16, 10, 0, 1.0f, 32767.0f / 32768.0f, ""},
    {"MinusOneIsFullScale16", kTestPCM16, 10, 0, -1.0f, -1.0f, ""},
    {"TwoSaturates8", kTestPCMS8, 10, 0, 2.0f, 127.0f / 128.0f, ""},
    {"TwoSaturates24", kTestPCM24, 10, 0, 2.0f, 8388607.0f / 8388608.0f, ""},
    {"MinusTwoSaturates32", kTestPCM32, 10, 0, -2.0f, -1.0f, ""},
    {"WrapsIntoASecondRegion", kTestPCM16, 30, 90, 0.5f, 0.5f, ""},
    {"TooLongWritesTheClipsLength", kTestPCM16, 150, 0, 0.5f, 0.5f,
     "Data too long to fit the audioclip: clip. 50 sample(s) discarded"},
};
} // namespace

// A 100-frame AIFF sample (signed 8-bit, as AIFF stores it) or WAV of the
// case's format: written and read back through the kit's lock.
TEST_P(AudioClipDataTest, SetAndGetDataRoundTrip)
{
    const DataCase& test = GetParam();
    const int container = test.subtype == kTestPCMS8 ? kTestAIFF : kTestWAV;
    // Type 0 lets the container be recognised from its bytes, and stream 0 gives a decompressed
    // sample, the kind whose data can be both read and set.
    AudioClip& clip = MakeClip(EncodeSound(container | test.subtype, std::vector<float>(100, 0.0f), 1, 8000), 0, 0);
    ASSERT_NE(clip.GetSound(), nullptr);
    LogCapture log;
    const std::vector<float> samples(static_cast<size_t>(test.frames), test.value);
    clip.SetData(samples.data(), test.frames, test.offset);
    // The 150-frame case can store only 100. Reading back more than that would log a second
    // warning, from GetData.
    const int frames = std::min(test.frames, 100);
    // No case expects 9, so a frame that GetData leaves untouched fails the comparison.
    std::vector<float> back(static_cast<size_t>(frames), 9.0f);
    clip.GetData(back.data(), frames, test.offset);
    for (float value : back)
        ASSERT_FLOAT_EQ(value, test.expected);
    if (test.warning.empty())
        EXPECT_TRUE(log.Empty());
    else
        EXPECT_TRUE(log.Contains(test.warning));
    // Everything else stays silent.
    std::vector<float> all(100, 9.0f);
    clip.GetData(all.data(), 100, 0);
    // No case stores a zero, so the nonzero frames are exactly those written: 30 for the wrapping
    // case, 100 for the one that is too long.
    int written = 0;
    for (float value : all)
        written += value != 0.0f;
    EXPECT_EQ(written, frames);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AudioClipDataTest, testing::ValuesIn(kDataCases),
                         [](const testing::TestParamInfo<DataCase>& info) { return std::string(info.param.name); });

TEST_F(AudioClipTest, DataErrorsLogAndTouchNothing)
{
    const std::vector<uint8_t> ogg = EncodeSound(kTestOgg | kTestVorbis, TestSine(4000, 1), 1, 22050);
    AudioClip& streamed = MakeClip(ogg, kAudioKitSoundTypeOggVorbis, 1);
    AudioClip& sample = MakeClip(MonoWAV(100), kAudioKitSoundTypeWAV, 0);
    std::vector<float> data(10, 9.0f);
    {
        LogCapture log;
        streamed.GetData(data.data(), 10, 0);
        streamed.SetData(data.data(), 10, 0);
        const std::vector<LoggedEntry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].message, "Cannot get data from streamed sample");
        EXPECT_EQ(entries[1].message, "Cannot set data on streamed sample");
        // The entry carries the clip's instance ID, which ties the message to the object that
        // caused it.
        EXPECT_EQ(entries[0].instanceID, streamed.GetInstanceID());
        EXPECT_EQ(data, std::vector<float>(10, 9.0f));
    }
    {
        LogCapture log;
        sample.GetData(data.data(), 10, -5);
        sample.SetData(data.data(), 10, -5);
        // An offset beyond the 100 frames is an error and is not wrapped; only a run that starts
        // inside the clip can continue at its start.
        sample.GetData(data.data(), 10, 1 << 30);
        EXPECT_EQ(log.Entries().size(), 3u);
        EXPECT_EQ(data, std::vector<float>(10, 9.0f));
    }
    {
        LogCapture log;
        std::vector<float> more(150, 9.0f);
        sample.GetData(more.data(), 150, 0);
        EXPECT_TRUE(log.Contains("Data longer than the AudioClip: clip. 100 sample(s) copied"));
        // Reading stops at the clip's length: frames 100 to 149 keep their old contents and are
        // not filled by starting over.
        EXPECT_EQ(more[120], 9.0f);
    }
}

// A stored format that is not the sound's (the stored one is kept where not
// 0) does not steer the conversion: found by the clip-read fuzz target as a
// read past the locked bytes.
TEST_F(AudioClipTest, SamplesConvertByTheSoundsOwnFormat)
{
    m_Clips.push_back(ProduceForTest<AudioClip>());
    AudioClip& clip = *m_Clips.back();
    const std::vector<uint8_t> wav = EncodeSound(kTestWAV | kTestPCM16, std::vector<float>(50, 0.25f), 1, 8000);
    clip.SetAudioData(wav.data(), wav.size());
    // The 50 stored frames take 100 bytes at 16 bits. Converting them as the 32-bit format set
    // here would need 200. GetFormat still reports the stored value, while GetBitsPerSample
    // follows the sound.
    clip.SetFormat(kAudioKitFormatPCM32);
    ASSERT_TRUE(clip.LoadSound());
    EXPECT_EQ(clip.GetFormat(), kAudioKitFormatPCM32);
    EXPECT_EQ(clip.GetBitsPerSample(), 16);
    std::vector<float> data(50, 9.0f);
    clip.GetData(data.data(), 50, 0);
    EXPECT_EQ(data, std::vector<float>(50, 0.25f));
    const std::vector<float> half(50, 0.5f);
    clip.SetData(half.data(), 50, 0);
    clip.GetData(data.data(), 50, 0);
    EXPECT_EQ(data, half);
}

TEST_F(AudioClipTest, StoredFormRoundTripsAndStreamingClipsTakeTheirResource)
{
    // The five bytes need not decode: a clip keeps its data when loading fails, so they can still
    // be written out. Comparing the bytes of both clips covers each stored field at once.
    AudioClip& clip = MakeClip(std::vector<uint8_t>{1, 2, 3, 4, 5}, 13, 1);
    const std::vector<unsigned char> bytes = WriteObjectToBytes(clip);
    ObjectHandle<AudioClip> copy = ProduceForTest<AudioClip>();
    ReadObjectFromBytes(*copy, bytes);
    EXPECT_EQ(WriteObjectToBytes(*copy), bytes);
    EXPECT_EQ(copy->GetType(), 13);
    EXPECT_EQ(copy->GetStream(), 1);
    EXPECT_EQ(copy->GetAudioData().size(), 5u);

    // Stream 2 with a streamed image in slot 2: offset, size and its path.
    ObjectHandle<AudioClip> streaming = ProduceForTest<AudioClip>();
    streaming->SetStream(2);
    // The explicit length keeps the embedded zeros. The bytes are two little-endian words, 0x40
    // and 0x10; the second matches no expected value, so taking it for the size would fail.
    streaming->SetAudioData(reinterpret_cast<const UInt8*>("\x40\0\0\0\x10\0\0\0"), 8);
    std::vector<unsigned char> stored = WriteObjectToBytes(*streaming);
    ResourceImage image("level.resS", true);
    TestBytesReader reader(stored);
    BinaryReadTransfer transfer;
    transfer.SetupRead(reader, 0, stored.size(), 0);
    // The image must be in its slot before the clip is read, since its presence is what turns the
    // stored fields into an offset and size within level.resS.
    transfer.SetResourceImage(kStreamedResourceImageSlot, &image);
    ObjectHandle<AudioClip> read = ProduceForTest<AudioClip>();
    read->VirtualRedirectTransfer(transfer);
    transfer.EndRead();
    // The array's count (8) is read as the size, its first word as the offset.
    EXPECT_EQ(read->GetStreamedResource().m_Source, "level.resS");
    EXPECT_EQ(read->GetStreamedResource().m_Size, 8u);
    EXPECT_EQ(read->GetStreamedResource().m_Offset, 0x40u);
    // Reading the clip must not leave the image active, or whatever the same transfer reads next
    // could be taken as streamed too.
    EXPECT_EQ(transfer.GetActiveResourceImage(), nullptr);
}
