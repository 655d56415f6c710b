/*
 * Decodes WAV and AIFF bytes in memory through libsndfile, which reads them by way of the
 * callbacks below. Open checks the type twice, by magic before the library sees the bytes and by
 * the container it reports afterwards, then picks an output format. Read follows that format:
 * 16-bit, 32-bit and float samples go straight to the caller, while 8 and 24 bits pass through
 * m_Scratch. The library's handle points at m_Reader, so the decoder must keep the reader alive
 * until the file is closed.
 */
#include "Runtime/Audio/SndfileDecoder.h"

#include "Runtime/Audio/Kit/AudioKitResult.h"

#include <sndfile.h>

#include <cstring>

namespace
{
sf_count_t SndfileLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<AudioByteReader*>(user)->Size());
}

// Answers the new position from the start of the bytes, or -1 when the reader refuses the move.
sf_count_t SndfileSeek(sf_count_t offset, int whence, void* user)
{
    AudioByteReader* reader = static_cast<AudioByteReader*>(user);
    if (!reader->Seek(offset, whence))
        return -1;
    return static_cast<sf_count_t>(reader->Tell());
}

sf_count_t SndfileRead(void* out, sf_count_t count, void* user)
{
    if (count <= 0)
        return 0;
    return static_cast<sf_count_t>(static_cast<AudioByteReader*>(user)->Read(out, static_cast<size_t>(count)));
}

// The virtual I/O table has a slot for writing; files are opened with SFM_READ, so this just
// reports nothing written.
sf_count_t SndfileWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t SndfileTell(void* user)
{
    return static_cast<sf_count_t>(static_cast<AudioByteReader*>(user)->Tell());
}

// The size is tested first, so bytes too short to hold the four characters give false and are not
// read past their end.
bool MagicAt(const std::vector<uint8_t>& bytes, size_t at, const char* magic)
{
    return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, magic, 4) == 0;
}

int StoredFormat(int subtype)
{
    switch (subtype)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return kAudioKitFormatPCM8;
    case SF_FORMAT_PCM_16:
        return kAudioKitFormatPCM16;
    case SF_FORMAT_PCM_24:
        return kAudioKitFormatPCM24;
    case SF_FORMAT_PCM_32:
        return kAudioKitFormatPCM32;
    case SF_FORMAT_FLOAT:
        return kAudioKitFormatPCMFloat;
    default:
        return kAudioKitFormatPCM16;
    }
}
} // namespace

SndfileDecoder::~SndfileDecoder()
{
    // Closed while m_Reader still exists, since members are destroyed after this body.
    if (m_File != nullptr)
        sf_close(static_cast<SNDFILE*>(m_File));
}

std::unique_ptr<AudioKitDecoder> SndfileDecoder::Open(const std::shared_ptr<const std::vector<uint8_t>>& bytes,
                                                      int soundType, int* result)
{
    // libsndfile opens many containers by their content (Ogg, FLAC, MPEG...),
    // and a damaged Ogg leaks inside its failed open: only bytes that carry
    // the type's own magic reach it.
    const bool wavMagic = MagicAt(*bytes, 0, "RIFF") || MagicAt(*bytes, 0, "RF64");
    const bool aiffMagic = MagicAt(*bytes, 0, "FORM");
    // Both containers start with a four-byte tag and a four-byte size, which puts the form's name
    // at offset 8: "RIFF", size, "WAVE". Sound types other than these two skip the test.
    if ((soundType == kAudioKitSoundTypeWAV && !(wavMagic && MagicAt(*bytes, 8, "WAVE"))) ||
        (soundType == kAudioKitSoundTypeAIFF &&
         !(aiffMagic && (MagicAt(*bytes, 8, "AIFF") || MagicAt(*bytes, 8, "AIFC")))))
    {
        *result = kAudioKitErrFormat;
        return nullptr;
    }
    // The order is fixed by SF_VIRTUAL_IO: length, seek, read, write, tell.
    static SF_VIRTUAL_IO io = {&SndfileLength, &SndfileSeek, &SndfileRead, &SndfileWrite, &SndfileTell};
    std::unique_ptr<SndfileDecoder> decoder(new SndfileDecoder());
    decoder->m_Bytes = bytes;
    decoder->m_Reader = AudioByteReader(bytes->data(), bytes->size(), 0, bytes->size());
    SF_INFO info;
    // libsndfile expects the format field to be 0 when it opens a file for reading.
    std::memset(&info, 0, sizeof(info));
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &decoder->m_Reader);
    if (file == nullptr)
    {
        *result = kAudioKitErrFormat;
        return nullptr;
    }
    // From here the destructor closes the file, also on the error returns below.
    decoder->m_File = file;
    // The format word packs the container and the sample encoding together; this mask keeps the
    // container, and SF_FORMAT_SUBMASK further down keeps the encoding.
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const bool wav = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
    const bool aiff = major == SF_FORMAT_AIFF;
    if ((soundType == kAudioKitSoundTypeWAV && !wav) || (soundType == kAudioKitSoundTypeAIFF && !aiff))
    {
        *result = kAudioKitErrUnsupportedFormat;
        return nullptr;
    }
    if (info.channels < 1 || info.samplerate <= 0 || info.frames < 0)
    {
        *result = kAudioKitErrFormat;
        return nullptr;
    }
    decoder->m_Format.format = StoredFormat(info.format & SF_FORMAT_SUBMASK);
    decoder->m_Format.channels = info.channels;
    decoder->m_Format.frequency = static_cast<float>(info.samplerate);
    decoder->m_Format.lengthFrames = static_cast<uint64_t>(info.frames);
    decoder->m_Format.soundType = wav ? kAudioKitSoundTypeWAV : kAudioKitSoundTypeAIFF;
    *result = kAudioKitOK;
    return decoder;
}

