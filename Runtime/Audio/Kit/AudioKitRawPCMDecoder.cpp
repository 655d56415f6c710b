/*
 * Copies whole frames out of a shared buffer that already holds the final PCM, with one cursor,
 * counted in frames, that Read advances and Seek moves.
 */
#include "Runtime/Audio/Kit/AudioKitRawPCMDecoder.h"

#include "Runtime/Audio/Kit/AudioKitPCM.h"

#include <algorithm>
#include <cstring>

AudioKitRawPCMDecoder::AudioKitRawPCMDecoder(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                             const AudioKitPCMFormat& format)
    : m_Bytes(std::move(bytes)), m_Format(format),
      m_FrameBytes(static_cast<size_t>(AudioKitPCM::BytesPerSample(format.format)) * format.channels)
{
    // Integer division drops a trailing partial frame: 10 bytes of 4-byte frames give 2. A zero
    // frame size gives an empty sound instead of dividing by zero.
    m_Format.lengthFrames = m_FrameBytes == 0 ? 0 : m_Bytes->size() / m_FrameBytes;
}

int AudioKitRawPCMDecoder::Read(void* out, int frames)
{
    if (frames <= 0 || m_Position >= m_Format.lengthFrames)
        return 0;
    const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(frames), m_Format.lengthFrames - m_Position);
    std::memcpy(out, m_Bytes->data() + m_Position * m_FrameBytes, count * m_FrameBytes);
    m_Position += count;
    return static_cast<int>(count);
}

bool AudioKitRawPCMDecoder::Seek(uint64_t frame)
{
    // The length itself is a valid target; the next Read then returns 0.
    if (frame > m_Format.lengthFrames)
        return false;
    m_Position = frame;
    return true;
}
