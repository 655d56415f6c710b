/*
 * Chooses a decoder for the bytes of a sound and registers that choice with the audio kit.
 * Register gives the kit CreateDecoder, which uses the suggested sound type or, when it is
 * unknown, asks DetectSoundType to read the leading bytes, and then opens the matching codec. The
 * module rate is kept beside it as process-wide state, apart from any decoder.
 */
#include "Runtime/Audio/AudioDecoders.h"

#include "Runtime/Audio/MPEGDecoder.h"
#include "Runtime/Audio/ModuleDecoder.h"
#include "Runtime/Audio/SndfileDecoder.h"
#include "Runtime/Audio/VorbisDecoder.h"
#include "Runtime/Audio/Kit/AudioKitDecoder.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace
{
std::atomic<int> gModuleRate{44100};

bool StartsWith(const uint8_t* data, size_t size, size_t at, const char* text)
{
    // The length test comes first, so short data is refused before memcmp could read past its end:
    // "WAVE" at 8 needs 12 bytes.
    const size_t length = std::strlen(text);
    return size >= at + length && std::memcmp(data + at, text, length) == 0;
}

// An MPEG audio frame header: 11 sync bits, a version other than reserved
// (01), a layer other than reserved (00), a bitrate index other than 15 and
// a rate index other than 3.
bool IsMPEGFrameHeader(const uint8_t* data, size_t size)
{
    if (size < 4 || data[0] != 0xFF || (data[1] & 0xE0) != 0xE0)
        return false;
    // For the bytes FF FB 90 the fields are version 3, layer 1, bitrate index 9 and rate index 0,
    // so the header is accepted.
    const int version = (data[1] >> 3) & 3;
    const int layer = (data[1] >> 1) & 3;
    const int bitrate = data[2] >> 4;
    const int rate = (data[2] >> 2) & 3;
    return version != 1 && layer != 0 && bitrate != 15 && rate != 3;
}

std::unique_ptr<AudioKitDecoder> CreateDecoder(const std::shared_ptr<const std::vector<uint8_t>>& bytes,
                                               const AudioKitCreateSoundInfo& info, uint32_t mode, int* result)
{
    // A suggested type is taken without a look at the bytes; only the unknown type leads to
    // detection.
    int type = info.suggestedSoundType;
    if (type == kAudioKitSoundTypeUnknown)
        type = AudioDecoders::DetectSoundType(bytes->data(), bytes->size());
    switch (type)
    {
    case kAudioKitSoundTypeWAV:
    case kAudioKitSoundTypeAIFF:
        return SndfileDecoder::Open(bytes, type, result);
    case kAudioKitSoundTypeOggVorbis:
        return VorbisDecoder::Open(bytes, result);
    case kAudioKitSoundTypeMPEG:
        return MPEGDecoder::Open(bytes, mode, result);
    case kAudioKitSoundTypeIT:
    case kAudioKitSoundTypeMOD:
    case kAudioKitSoundTypeS3M:
    case kAudioKitSoundTypeXM:
        return ModuleDecoder::Open(bytes, result);
    default:
        // XMA (22), GameCube ADPCM (9), the hardware decoder (24) and
        // anything unknown.
        *result = kAudioKitErrUnsupportedFormat;
        return nullptr;
    }
}
} // namespace

void AudioDecoders::Register()
{
    static std::once_flag registered;
    std::call_once(registered, [] { AudioKitDecoder::RegisterFactory(&CreateDecoder); });
}

void AudioDecoders::SetModuleRate(int rate)
{
    // Zero and negative rates are ignored, so a failed rate query leaves the last good value in
    // place.
    if (rate > 0)
        gModuleRate.store(rate);
}

int AudioDecoders::GetModuleRate()
{
    return gModuleRate.load();
}

int AudioDecoders::DetectSoundType(const uint8_t* data, size_t size)
{
    if (data == nullptr || size == 0)
        return kAudioKitSoundTypeUnknown;
    if (StartsWith(data, size, 0, "RIFF") && StartsWith(data, size, 8, "WAVE"))
        return kAudioKitSoundTypeWAV;
    if (StartsWith(data, size, 0, "FORM") && (StartsWith(data, size, 8, "AIFF") || StartsWith(data, size, 8, "AIFC")))
        return kAudioKitSoundTypeAIFF;
    if (StartsWith(data, size, 0, "OggS"))
        return kAudioKitSoundTypeOggVorbis;
    // Probe answers 0 when the bytes are no module, which lets the search go on.
    if (const int module = ModuleDecoder::Probe(data, size))
        return module;
    // Tested last because a frame header is the weakest mark: a few bits that other formats could
    // match by chance.
    if (StartsWith(data, size, 0, "ID3") || IsMPEGFrameHeader(data, size))
        return kAudioKitSoundTypeMPEG;
    return kAudioKitSoundTypeUnknown;
}
