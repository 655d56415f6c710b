// Decoding through the audio clips' codecs beside each library's own read
// loop over the same bytes, in the same run:
// - DecodeSample/<format>: 10 s of 44.1 kHz stereo (Ogg Vorbis, MP3, 16-bit
//   WAV) made into a decompressed kit sample from memory (the kit's copy of
//   the bytes, the codec through its bounded reader, the growing sample);
// - LibraryRead/<format>: ov_read, mpg123_read or sf_readf_short over the
//   same bytes in memory into one reused buffer;
// - LoadSound: AudioClip::LoadSound of a 1 s WAV clip through the audio
//   manager (the clip's bytes are set again each time, as LoadSound frees
//   them), beside LibraryRead/WAV1s, libsndfile's open and read alone.
// The inputs are written at start-up by libsndfile (libvorbisenc, LAME).

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Kit/AudioKitEnvironment.h"
#include "Runtime/Audio/Kit/AudioKitLoopbackOutput.h"
#include "Runtime/Audio/Kit/AudioKitSound.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/RegisterAllClasses.h"

#include <benchmark/benchmark.h>
#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Times audio decoding through the engine's kit and clips against direct calls to the decoding
// libraries. SetUpBenchAudio must run first: it makes the audio manager and fills gBenchBytes with
// one encoded input per format, which the benchmarks then only read. The enum values index that
// array and the tables beside it, and they are also the benchmark arguments, so their order
// matters. The library readers share BenchCursor, which serves the bytes through each library's
// callbacks, and they return the number of PCM bytes decoded.
enum BenchFormat
{
    kBenchOgg,
    kBenchMP3,
    kBenchWAV,
    kBenchWAV1s,
    kBenchFormatCount
};
// This table and the next are indexed by BenchFormat and must keep its order and length. Both WAV
// entries share one sound type, as they differ only in duration.
const char* const kBenchFormatNames[] = {"Ogg", "MP3", "WAV", "WAV1s"};
const int kBenchSoundTypes[] = {14, 13, 20, 20};
std::vector<uint8_t> gBenchBytes[kBenchFormatCount];

// Encodes a generated stereo tone by way of a temporary file and returns the file's bytes. If
// libsndfile cannot open the file for this format, the result is empty.
std::vector<uint8_t> EncodeToBytes(int format, int seconds)
{
    const int rate = 44100;
    std::vector<float> samples(static_cast<size_t>(rate) * seconds * 2);
    // Samples are interleaved, so i / 2 is the frame and i % 2 the channel; the right channel runs
    // one radian ahead of the left. A step of 0.0627 radians per frame at 44,100 Hz gives a tone
    // of about 440 Hz.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.4f * static_cast<float>(std::sin(0.0627 * static_cast<double>(i / 2) + (i % 2)));
    // The process id keeps two runs at the same time from sharing a file. Calls within one run
    // reuse the path, which works because each call removes its file before the next.
    const std::string path = "/tmp/orvex-bench-audio-" + std::to_string(getpid());
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return {};
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / 2));
    // Closing completes the header and writes out what is buffered, so it has to come before the
    // file is read back.
    sf_close(file);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

// A read cursor over bytes for the libraries' own callbacks.
struct BenchCursor
{
    const std::vector<uint8_t>* bytes;
    // Stays between 0 and the size: Read takes no more than what is left, and Seek refuses a
    // target outside. The subtraction in Read relies on this, as it would wrap round otherwise.
    size_t at = 0;
    size_t Read(void* out, size_t count)
    {
        const size_t take = std::min(count, bytes->size() - at);
        std::memcpy(out, bytes->data() + at, take);
        at += take;
        return take;
    }
    // Returns the new position, or -1 with the cursor unmoved. Over 100 bytes, an offset of -10
    // from SEEK_END gives 90, and a Read of 20 from there returns 10. A whence other than SEEK_CUR
    // and SEEK_END counts from the start.
    long Seek(long offset, int whence)
    {
        const long base = whence == SEEK_CUR ? static_cast<long>(at) : whence == SEEK_END ? long(bytes->size()) : 0;
        if (base + offset < 0 || base + offset > static_cast<long>(bytes->size()))
            return -1;
        at = static_cast<size_t>(base + offset);
        return static_cast<long>(at);
    }
};

