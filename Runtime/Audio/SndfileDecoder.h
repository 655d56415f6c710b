#pragma once

// WAV (20) and AIFF (2) through libsndfile's virtual I/O over the bytes in
// memory. The stored sample format is kept: 8-bit gives 1 (unsigned 8-bit WAV
// becomes signed), 16-bit 2, 24-bit 3, 32-bit 4, float 5; any other encoding
// (ADPCM, mu-law, double...) is decoded to 16-bit (2).

#include "Runtime/Audio/AudioByteReader.h"
#include "Runtime/Audio/Kit/AudioKitDecoder.h"

#include <memory>
#include <vector>

class SndfileDecoder : public AudioKitDecoder
{
public:
    ~SndfileDecoder() override;
    // Null with *result set: 25 when the bytes are not of the type.
    static std::unique_ptr<AudioKitDecoder> Open(const std::shared_ptr<const std::vector<uint8_t>>& bytes,
                                                 int soundType, int* result);

    const AudioKitPCMFormat& Format() const override { return m_Format; }
    int Read(void* out, int frames) override;
    bool Seek(uint64_t frame) override;

private:
    SndfileDecoder() = default;

    std::shared_ptr<const std::vector<uint8_t>> m_Bytes;
    AudioByteReader m_Reader;
    AudioKitPCMFormat m_Format;
    // libsndfile's handle (SNDFILE*).
    void* m_File = nullptr;
    // Samples read as 32-bit ints before they are packed to 8 or 24 bits.
    std::vector<int32_t> m_Scratch;
};
