/*
 * Fills reads of a user sound by clamping them to the frames left and asking the callback for that
 * span piece by piece. Seek sets the position from which the next Read counts what is left.
 */
#include "Runtime/Audio/Kit/AudioKitUserDecoder.h"

#include "Runtime/Audio/Kit/AudioKitPCM.h"

#include <algorithm>
#include <cstring>

AudioKitUserDecoder::AudioKitUserDecoder(AudioKitSound* sound, const AudioKitCreateSoundInfo& info,
                                         const AudioKitPCMFormat& format, std::recursive_mutex& callbackMutex)
    : m_Sound(sound), m_Read(info.pcmReadCallback), m_Format(format), m_CallbackMutex(callbackMutex),
      m_FrameBytes(AudioKitPCM::BytesPerSample(format.format) * format.channels)
{
}

int AudioKitUserDecoder::Read(void* out, int frames)
{
    // Zero channels make the frame size 0 and return here, so the division below never divides by
    // zero.
    if (frames <= 0 || m_Position >= m_Format.lengthFrames || m_FrameBytes == 0)
        return 0;
    const int count =
        static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(frames), m_Format.lengthFrames - m_Position));
    // Whole frames only: six channels give 4096 / 6 = 682 frames a call, which is 4092 samples.
    const int framesPerCall = std::max(1, kAudioKitMaxUserReadSamples / m_Format.channels);
    uint8_t* bytes = static_cast<uint8_t*>(out);
    std::memset(bytes, 0, static_cast<size_t>(count) * m_FrameBytes);
    std::lock_guard<std::recursive_mutex> lock(m_CallbackMutex);
    for (int done = 0; done < count;)
    {
        const int piece = std::min(framesPerCall, count - done);
        if (m_Read != nullptr)
            m_Read(m_Sound, bytes + static_cast<size_t>(done) * m_FrameBytes,
                   static_cast<unsigned int>(piece * m_FrameBytes));
        done += piece;
    }
    m_Position += static_cast<uint64_t>(count);
    return count;
}

bool AudioKitUserDecoder::Seek(uint64_t frame)
{
    // The length itself is accepted as a position; the next Read then returns 0.
    if (frame > m_Format.lengthFrames)
        return false;
    m_Position = frame;
    return true;
}
