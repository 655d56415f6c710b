#pragma once

// MPEG audio (13) through libmpg123 with gapless decoding over the bytes in
// memory: 16-bit samples (format 2). With the MPEG-search mode bit the whole
// stream is scanned first, so the length is exact; without it the length is
// libmpg123's estimate. A stream whose layout changes midway ends there.

#include "Runtime/Audio/AudioByteReader.h"
#include "Runtime/Audio/Kit/AudioKitDecoder.h"

#include <memory>
#include <vector>

class MPEGDecoder : public AudioKitDecoder
{
public:
    ~MPEGDecoder() override;
    static std::unique_ptr<AudioKitDecoder> Open(const std::shared_ptr<const std::vector<uint8_t>>& bytes,
                                                 uint32_t mode, int* result);

    const AudioKitPCMFormat& Format() const override { return m_Format; }
    int Read(void* out, int frames) override;
    bool Seek(uint64_t frame) override;

private:
    MPEGDecoder() = default;

    std::shared_ptr<const std::vector<uint8_t>> m_Bytes;
    AudioByteReader m_Reader;
    AudioKitPCMFormat m_Format;
    // libmpg123's handle (mpg123_handle*).
    void* m_Handle = nullptr;
    bool m_Ended = false;
};