size_t LibraryReadOgg(const std::vector<uint8_t>& bytes, std::vector<char>& buffer)
{
    BenchCursor cursor{&bytes};
    // The read callback answers in items, as fread does, and the seek callback with 0 or -1, as
    // fseek does, so the cursor's results are converted. There is no close callback because the
    // cursor lives on the stack.
    ov_callbacks callbacks = {
        [](void* out, size_t size, size_t count, void* user)
        { return static_cast<BenchCursor*>(user)->Read(out, size * count) / size; },
        [](void* user, ogg_int64_t offset, int whence)
        { return static_cast<BenchCursor*>(user)->Seek(static_cast<long>(offset), whence) < 0 ? -1 : 0; },
        nullptr, [](void* user) { return static_cast<long>(static_cast<BenchCursor*>(user)->at); }};
    OggVorbis_File file;
    if (ov_open_callbacks(&cursor, &file, nullptr, 0, callbacks) != 0)
        return 0;
    size_t total = 0;
    int section = 0;
    // Asks for little-endian, 2-byte, signed samples. ov_read returns 0 at the end and a negative
    // value on an error, and both stop the loop.
    for (long got; (got = ov_read(&file, buffer.data(), static_cast<int>(buffer.size()), 0, 2, 1, &section)) > 0;)
        total += static_cast<size_t>(got);
    ov_clear(&file);
    return total;
}

size_t LibraryReadMP3(const std::vector<uint8_t>& bytes, std::vector<char>& buffer)
{
    BenchCursor cursor{&bytes};
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    // The reader has to be in place before mpg123_open_handle, which starts reading through it.
    mpg123_replace_reader_handle(
        handle,
        [](void* user, void* out, size_t count)
        { return static_cast<mpg123_ssize_t>(static_cast<BenchCursor*>(user)->Read(out, count)); },
        [](void* user, off_t offset, int whence)
        { return static_cast<off_t>(static_cast<BenchCursor*>(user)->Seek(static_cast<long>(offset), whence)); },
        nullptr);
    mpg123_open_handle(handle, &cursor);
    size_t total = 0;
    for (;;)
    {
        size_t done = 0;
        const int answer = mpg123_read(handle, reinterpret_cast<unsigned char*>(buffer.data()), buffer.size(), &done);
        // Added before the answer is checked, since the call that ends the stream may still
        // deliver bytes. MPG123_NEW_FORMAT only announces the output format, so reading goes on
        // after it.
        total += done;
        if (answer != MPG123_OK && answer != MPG123_NEW_FORMAT)
            break;
    }
    mpg123_close(handle);
    mpg123_delete(handle);
    return total;
}

size_t LibraryReadWAV(const std::vector<uint8_t>& bytes, std::vector<char>& buffer)
{
    BenchCursor cursor{&bytes};
    // The callbacks stand in the order libsndfile defines: length, seek, read, write, tell. The
    // write callback accepts nothing, as the file is opened only for reading.
    SF_VIRTUAL_IO io = {
        [](void* user) { return static_cast<sf_count_t>(static_cast<BenchCursor*>(user)->bytes->size()); },
        [](sf_count_t offset, int whence, void* user)
        { return static_cast<sf_count_t>(static_cast<BenchCursor*>(user)->Seek(static_cast<long>(offset), whence)); },
        [](void* out, sf_count_t count, void* user)
        { return static_cast<sf_count_t>(static_cast<BenchCursor*>(user)->Read(out, static_cast<size_t>(count))); },
        [](const void*, sf_count_t, void*) -> sf_count_t { return 0; },
        [](void* user) { return static_cast<sf_count_t>(static_cast<BenchCursor*>(user)->at); }};
    SF_INFO info = {};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &cursor);
    if (file == nullptr)
        return 0;
    short* out = reinterpret_cast<short*>(buffer.data());
    // A stereo 16-bit frame takes 4 bytes, so the 16,384-byte buffer holds 4,096 frames. The total
    // is turned back into bytes to match the other readers.
    const sf_count_t frames = static_cast<sf_count_t>(buffer.size() / 4);
    size_t total = 0;
    for (sf_count_t got; (got = sf_readf_short(file, out, frames)) > 0;)
        total += static_cast<size_t>(got) * 4;
    sf_close(file);
    return total;
}

