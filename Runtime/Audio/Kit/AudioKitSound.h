#pragma once

// A sound of the audio kit, of one of three kinds: a decompressed sample held
// in its stored format; a compressed sample whose encoded bytes are kept and
// decoded by one decoder per playing channel; a stream decoded ahead on the
// mixer thread. User sounds take their PCM from the read callback of their
// create-sound record. Owned by its system until release.

#include "Runtime/Audio/Kit/AudioKitChannel.h"
#include "Runtime/Audio/Kit/AudioKitTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class AudioKitSound
{
public:
    enum Kind
    {
        kSample,
        kCompressedSample,
        kStream,
    };

    int getFormat(int* soundType, int* format, int* channels, int* bitsPerSample) const;
    // Frequency as a float; priority 128.
    int getDefaults(float* frequency, int* priority) const;
    int getMode(uint32_t* mode) const;
    // The loop bits only.
    int setMode(uint32_t mode);
    // PCM frames, PCM bytes, raw bytes, or milliseconds truncated.
    int getLength(unsigned int* length, unsigned int timeUnit) const;
    // The bytes the kit holds for the sound.
    int getMemoryInfo(unsigned int* bytes) const;
    // Lock-free: PCM callbacks ask it on the mixer thread.
    int getUserData(void** userData) const;
    // Decompressed samples only: offset and length in bytes; a range past the
    // end continues at the start in the second region, the two together never
    // more than the sample.
    int lock(unsigned int offset, unsigned int length, void** region1, void** region2, unsigned int* length1,
             unsigned int* length2);
    int unlock(void* region1, void* region2, unsigned int length1, unsigned int length2);
    // Stops the sound's channels, waits until no block uses it, frees it.
    int release();

    Kind GetKind() const { return m_Kind; }

private:
    friend class AudioKitSystem;
    friend class AudioKitMixer;
    friend class AudioKitChannel;
    explicit AudioKitSound(AudioKitSystem* system);
    ~AudioKitSound();

    AudioKitSystem* m_System;
    Kind m_Kind = kSample;
    uint32_t m_Mode = 0;
    AudioKitCreateSoundInfo m_Info;
    int m_SoundType = kAudioKitSoundTypeRaw;
    // The PCM format (decoded format for compressed samples and streams).
    int m_Format = kAudioKitFormatNone;
    int m_Channels = 0;
    float m_Frequency = 0.0f;
    uint64_t m_LengthFrames = 0;
    // A sample's PCM, or the encoded bytes of a compressed sample or stream.
    std::shared_ptr<const std::vector<uint8_t>> m_Bytes;
    // The single decoder of a (non-user) stream, used on the mixer thread.
    std::unique_ptr<class AudioKitDecoder> m_StreamDecoder;
    // The channel a stream plays on.
    AudioKitChannel m_StreamChannel;
    std::atomic<void*> m_UserData{nullptr};
    std::atomic<int> m_UseCount{0};
    bool m_Locked = false;
};
