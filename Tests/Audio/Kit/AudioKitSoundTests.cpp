// Sounds: the PCM formats against golden buffers, lock regions, user sounds
// and their callbacks, lengths and refused records.

#include "Tests/Audio/Kit/AudioKitTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/WaitUntil.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

namespace
{
// What a user sound's callbacks do and saw; the sound's user data.
struct UserSoundState
{
    // Written into each frame: a constant, or a ramp (frame + 1) / 1000.
    bool ramp = false;
    // Written to all samples while ramp is false.
    float constant = 0.0f;
    bool writeNothing = false;
    // The next frame UserRead will write; UserSetPosition moves it.
    uint64_t frame = 0;
    int channels = 1;
    std::atomic<int> reads{0};
    // Counted in samples across the channels, not in bytes or frames.
    std::atomic<unsigned int> largestRequest{0};
    std::atomic<bool> readOnOtherThread{false};
    // Taken where the state is built, so UserRead compares its caller with the thread that made
    // the state.
    std::thread::id mainThread = std::this_thread::get_id();
    std::mutex positionsMutex;
    std::vector<unsigned int> positions;
};

// Finds its state through the sound's user data, so one callback serves several sounds. The
// request comes in bytes; divided by 4 it is a count of interleaved float samples.
int UserRead(AudioKitSound* sound, void* data, unsigned int bytes)
{
    void* userData = nullptr;
    sound->getUserData(&userData);
    UserSoundState& state = *static_cast<UserSoundState*>(userData);
    state.reads.fetch_add(1);
    unsigned int largest = state.largestRequest.load();
    // A failed exchange reloads largest, so the loop ends once this request is stored or a bigger
    // one is found. The recorded maximum never shrinks.
    while (bytes / 4 > largest && !state.largestRequest.compare_exchange_weak(largest, bytes / 4))
    {
    }
    if (std::this_thread::get_id() != state.mainThread)
        state.readOnOtherThread = true;
    // The buffer stays as it was handed over; the test of the quiet stream expects that to mix as
    // zero.
    if (state.writeNothing)
        return 0;
    float* samples = static_cast<float*>(data);
    for (unsigned int i = 0; i < bytes / 4; ++i)
    {
        samples[i] = state.ramp ? static_cast<float>(state.frame + 1) / 1000.0f : state.constant;
        // The frame moves on after its last channel, so the channels of one frame share a value.
        // The remainder counts from the start of the request, so a request must begin on a frame
        // boundary. With two channels, samples 0 and 1 are one frame and sample 2 starts the next.
        if ((i + 1) % static_cast<unsigned int>(state.channels) == 0)
            ++state.frame;
    }
    return 0;
}

// Logs the position and moves the ramp there: after position 100 the next value written is 101 /
// 1000. The mutex guards the list, which the test reads on its own thread.
int UserSetPosition(AudioKitSound* sound, int, unsigned int position, unsigned int)
{
    void* userData = nullptr;
    sound->getUserData(&userData);
    UserSoundState& state = *static_cast<UserSoundState*>(userData);
    std::lock_guard<std::mutex> lock(state.positionsMutex);
    state.positions.push_back(position);
    state.frame = position;
    return 0;
}

// The sound gets the state's address, so the state must stay in place while callbacks can run. Set
// state.channels before the call, since it decides the length here and the frame layout in
// UserRead.
AudioKitSound* MakeUserSound(AudioKitSystem* system, UserSoundState& state, unsigned int frames, bool stream,
                             uint32_t loop = kAudioKitLoopOff)
{
    // The length is in bytes: 20000 stereo frames of 4-byte floats make 160000.
    AudioKitCreateSoundInfo info = RawInfo(frames * 4 * state.channels, state.channels, kAudioKitFormatPCMFloat);
    info.pcmReadCallback = UserRead;
    info.pcmSetPositionCallback = UserSetPosition;
    info.userData = &state;
    AudioKitSound* sound = nullptr;
    const uint32_t mode =
        kAudioKitOpenUser | kAudioKitSoftware | kAudioKit2D | loop | (stream ? uint32_t(kAudioKitCreateStream) : 0u);
    EXPECT_EQ(system->createSound(nullptr, mode, &info, &sound), kAudioKitOK);
    return sound;
}
} // namespace

