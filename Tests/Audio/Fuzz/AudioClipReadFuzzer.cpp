// Reads arbitrary bytes as an audio clip with a streamed resource image in
// slot 2 (a "resS" file of real sound bytes), then runs what follows a load:
// LoadSound, GetData over the whole sample, and a few blocks of its channel
// mixed on the kit's loopback output. A crash, hang, sanitizer report or
// allocation past the fuzzer's memory limit is a fault.
//
// The first byte picks the form: 0 feeds the rest as the clip's bytes; 1 to
// 3 overlay the rest, from a position chosen by the next two bytes, onto the
// stored form of a sample clip (a WAV kept as a sample, an Ogg Vorbis
// stream, a clip streamed from the resource file).

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/Kit/AudioKitEnvironment.h"
#include "Runtime/Audio/Kit/AudioKitLoopbackOutput.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/ResourceImage.h"

#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
ResourceImage* gClipImage = nullptr;
std::vector<UInt8> gClipSamples[4];

struct ClipMemoryFile
{
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;
};

// A short sound written by libsndfile into memory.
std::vector<uint8_t> EncodeShortSound(int format)
{
    SF_VIRTUAL_IO io = {[](void* user)
                        { return static_cast<sf_count_t>(static_cast<ClipMemoryFile*>(user)->bytes.size()); },
                        [](sf_count_t offset, int whence, void* user)
                        {
                            ClipMemoryFile& file = *static_cast<ClipMemoryFile*>(user);
                            file.position = (whence == SEEK_CUR   ? file.position
                                             : whence == SEEK_END ? static_cast<sf_count_t>(file.bytes.size())
                                                                  : 0) +
                                            offset;
                            return file.position;
                        },
                        [](void*, sf_count_t, void*) -> sf_count_t { return 0; },
                        [](const void* in, sf_count_t count, void* user)
                        {
                            ClipMemoryFile& file = *static_cast<ClipMemoryFile*>(user);
                            if (file.bytes.size() < static_cast<size_t>(file.position + count))
                                file.bytes.resize(static_cast<size_t>(file.position + count));
                            std::memcpy(file.bytes.data() + file.position, in, static_cast<size_t>(count));
                            file.position += count;
                            return count;
                        },
                        [](void* user) { return static_cast<ClipMemoryFile*>(user)->position; }};
    ClipMemoryFile file;
    SF_INFO info = {};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = format;
    SNDFILE* handle = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (handle == nullptr)
        std::abort();
    std::vector<float> samples(800);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i % 20) < 10 ? 0.25f : -0.25f;
    sf_writef_float(handle, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(handle);
    return file.bytes;
}

std::vector<UInt8> WriteClip(AudioClip& clip)
{
    dynamic_array<UInt8> bytes(kMemSerializationTemp);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0);
    clip.VirtualRedirectTransfer(transfer);
    transfer.CompleteWriting();
    return std::vector<UInt8>(bytes.begin(), bytes.end());
}

AudioClip* NewClip()
{
    return static_cast<AudioClip*>(Object::Produce(kClassIDAudioClip, 0, kMemBaseObject, kCreateObjectDefault));
}

void ReadClip(const uint8_t* data, size_t size)
{
    dynamic_array<UInt8> view(kMemSerializationTemp);
    view.assign_external(const_cast<uint8_t*>(data), const_cast<uint8_t*>(data) + size);
    MemoryCacheReader source(view);
    AudioClip* clip = NewClip();
    BinaryReadTransfer transfer;
    transfer.SetupRead(source, 0, size, 0);
    transfer.SetResourceImage(kStreamedResourceImageSlot, gClipImage);
    clip->VirtualRedirectTransfer(transfer);
    transfer.EndRead();
    if (clip->LoadSound())
    {
        const unsigned int frames = std::min(clip->GetSampleCount(), 4096u);
        std::vector<float> samples(static_cast<size_t>(frames) * std::max(clip->GetChannelCount(), 1));
        clip->GetData(samples.data(), static_cast<int>(frames), 0);
        AudioKitChannel channel = clip->CreateChannel();
        channel.setPaused(false);
        std::vector<float> mixed(256 * 2 * 4);
        GetAudioManagerIfExists()->GetSystem()->renderLoopback(mixed.data(), 256 * 4);
    }
    DestroySingleObject(clip);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine's log writes every entry to standard output; the fuzzer
    // reports on standard error.
    std::freopen("/dev/null", "w", stdout);
    AudioKitEnvironment::UseNullDeviceUnlessSet();
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    GetManagerContext().InitClassIDs();
    AudioManager::InitializeClass();
    AudioKitOutput::SetDeviceFactory([] { return std::make_unique<AudioKitLoopbackOutput>(); });
    AudioManager* manager =
        static_cast<AudioManager*>(Object::Produce(kClassIDAudioManager, 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    manager->SetDSPBufferSize(256);
    SetGameManager(ManagerContext::kAudioManager, manager);
    manager->AfterLoad(kAfterLoadDefault);
    if (manager->GetSystem() == nullptr || manager->GetMasterGroup() == nullptr)
        std::abort();

    // The resource file: 64 bytes of padding, then a WAV.
    const std::vector<uint8_t> wav = EncodeShortSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                             "/orvex-fuzz-audio-clip-" + std::to_string(getpid()) + ".resS";
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(std::string(64, 'p').data(), 1, 64, file);
        std::fwrite(wav.data(), 1, wav.size(), file);
        std::fclose(file);
    }
    gClipImage = new ResourceImage(path, true);

    struct Sample
    {
        int type;
        int stream;
        std::vector<uint8_t> bytes;
    };
    const Sample samples[] = {
        {20, 0, wav},
        {14, 1, EncodeShortSound(SF_FORMAT_OGG | SF_FORMAT_VORBIS)},
        // Stored as size 40-ish bytes: read back as "ri_size" and "ri_offset".
        {20, 2, std::vector<uint8_t>{0, 0, 0, 0}},
    };
    for (int kind = 1; kind <= 3; ++kind)
    {
        const Sample& sample = samples[kind - 1];
        AudioClip* clip = NewClip();
        clip->SetType(sample.type);
        clip->SetStream(sample.stream);
        clip->SetAudioData(sample.bytes.data(), sample.bytes.size());
        gClipSamples[kind] = WriteClip(*clip);
        DestroySingleObject(clip);
    }
    // The streaming sample names the WAV's slice: its count is the size, its
    // first word the offset.
    std::vector<UInt8>& streaming = gClipSamples[3];
    const uint32_t slice[2] = {static_cast<uint32_t>(wav.size()), 64};
    std::memcpy(streaming.data() + streaming.size() - 8, slice, 8);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int kind = data[0] % 4;
    if (kind == 0 || size < 3)
    {
        ReadClip(data + 1, size - 1);
        return 0;
    }
    std::vector<UInt8> bytes = gClipSamples[kind];
    const size_t position = (size_t(data[1]) | size_t(data[2]) << 8) % bytes.size();
    for (size_t i = 3; i < size; ++i)
    {
        const size_t target = position + i - 3;
        if (target < bytes.size())
            bytes[target] = data[i];
        else
            bytes.push_back(data[i]);
    }
    ReadClip(bytes.data(), bytes.size());
    return 0;
}