int SndfileDecoder::Read(void* out, int frames)
{
    if (frames <= 0)
        return 0;
    SNDFILE* file = static_cast<SNDFILE*>(m_File);
    const int channels = m_Format.channels;
    sf_count_t got = 0;
    // The case must match the format announced by Open, as callers size their buffer from it.
    switch (m_Format.format)
    {
    case kAudioKitFormatPCM16:
        got = sf_readf_short(file, static_cast<short*>(out), frames);
        break;
    case kAudioKitFormatPCM32:
        got = sf_readf_int(file, static_cast<int*>(out), frames);
        break;
    case kAudioKitFormatPCMFloat:
        got = sf_readf_float(file, static_cast<float*>(out), frames);
        break;
    default:
    {
        // 8 and 24 bits: libsndfile scales every integer format to the full
        // 32-bit range, so the top bits are the stored sample exactly.
        m_Scratch.resize(static_cast<size_t>(frames) * channels);
        // Counts are in frames, so the scratch holds frames times channels ints: 512 stereo frames
        // need 1024.
        got = sf_readf_int(file, m_Scratch.data(), frames);
        uint8_t* bytes = static_cast<uint8_t*>(out);
        // On an error there are no samples to pack; the negative count is reported after the
        // switch.
        const size_t samples = got > 0 ? static_cast<size_t>(got) * channels : 0;
        for (size_t i = 0; i < samples; ++i)
        {
            // Unsigned, so that the shifts just move bits. An 8-bit sample of -2 arrives as
            // 0xFE000000 and leaves as 0xFE.
            const uint32_t value = static_cast<uint32_t>(m_Scratch[i]);
            if (m_Format.format == kAudioKitFormatPCM8)
                bytes[i] = static_cast<uint8_t>(value >> 24);
            else
            {
                // Three bytes, lowest first: the 24-bit sample 0x123456 arrives as 0x12345600 and
                // is written as 56 34 12. The empty lowest byte is dropped.
                bytes[i * 3 + 0] = static_cast<uint8_t>(value >> 8);
                bytes[i * 3 + 1] = static_cast<uint8_t>(value >> 16);
                bytes[i * 3 + 2] = static_cast<uint8_t>(value >> 24);
            }
        }
        break;
    }
    }
    if (got < 0)
        return -1;
    // Zero frames can mean the end or a failure, and only the library's error state tells them
    // apart.
    if (got == 0 && sf_error(file) != SF_ERR_NO_ERROR)
        return -1;
    return static_cast<int>(got);
}

bool SndfileDecoder::Seek(uint64_t frame)
{
    // The library answers the new frame position, or -1 when it cannot go there.
    return sf_seek(static_cast<SNDFILE*>(m_File), static_cast<sf_count_t>(frame), SEEK_SET) >= 0;
}