TEST_F(AudioKitLoopbackTest, GoldenFormatsMonoAndStereo)
{
    // At 44100 Hz a 441 Hz sine repeats every 100 frames. The 1024 frames fill exactly one block,
    // so one sound has ended before the next is played.
    const std::vector<float> sine = Sine(1024, 441.0f, 0.8f);
    for (int channels = 1; channels <= 2; ++channels)
        for (int format = kAudioKitFormatPCM8; format <= kAudioKitFormatPCMFloat; ++format)
        {
            std::vector<float> samples;
            for (float sample : sine)
            {
                // The right channel is inverted and halved, so swapped or merged channels change
                // the result: 0.8 on the left goes with -0.4 on the right.
                samples.push_back(sample);
                if (channels == 2)
                    samples.push_back(-0.5f * sample);
            }
            Play(MakeSound(samples, channels, format));
            // The golden's name holds the format's numeric value, so renumbering the formats would
            // look up different goldens.
            const std::string name = "Format" + std::to_string(format) + (channels == 1 ? "Mono" : "Stereo");
            EXPECT_TRUE(GoldenAudio::MatchesGolden("Audio/Kit", name, RenderBuffer(1)));
        }
}

TEST_F(AudioKitLoopbackTest, LockNearTheEndGivesTwoRegions)
{
    // 1000 mono frames of 16 bits are 2000 bytes; the offsets and lengths below are in bytes.
    AudioKitSound* sound = MakeSound(std::vector<float>(1000, 0.25f), 1, kAudioKitFormatPCM16);
    void *first = nullptr, *second = nullptr;
    unsigned int firstLength = 0, secondLength = 0;
    // From 1900 only 100 bytes remain before the end, so the other 200 of the 300 wrap to the
    // start of the sample.
    ASSERT_EQ(sound->lock(1900, 300, &first, &second, &firstLength, &secondLength), kAudioKitOK);
    EXPECT_EQ(firstLength, 100u);
    EXPECT_EQ(secondLength, 200u);
    ASSERT_NE(second, nullptr);
    // The second region begins at the sample's first byte, which puts the first region 1900 bytes
    // after it.
    EXPECT_EQ(static_cast<uint8_t*>(first) - static_cast<uint8_t*>(second), 1900);
    EXPECT_EQ(sound->unlock(first, second, firstLength, secondLength), kAudioKitOK);
    // However long the request, the two regions never exceed the sample.
    ASSERT_EQ(sound->lock(1000, 1u << 30, &first, &second, &firstLength, &secondLength), kAudioKitOK);
    // 1000 bytes up to the end and 1000 wrapped from the start.
    EXPECT_EQ(firstLength + secondLength, 2000u);
    // An offset equal to the size is already out of range; the last valid offset is 1999.
    EXPECT_EQ(sound->lock(2000, 2, &first, &second, &firstLength, &secondLength), kAudioKitErrInvalidParameter);

    const std::vector<uint8_t> bytes = EncodePCM(std::vector<float>(1000, 0.25f), kAudioKitFormatPCM16);
    // Only a plain sample can be locked; compressed samples and streams are created without error
    // but refuse the lock.
    for (uint32_t kind : {kAudioKitCreateCompressedSample, kAudioKitCreateStream})
    {
        AudioKitCreateSoundInfo info = RawInfo(static_cast<unsigned int>(bytes.size()), 1, kAudioKitFormatPCM16);
        AudioKitSound* other = nullptr;
        ASSERT_EQ(m_System->createSound(reinterpret_cast<const char*>(bytes.data()), kAudioKitOpenMemory | kind, &info,
                                        &other),
                  kAudioKitOK);
        EXPECT_EQ(other->lock(0, 2, &first, &second, &firstLength, &secondLength), kAudioKitErrNeedsSample);
        other->release();
    }
}

