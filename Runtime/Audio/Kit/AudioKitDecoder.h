#pragma once

// The decoder seam of the audio kit: a decoder turns a sound's stored bytes
// into PCM frames of one of the kit's sample formats. Raw PCM is built in;
// codecs register a factory for the sound types they take. A type that no
// factory takes answers unsupported format (25).

#include "Runtime/Audio/Kit/AudioKitTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct AudioKitPCMFormat
{
    int format = kAudioKitFormatNone;
    int channels = 0;
    float frequency = 0.0f;
    // Frames in the whole sound.
    uint64_t lengthFrames = 0;
    // The type the decoder found in the bytes (0: the one asked for).
    int soundType = kAudioKitSoundTypeUnknown;
};

class AudioKitDecoder
{
public:
    virtual ~AudioKitDecoder() = default;
    virtual const AudioKitPCMFormat& Format() const = 0;
    // Writes up to frames frames in Format() to out; the frames written, 0 at
    // the end, negative on a failure.
    virtual int Read(void* out, int frames) = 0;
    // Moves to a frame; false when it cannot.
    virtual bool Seek(uint64_t frame) = 0;

    // A decoder of the bytes for the record, or null with the result in
    // *result (25 when no decoder takes the type). The bytes stay alive for
    // as long as the decoder (the pointer is shared).
    static std::unique_ptr<AudioKitDecoder> Create(const std::shared_ptr<const std::vector<uint8_t>>& bytes,
                                                   const AudioKitCreateSoundInfo& info, uint32_t mode, int* result);

    // A codec: answers a decoder for the bytes, or null with *result set;
    // kAudioKitErrUnsupportedFormat means "not mine".
    using Factory = std::function<std::unique_ptr<AudioKitDecoder>(
        const std::shared_ptr<const std::vector<uint8_t>>& bytes, const AudioKitCreateSoundInfo& info, uint32_t mode,
        int* result)>;
    // Adds a codec for the process (start-up, before sounds are made).
    static void RegisterFactory(Factory factory);
};
