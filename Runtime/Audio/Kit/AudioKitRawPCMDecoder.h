#pragma once

// Raw interleaved PCM (sound type 16, formats 1 to 5) read from bytes held in
// memory.

#include "Runtime/Audio/Kit/AudioKitDecoder.h"

class AudioKitRawPCMDecoder : public AudioKitDecoder
{
public:
    // The format must be valid (1..5, channels 1..6, frequency > 0); a length
    // that is not a whole number of frames is cut.
    AudioKitRawPCMDecoder(std::shared_ptr<const std::vector<uint8_t>> bytes, const AudioKitPCMFormat& format);
    const AudioKitPCMFormat& Format() const override { return m_Format; }
    int Read(void* out, int frames) override;
    bool Seek(uint64_t frame) override;

private:
    std::shared_ptr<const std::vector<uint8_t>> m_Bytes;
    AudioKitPCMFormat m_Format;
    size_t m_FrameBytes;
    uint64_t m_Position = 0;
};