TEST_F(AudioKitLoopbackTest, UserStreamReadsOnTheMixerThreadInBoundedPieces)
{
    UserSoundState state;
    state.channels = 2;
    state.constant = 0.5f;
    AudioKitSound* stream = MakeUserSound(m_System, state, 20000, true);
    // Creating a stream must not call the read callback yet, unlike a user sample, which is filled
    // during creation.
    EXPECT_EQ(state.reads.load(), 0);
    Play(stream);
    const std::vector<float> out = Render(2);
    EXPECT_GT(state.reads.load(), 0);
    EXPECT_TRUE(state.readOnOtherThread.load());
    // Both sides count samples, so a stereo request uses up the limit twice as fast as a mono one.
    EXPECT_LE(state.largestRequest.load(), static_cast<unsigned int>(kAudioKitMaxUserReadSamples));
    // A stereo sound passes at full gain; a mono one at centre pan would come out at about 0.707
    // of its value.
    EXPECT_EQ(out[0], 0.5f);

    UserSoundState silent;
    silent.writeNothing = true;
    AudioKitSound* quiet = MakeUserSound(m_System, silent, 20000, true);
    // The first stream has to leave the mix, or its 0.5 would hide the silence expected from the
    // second.
    stream->release();
    Play(quiet);
    EXPECT_EQ(Peak(Render(2), 2), 0.0f);
    // Shows that the zero peak came from a stream that was read, not from one that never started.
    EXPECT_GT(silent.reads.load(), 0);
}

TEST_F(AudioKitLoopbackTest, UserSampleIsFilledAtCreationWhileAUserStreamPlays)
{
    UserSoundState streamState;
    streamState.channels = 2;
    streamState.constant = 0.5f;
    // 1 << 20 frames last for 1024 blocks. The check for a constant 0.5 at the end relies on the
    // stream not running out before done is set.
    Play(MakeUserSound(m_System, streamState, 1u << 20, true));
    // The mixer reads the stream on its thread while samples are made here.
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    // Needs no lock: only the renderer touches it until the join, and the test reads it
    // afterwards.
    std::vector<float> mixed;
    std::thread renderer(
        [&]
        {
            while (!done.load())
            {
                const std::vector<float> out = Render(1);
                mixed.insert(mixed.end(), out.begin(), out.end());
                blocks.fetch_add(1);
            }
        });
    // Sample creation starts only after a block has been rendered, so it does overlap with mixing.
    ASSERT_TRUE(WaitUntil([&] { return blocks.load() > 0; }));
    std::vector<AudioKitSound*> samples;
    // Held by pointer because the atomics and the mutex make a state immovable, while its sound
    // keeps using the address as the vector grows.
    std::vector<std::unique_ptr<UserSoundState>> states;
    for (int i = 0; i < 20; ++i)
    {
        states.push_back(std::make_unique<UserSoundState>());
        states.back()->ramp = true;
        samples.push_back(MakeUserSound(m_System, *states.back(), 3000, false));
        // The state was built on this thread, so a fill by the mixer's thread would set the flag.
        // That the fill took place at all is proved by the contents checked further down.
        EXPECT_FALSE(states.back()->readOnOtherThread.load());
    }
    done = true;
    // Joined before the checks, so an assertion that leaves the test early no longer finds a
    // running thread.
    renderer.join();
    for (AudioKitSound* sample : samples)
    {
        void *first = nullptr, *second = nullptr;
        unsigned int firstLength = 0, secondLength = 0;
        // Offset 0 with the full 12000 bytes does not wrap, so the data lies in one region.
        ASSERT_EQ(sample->lock(0, 3000 * 4, &first, &second, &firstLength, &secondLength), kAudioKitOK);
        ASSERT_EQ(firstLength, 3000u * 4);
        const float* values = static_cast<const float*>(first);
        // The comparison is exact because UserRead evaluates the same expression. The values run
        // from 0.001 to 3.0, so clipping at 1 during the fill would show as well.
        for (int frame = 0; frame < 3000; ++frame)
            ASSERT_EQ(values[frame], static_cast<float>(frame + 1) / 1000.0f) << frame;
        sample->unlock(first, second, firstLength, secondLength);
    }
    // Without this, an empty mix would pass the loop below unchecked.
    ASSERT_FALSE(mixed.empty());
    for (float sample : mixed)
        ASSERT_EQ(sample, 0.5f);
}

