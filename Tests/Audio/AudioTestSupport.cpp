/*
 * Makes sound data in memory for the audio tests and runs the life of the audio manager they use.
 * The encoders hand libsndfile a set of callbacks over a growing byte buffer, so no file touches
 * the disk. The fixture's SetUp only prepares the class and a scripted output; a test then calls
 * MakeManager, after UseLoopback if it wants to mix on request. TearDown undoes this in reverse,
 * manager first.
 */
#include "Tests/Audio/AudioTestSupport.h"

#include "Runtime/Audio/AudioDecoders.h"
#include "Runtime/Audio/Kit/AudioKitLoopbackOutput.h"
#include "Runtime/BaseClasses/ManagerContext.h"

#include <sndfile.h>

#include <cmath>
#include <cstring>

namespace
{
// The buffer and cursor behind libsndfile's virtual file; every callback gets it back through the
// user pointer.
struct MemoryFile
{
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t MemoryLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

// The cursor is not clamped. With 100 bytes held, an offset of -4 from SEEK_END gives 96; SEEK_SET
// counts from 0.
sf_count_t MemorySeek(sf_count_t offset, int whence, void* user)
{
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_CUR   ? file.position
                            : whence == SEEK_END ? static_cast<sf_count_t>(file.bytes.size())
                                                 : 0;
    file.position = base + offset;
    return file.position;
}

sf_count_t MemoryRead(void* out, sf_count_t count, void* user)
{
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    const sf_count_t left = static_cast<sf_count_t>(file.bytes.size()) - file.position;
    // A cursor beyond the end makes left negative, for example 100 - 120 = -20, and the lower
    // bound turns that into a read of 0 bytes.
    const sf_count_t take = std::max<sf_count_t>(0, std::min(count, left));
    std::memcpy(out, file.bytes.data() + file.position, static_cast<size_t>(take));
    file.position += take;
    return take;
}

sf_count_t MemoryWrite(const void* in, sf_count_t count, void* user)
{
    MemoryFile& file = *static_cast<MemoryFile*>(user);
    // The buffer grows only when a write passes its end, so going back to overwrite a header keeps
    // the data after it.
    if (file.bytes.size() < static_cast<size_t>(file.position + count))
        file.bytes.resize(static_cast<size_t>(file.position + count));
    std::memcpy(file.bytes.data() + file.position, in, static_cast<size_t>(count));
    file.position += count;
    return count;
}

sf_count_t MemoryTell(void* user)
{
    return static_cast<MemoryFile*>(user)->position;
}

// Writes two bytes, high byte first, into space that must already exist: 32 becomes 0x00 0x20.
void PutBigEndian16(std::vector<uint8_t>& out, size_t at, int value)
{
    out[at] = static_cast<uint8_t>(value >> 8);
    out[at + 1] = static_cast<uint8_t>(value);
}
} // namespace

namespace
{
template <class Write> std::vector<uint8_t> Encode(int sndfileFormat, int channels, int rate, Write write)
{
    SF_VIRTUAL_IO io = {&MemoryLength, &MemorySeek, &MemoryRead, &MemoryWrite, &MemoryTell};
    MemoryFile file;
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    info.samplerate = rate;
    info.channels = channels;
    info.format = sndfileFormat;
    if (!sf_format_check(&info))
        return {};
    SNDFILE* handle = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (handle == nullptr)
        return {};
    // Samples beyond full scale saturate in integer formats instead of wrapping round.
    sf_command(handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    write(handle);
    // Closing flushes what is pending and completes the header through the callbacks, so the bytes
    // are whole only after this call.
    sf_close(handle);
    return file.bytes;
}
} // namespace

std::vector<uint8_t> EncodeSound(int sndfileFormat, const std::vector<float>& samples, int channels, int rate)
{
    // The writef calls count frames, not samples: 8 stereo samples are 4 frames.
    return Encode(sndfileFormat, channels, rate,
                  [&](SNDFILE* handle)
                  { sf_writef_float(handle, samples.data(), static_cast<sf_count_t>(samples.size() / channels)); });
}

std::vector<uint8_t> EncodeSoundInts(int sndfileFormat, const std::vector<int32_t>& samples, int channels, int rate)
{
    return Encode(sndfileFormat, channels, rate,
                  [&](SNDFILE* handle)
                  { sf_writef_int(handle, samples.data(), static_cast<sf_count_t>(samples.size() / channels)); });
}

// Each channel is shifted by 0.7 radians so that channels can be told apart. At frame 0 and
// amplitude 0.5, channel 0 is 0 and channel 1 is about 0.32.
std::vector<float> TestSine(int frames, int channels, float hertz, int rate, float amplitude)
{
    std::vector<float> samples(static_cast<size_t>(frames) * channels);
    for (int frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < channels; ++channel)
            samples[static_cast<size_t>(frame) * channels + channel] =
                amplitude * std::sin(2.0f * 3.14159265f * hertz * frame / rate + channel * 0.7f);
    return samples;
}

// The buffer is a 1084-byte header, one pattern of 64 rows * 4 channels * 4 bytes = 1024, then the
// sample. rows must be at least 1; from 64 up no pattern break is written.
std::vector<uint8_t> MakeTestMod(int rows)
{
    const int sampleBytes = 64;
    std::vector<uint8_t> mod(1084 + 1024 + sampleBytes, 0);
    std::memcpy(mod.data(), "test module", 11);
    // Sample 1: 64 bytes (32 words) of square wave, full volume, looped.
    std::memcpy(mod.data() + 20, "square", 6);
    // MOD lengths count 16-bit words, so 64 bytes are stored as 32. The loop below starts at 0 and
    // has the same length, so the whole sample repeats.
    PutBigEndian16(mod, 42, sampleBytes / 2);
    mod[45] = 64;
    PutBigEndian16(mod, 46, 0);
    PutBigEndian16(mod, 48, sampleBytes / 2);
    mod[950] = 1;   // song length: one order
    mod[951] = 127; // restart
    std::memcpy(mod.data() + 1080, "M.K.", 4);
    // Row 0, channel 1: sample 1, period 428 (C-2).
    uint8_t* pattern = mod.data() + 1084;
    // The period 428 is 0x1AC, split over the first two bytes; the high nibble of the third holds
    // the sample number 1.
    pattern[0] = 0x01;
    pattern[1] = 0xAC;
    pattern[2] = 0x10;
    pattern[3] = 0x00;
    // The pattern ends after rows rows (pattern break on the last row).
    if (rows < 64)
    {
        // A row takes 16 bytes, and the extra 4 select channel 2, so with rows 1 the break does
        // not overwrite the note on channel 1.
        uint8_t* last = pattern + (rows - 1) * 16 + 4;
        last[2] = 0x0D;
        last[3] = 0x00;
    }
    // Samples are signed 8-bit: 0x60 is 96 and 0xA0 is -96, one square cycle in 64 bytes.
    for (int i = 0; i < sampleBytes; ++i)
        mod[1084 + 1024 + i] = i < sampleBytes / 2 ? 0x60 : 0xA0;
    return mod;
}

// Dividing by both energies makes the result independent of gain: 1 for the same shape, -1 for an
// inverted one. No delay is searched for, and silent or empty input gives 0 instead of dividing by
// zero.
double Correlation(const std::vector<float>& a, const std::vector<float>& b)
{
    const size_t count = std::min(a.size(), b.size());
    double ab = 0.0;
    double aa = 0.0;
    double bb = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

void AudioManagerTest::SetUp()
{
    InitializeObjectModelForTests();
    // The class's start-up hook, as the player runs it: codecs and loop steps.
    AudioManager::InitializeClass();
    m_Script = std::make_shared<AudioKitTestOutput::Script>();
    m_Script->drivers.push_back({"stereo speakers", 2, 0});
    // The factory captures a copy of the shared pointer, so it keeps the script alive without
    // reaching through the fixture.
    std::shared_ptr<AudioKitTestOutput::Script> script = m_Script;
    AudioKitOutput::SetDeviceFactory([script] { return std::make_unique<AudioKitTestOutput>(script); });
}

void AudioManagerTest::TearDown()
{
    // The manager goes first, while its output factory and the class set-up are still in place.
    DestroyManager();
    AudioKitOutput::SetDeviceFactory(nullptr);
    AudioManager::CleanupClass();
}

void AudioManagerTest::UseLoopback()
{
    AudioKitOutput::SetDeviceFactory([] { return std::make_unique<AudioKitLoopbackOutput>(); });
}

// Reset comes before the two settings because it would put defaults over them, and the manager is
// in its slot before AfterLoad runs. m_Manager is overwritten unchecked, so an earlier manager
// must be destroyed first.
AudioManager* AudioManagerTest::MakeManager(int defaultSpeakerMode, int dspBufferSize)
{
    m_Manager =
        static_cast<AudioManager*>(Object::Produce(kClassIDAudioManager, 0, kMemBaseObject, kCreateObjectDefault));
    m_Manager->Reset();
    m_Manager->SetDefaultSpeakerMode(defaultSpeakerMode);
    m_Manager->SetDSPBufferSize(dspBufferSize);
    SetGameManager(ManagerContext::kAudioManager, m_Manager);
    m_Manager->AfterLoad(kAfterLoadDefault);
    return m_Manager;
}

void AudioManagerTest::DestroyManager()
{
    if (m_Manager == nullptr)
        return;
    // The slot is emptied before the object dies, so nothing can look up a manager being
    // destroyed. Clearing m_Manager lets TearDown call this again after a test already has.
    SetGameManager(ManagerContext::kAudioManager, nullptr);
    DestroySingleObject(m_Manager);
    m_Manager = nullptr;
}
