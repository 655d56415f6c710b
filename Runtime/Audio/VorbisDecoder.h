#pragma once

// Ogg Vorbis (14) through vorbisfile with callbacks over the bytes in memory:
// 16-bit samples (format 2), ov_pcm_total for the length, ov_pcm_seek for
// positions. A chained stream whose channel count changes ends there.

#include "Runtime/Audio/AudioByteReader.h"
#include "Runtime/Audio/Kit/AudioKitDecoder.h"

#include <memory>
#include <vector>

class VorbisDecoder : public AudioKitDecoder
{
public:
    ~VorbisDecoder() override;
    static std::unique_ptr<AudioKitDecoder> Open(const std::shared_ptr<const std::vector<uint8_t>>& bytes, int* result);

    const AudioKitPCMFormat& Format() const override { return m_Format; }
    int Read(void* out, int frames) override;
    bool Seek(uint64_t frame) override;

private:
    VorbisDecoder() = default;

    std::shared_ptr<const std::vector<uint8_t>> m_Bytes;
    AudioByteReader m_Reader;
    AudioKitPCMFormat m_Format;
    // vorbisfile's OggVorbis_File, allocated in the .cpp.
    struct File;
    std::unique_ptr<File> m_File;
    bool m_Opened = false;
};