TEST_F(AudioKitLoopbackTest, SetPositionCallbackRunsOnSetPositionAndOnLoopWrap)
{
    // Set before the stream is created. The first check below needs the stream not to read as far
    // as the wrap at frame 1300 during one block.
    ASSERT_EQ(m_System->setStreamBufferSize(1024, kAudioKitTimeUnitPCM), kAudioKitOK);
    UserSoundState state;
    state.ramp = true;
    // 1300 frames: the ramp's peak, 1.3 at pan 0, stays below the master's
    // limiter.
    AudioKitSound* stream = MakeUserSound(m_System, state, 1300, true, kAudioKitLoopNormal);
    AudioKitChannel channel = Play(stream);
    Render(1);
    {
        std::lock_guard<std::mutex> lock(state.positionsMutex);
        // Starting from the beginning does not count as a position change, and 1024 frames stop
        // short of the wrap.
        EXPECT_TRUE(state.positions.empty());
    }
    // Covers channel frames 1024 to 2047, which cross the end at 1300 once.
    const std::vector<float> out = Render(1);
    {
        // The scope must end before setPosition below: UserSetPosition takes the same mutex, which
        // is not recursive.
        std::lock_guard<std::mutex> lock(state.positionsMutex);
        // The braces make a list of one element with the value 0, not an empty list.
        EXPECT_EQ(state.positions, std::vector<unsigned int>{0});
    }
    // The wrap: frame 1300 of the channel is the sound's frame 0 again.
    const float gain = 0.70710678f;
    // Frame 1300 is frame 276 of the second block, so its left sample is at index 552. The first
    // ramp value, 0.001, comes out as about 0.000707.
    EXPECT_NEAR(out[(1300 - 1024) * 2], gain * 1.0f / 1000.0f, 1e-7f);
    ASSERT_EQ(channel.setPosition(100, kAudioKitTimeUnitPCM), kAudioKitOK);
    std::lock_guard<std::mutex> lock(state.positionsMutex);
    // Checked straight after setPosition, so the callback must have run by the time that call
    // returns. The outer parentheses keep the comma in the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(state.positions, (std::vector<unsigned int>{0, 100}));
}

TEST_F(AudioKitLoopbackTest, LengthInFramesAndMilliseconds)
{
    struct LengthCase
    {
        int frames;
        int frequency;
        unsigned int milliseconds;
    };
    // 22050 frames at 44100 Hz last 500 ms. 100 frames last about 2.27 ms and are reported as a
    // whole 2.
    for (const LengthCase& test : {LengthCase{44100, 44100, 1000}, {22050, 44100, 500}, {100, 44100, 2}})
    {
        AudioKitSound* sound = MakeSound(std::vector<float>(static_cast<size_t>(test.frames), 0.1f), 1,
                                         kAudioKitFormatPCM16, kAudioKit2D, test.frequency);
        unsigned int length = 0;
        ASSERT_EQ(sound->getLength(&length, kAudioKitTimeUnitPCM), kAudioKitOK);
        EXPECT_EQ(length, static_cast<unsigned int>(test.frames));
        ASSERT_EQ(sound->getLength(&length, kAudioKitTimeUnitMS), kAudioKitOK);
        EXPECT_EQ(length, test.milliseconds);
        float frequency = 0.0f;
        sound->getDefaults(&frequency, nullptr);
        EXPECT_EQ(frequency, static_cast<float>(test.frequency));
        sound->release();
    }
}

