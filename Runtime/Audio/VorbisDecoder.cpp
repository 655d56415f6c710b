/*
 * Decodes Ogg Vorbis bytes in memory to interleaved signed 16-bit frames through libvorbisfile.
 * The library pulls its input from m_Reader by way of the three callbacks, so the reader must
 * outlive the opened file. Open takes channels and rate from the stream's info, and Read stops
 * where a later link has another channel count.
 */
#include "Runtime/Audio/VorbisDecoder.h"

#include "Runtime/Audio/Kit/AudioKitResult.h"

#include <vorbis/vorbisfile.h>

// Lives in its own heap block, so the library's state keeps one address from opening to clearing.
struct VorbisDecoder::File
{
    OggVorbis_File file;
};

namespace
{
size_t VorbisRead(void* out, size_t size, size_t count, void* user)
{
    if (size == 0)
        return 0;
    AudioByteReader* reader = static_cast<AudioByteReader*>(user);
    // Whole elements only, as fread does.
    const size_t elements = static_cast<size_t>(std::min<uint64_t>(count, (reader->Size() - reader->Tell()) / size));
    // With elements of 4 bytes and 10 bytes left, 2 elements are read and the last 2 bytes stay.
    return reader->Read(out, elements * size) / size;
}

int VorbisSeek(void* user, ogg_int64_t offset, int whence)
{
    return static_cast<AudioByteReader*>(user)->Seek(offset, whence) ? 0 : -1;
}

long VorbisTell(void* user)
{
    return static_cast<long>(static_cast<AudioByteReader*>(user)->Tell());
}
} // namespace

VorbisDecoder::~VorbisDecoder()
{
    // Only a successful open leaves state to clear; after a failed one the library has cleaned up
    // by itself.
    if (m_Opened)
        ov_clear(&m_File->file);
}

std::unique_ptr<AudioKitDecoder> VorbisDecoder::Open(const std::shared_ptr<const std::vector<uint8_t>>& bytes,
                                                     int* result)
{
    std::unique_ptr<VorbisDecoder> decoder(new VorbisDecoder());
    decoder->m_Bytes = bytes;
    decoder->m_Reader = AudioByteReader(bytes->data(), bytes->size(), 0, bytes->size());
    decoder->m_File = std::make_unique<File>();
    // The order is read, seek, close, tell. Close is null because the bytes belong to the shared
    // vector.
    const ov_callbacks callbacks = {&VorbisRead, &VorbisSeek, nullptr, &VorbisTell};
    if (ov_open_callbacks(&decoder->m_Reader, &decoder->m_File->file, nullptr, 0, callbacks) != 0)
    {
        *result = kAudioKitErrFormat;
        return nullptr;
    }
    decoder->m_Opened = true;
    const vorbis_info* info = ov_info(&decoder->m_File->file, -1);
    if (info == nullptr || info->channels < 1 || info->rate <= 0)
    {
        *result = kAudioKitErrFormat;
        return nullptr;
    }
    // The -1 asks for the total over all links of a chained stream; an error comes back negative
    // and is stored as 0.
    const ogg_int64_t total = ov_pcm_total(&decoder->m_File->file, -1);
    decoder->m_Format.format = kAudioKitFormatPCM16;
    decoder->m_Format.channels = info->channels;
    decoder->m_Format.frequency = static_cast<float>(info->rate);
    decoder->m_Format.lengthFrames = total > 0 ? static_cast<uint64_t>(total) : 0;
    decoder->m_Format.soundType = kAudioKitSoundTypeOggVorbis;
    *result = kAudioKitOK;
    return decoder;
}

int VorbisDecoder::Read(void* out, int frames)
{
    if (frames <= 0)
        return 0;
    const int frameBytes = 2 * m_Format.channels;
    char* target = static_cast<char*>(out);
    const long wanted = static_cast<long>(frames) * frameBytes;
    long done = 0;
    while (done < wanted)
    {
        int section = 0;
        // The flags ask for little-endian, 2-byte, signed samples. One call may give far less than
        // asked, hence the loop.
        const long got = ov_read(&m_File->file, target + done, static_cast<int>(wanted - done), 0, 2, 1, &section);
        // A hole is a gap in the data, not the end: decoding resumes after it.
        if (got == OV_HOLE)
            continue;
        // Frames already decoded are handed over first; -1 is given only when there are none.
        if (got < 0)
            return done > 0 ? static_cast<int>(done / frameBytes) : -1;
        if (got == 0)
            break;
        const vorbis_info* info = ov_info(&m_File->file, section);
        if (info == nullptr || info->channels != m_Format.channels)
        {
            // Another link of another layout: what it gave is not ours.
            break;
        }
        done += got;
    }
    return static_cast<int>(done / frameBytes);
}

bool VorbisDecoder::Seek(uint64_t frame)
{
    // Counts in sample frames, and 0 means success.
    return ov_pcm_seek(&m_File->file, static_cast<ogg_int64_t>(frame)) == 0;
}
