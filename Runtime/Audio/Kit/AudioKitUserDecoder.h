#pragma once

// The decoder of a user sound: frames come from the sound's PCM read
// callback, at most 4096 samples a call, into a zero-filled buffer (a
// callback that writes nothing gives silence). Calls hold the system's
// callback mutex, so PCM callbacks never run on two threads at once. Seek
// only moves the position: the set-position callback is called by whoever
// moves a playing sound (the channel's setPosition, the mixer's loop wrap).

#include "Runtime/Audio/Kit/AudioKitDecoder.h"

#include <mutex>

class AudioKitUserDecoder : public AudioKitDecoder
{
public:
    AudioKitUserDecoder(AudioKitSound* sound, const AudioKitCreateSoundInfo& info, const AudioKitPCMFormat& format,
                        std::recursive_mutex& callbackMutex);
    const AudioKitPCMFormat& Format() const override { return m_Format; }
    int Read(void* out, int frames) override;
    bool Seek(uint64_t frame) override;

private:
    AudioKitSound* m_Sound;
    AudioKitPCMReadCallback m_Read;
    AudioKitPCMFormat m_Format;
    std::recursive_mutex& m_CallbackMutex;
    int m_FrameBytes;
    uint64_t m_Position = 0;
};