TEST_F(AudioKitLoopbackTest, RecordsThatCannotBeRightAreRefused)
{
    const std::vector<uint8_t> bytes(4096, 0);
    struct RecordCase
    {
        const char* name;
        int channels;
        int frequency;
        int format;
        int type;
        int result;
    };
    // One field is wrong in each record and the others are valid, so the expected code can be tied
    // to that field.
    const RecordCase cases[] = {
        {"7 channels", 7, 44100, kAudioKitFormatPCM16, kAudioKitSoundTypeRaw, kAudioKitErrFormat},
        {"0 channels", 0, 44100, kAudioKitFormatPCM16, kAudioKitSoundTypeRaw, kAudioKitErrFormat},
        {"frequency 0", 1, 0, kAudioKitFormatPCM16, kAudioKitSoundTypeRaw, kAudioKitErrFormat},
        {"format 9", 1, 44100, 9, kAudioKitSoundTypeRaw, kAudioKitErrFormat},
        {"no decoder for the type", 1, 44100, kAudioKitFormatPCM16, kAudioKitSoundTypeOggVorbis,
         kAudioKitErrUnsupportedFormat},
    };
    for (const RecordCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        AudioKitCreateSoundInfo info =
            RawInfo(static_cast<unsigned int>(bytes.size()), test.channels, test.format, test.frequency);
        info.suggestedSoundType = test.type;
        AudioKitSound* sound = nullptr;
        EXPECT_EQ(
            m_System->createSound(reinterpret_cast<const char*>(bytes.data()), kAudioKitOpenMemory, &info, &sound),
            test.result);
        // A refused creation must leave the caller's pointer null.
        EXPECT_EQ(sound, nullptr);
        // With a callback set, its absence cannot be the reason for refusal. No UserSoundState is
        // attached, so creation has to fail before UserRead could run.
        info.pcmReadCallback = UserRead;
        if (test.type == kAudioKitSoundTypeRaw)
        {
            EXPECT_EQ(m_System->createSound(nullptr, kAudioKitOpenUser, &info, &sound), test.result);
        }
    }
    // A length that is not a whole number of frames is cut.
    AudioKitCreateSoundInfo info = RawInfo(7, 2, kAudioKitFormatPCM16);
    AudioKitSound* sound = nullptr;
    ASSERT_EQ(m_System->createSound(reinterpret_cast<const char*>(bytes.data()), kAudioKitOpenMemory, &info, &sound),
              kAudioKitOK);
    unsigned int length = 0;
    sound->getLength(&length, kAudioKitTimeUnitPCM);
    // A stereo 16-bit frame takes 4 bytes, so 7 bytes hold one frame and the last 3 are dropped.
    EXPECT_EQ(length, 1u);
}

TEST(AudioKitErrors, EveryCodeHasItsTextAndOthersAreUnknown)
{
    // The known codes are not contiguous: 0 to 15, then 25 and 36 on their own.
    for (int code : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 25, 36})
        EXPECT_STRNE(AudioKitErrorString(code), "Unknown error.") << code;
    EXPECT_STREQ(AudioKitErrorString(36), "An invalid object handle was used.");
    // Values just outside the known codes: below 0, both ends of the gap between 15 and 25, and
    // past 36.
    for (int code : {-1, 16, 24, 37, 1000})
        EXPECT_STREQ(AudioKitErrorString(code), "Unknown error.") << code;
}

TEST_F(AudioKitLoopbackTest, NamedFileIsReadFromItsOffset)
{
    // No value is zero and no two are equal, so a read from a wrong offset cannot match.
    const std::vector<float> ramp = Ramp(2000);
    const std::vector<uint8_t> pcm = EncodePCM(ramp, kAudioKitFormatPCMFloat);
    const std::string path = MakeTemporaryFolder("audio-kit") + "/resource.bin";
    {
        // The inner scope closes the file, so its contents are flushed before createSound opens
        // it.
        std::ofstream file(path, std::ios::binary);
        file << "resource header";
        file.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size()));
        file << "trailing bytes";
    }
    AudioKitCreateSoundInfo info = RawInfo(static_cast<unsigned int>(pcm.size()), 1, kAudioKitFormatPCMFloat);
    // The header text is 15 characters, written without a terminator, so the samples start at byte
    // 15. The length of 8000 bytes ends them before the trailing text.
    info.fileOffset = 15;
    AudioKitSound* stream = nullptr;
    ASSERT_EQ(m_System->createSound(path.c_str(), kAudioKitCreateStream | kAudioKit2D, &info, &stream), kAudioKitOK);
    unsigned int length = 0;
    stream->getLength(&length, kAudioKitTimeUnitPCM);
    EXPECT_EQ(length, 2000u);
    // Started paused so that the pan is in place before the first frame is mixed.
    AudioKitChannel channel = Play(stream, true);
    // Hard left gives the left output full gain, which lets the samples be compared exactly.
    channel.setPan(-1.0f);
    channel.setPaused(false);
    const std::vector<float> out = Render(1);
    for (size_t frame = 0; frame < 1024; ++frame)
        ASSERT_EQ(out[frame * 2], ramp[frame]) << frame;
    AudioKitSound* missing = nullptr;
    EXPECT_EQ(m_System->createSound((path + ".absent").c_str(), kAudioKit2D, &info, &missing),
              kAudioKitErrFileNotFound);
    std::remove(path.c_str());
}