AudioManager* gBenchManager = nullptr;

// Prepares the process once. Class registration comes before the manager is produced, and the
// device factory is set before the manager loads. The manager is registered in the context before
// its AfterLoad.
void SetUpBenchAudio()
{
    AudioKitEnvironment::UseNullDeviceUnlessSet();
    mpg123_init();
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    GetManagerContext().InitClassIDs();
    AudioManager::InitializeClass();
    AudioKitOutput::SetDeviceFactory([] { return std::make_unique<AudioKitLoopbackOutput>(); });
    gBenchManager =
        static_cast<AudioManager*>(Object::Produce(kClassIDAudioManager, 0, kMemBaseObject, kCreateObjectDefault));
    gBenchManager->Reset();
    SetGameManager(ManagerContext::kAudioManager, gBenchManager);
    gBenchManager->AfterLoad(kAfterLoadDefault);
    gBenchBytes[kBenchOgg] = EncodeToBytes(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 10);
    gBenchBytes[kBenchMP3] = EncodeToBytes(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 10);
    gBenchBytes[kBenchWAV] = EncodeToBytes(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 10);
    gBenchBytes[kBenchWAV1s] = EncodeToBytes(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1);
}

// Creates and releases one sound per iteration, so both are in the measured time. The kit gets the
// raw pointer, with the byte count and the expected type in info.
void DecodeSample(benchmark::State& state)
{
    const int format = static_cast<int>(state.range(0));
    const std::vector<uint8_t>& bytes = gBenchBytes[format];
    AudioKitCreateSoundInfo info;
    info.length = static_cast<unsigned int>(bytes.size());
    info.suggestedSoundType = kBenchSoundTypes[format];
    const uint32_t mode = kAudioKitOpenMemory | kAudioKitSoftware | kAudioKit2D | kAudioKitMPEGSearch;
    for (auto _ : state)
    {
        AudioKitSound* sound = nullptr;
        if (gBenchManager->GetSystem()->createSound(reinterpret_cast<const char*>(bytes.data()), mode, &info, &sound) !=
            0)
        {
            state.SkipWithError("the kit refused the sound");
            return;
        }
        sound->release();
    }
    state.SetLabel(kBenchFormatNames[format]);
}

// Each iteration opens, reads to the end and closes. Only the output buffer is kept between
// iterations.
void LibraryRead(benchmark::State& state)
{
    const int format = static_cast<int>(state.range(0));
    std::vector<char> buffer(4096 * 4);
    size_t total = 0;
    for (auto _ : state)
    {
        total = format == kBenchOgg   ? LibraryReadOgg(gBenchBytes[format], buffer)
                : format == kBenchMP3 ? LibraryReadMP3(gBenchBytes[format], buffer)
                                      : LibraryReadWAV(gBenchBytes[format], buffer);
        benchmark::DoNotOptimize(total);
    }
    // Shows whether the whole input was decoded: the 1 s WAV gives 44,100 frames of 4 bytes, or
    // 176,400. A 0 means that nothing was decoded.
    state.counters["pcmBytes"] = static_cast<double>(total);
    state.SetLabel(kBenchFormatNames[format]);
}

void LoadSound(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = gBenchBytes[kBenchWAV1s];
    AudioClip* clip =
        static_cast<AudioClip*>(Object::Produce(kClassIDAudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetType(20);
    for (auto _ : state)
    {
        clip->SetAudioData(bytes.data(), bytes.size());
        if (!clip->LoadSound())
        {
            // Leaves the loop instead of returning, so that the clip is still destroyed below.
            state.SkipWithError("the clip made no sound");
            break;
        }
    }
    DestroySingleObject(clip);
}
} // namespace

// DenseRange includes both ends, so this runs the three 10 s inputs. LibraryRead goes one further,
// to the 1 s WAV that LoadSound is compared with.
BENCHMARK(DecodeSample)->DenseRange(kBenchOgg, kBenchWAV)->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryRead)->DenseRange(kBenchOgg, kBenchWAV1s)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadSound)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Comes before the benchmarks run, as they use gBenchManager and the encoded inputs without
    // checking for them.
    SetUpBenchAudio();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
