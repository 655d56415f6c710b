/*
 * Decodes an MPEG stream held in memory by letting libmpg123 pull its input through a read and a
 * seek callback. Open ties the library's handle to the decoder's own m_Reader and records the
 * format; Read uses that format to size its frames and to judge a change of layout. The handle
 * keeps the address of m_Reader, so the reader must outlive it. m_Ended makes Read answer 0 until
 * a successful Seek clears it.
 */
#include "Runtime/Audio/MPEGDecoder.h"

#include "Runtime/Audio/Kit/AudioKitResult.h"

#include <mpg123.h>

#include <mutex>
#include <sys/types.h>

namespace
{
mpg123_ssize_t MPEGRead(void* user, void* out, size_t count)
{
    return static_cast<mpg123_ssize_t>(static_cast<AudioByteReader*>(user)->Read(out, count));
}

// Answers the new position from the start, as lseek does, or -1 when the reader refuses the move.
off_t MPEGSeek(void* user, off_t offset, int whence)
{
    AudioByteReader* reader = static_cast<AudioByteReader*>(user);
    if (!reader->Seek(offset, whence))
        return -1;
    return static_cast<off_t>(reader->Tell());
}

const int kMaxIdleReads = 64;

mpg123_handle* AsHandle(void* handle)
{
    return static_cast<mpg123_handle*>(handle);
}
} // namespace

MPEGDecoder::~MPEGDecoder()
{
    if (m_Handle != nullptr)
    {
        // The members are still alive in the destructor's body, so the handle goes before the
        // reader it points to.
        mpg123_close(AsHandle(m_Handle));
        mpg123_delete(AsHandle(m_Handle));
    }
}

std::unique_ptr<AudioKitDecoder> MPEGDecoder::Open(const std::shared_ptr<const std::vector<uint8_t>>& bytes,
                                                   uint32_t mode, int* result)
{
    static std::once_flag initialized;
    std::call_once(initialized, [] { mpg123_init(); });
    std::unique_ptr<MPEGDecoder> decoder(new MPEGDecoder());
    decoder->m_Bytes = bytes;
    decoder->m_Reader = AudioByteReader(bytes->data(), bytes->size(), 0, bytes->size());
    *result = kAudioKitErrFormat;
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (handle == nullptr)
    {
        *result = kAudioKitErrMemory;
        return nullptr;
    }
    // Owned from here on: each early return below frees the handle through the destructor.
    decoder->m_Handle = handle;
    mpg123_param(handle, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    // Every rate, mono or stereo, as signed 16-bit only.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_replace_reader_handle(handle, &MPEGRead, &MPEGSeek, nullptr) != MPG123_OK ||
        mpg123_open_handle(handle, &decoder->m_Reader) != MPG123_OK)
        return nullptr;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    // Asking for the format makes libmpg123 parse up to the first frame, so bytes without usable
    // audio fail here with the format error set above.
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1)
        return nullptr;
    if ((mode & kAudioKitMPEGSearch) != 0 && mpg123_scan(handle) != MPG123_OK)
        return nullptr;
    // Negative when the library cannot tell; the length is then stored as 0.
    const off_t length = mpg123_length(handle);
    decoder->m_Format.format = kAudioKitFormatPCM16;
    decoder->m_Format.channels = channels;
    decoder->m_Format.frequency = static_cast<float>(rate);
    decoder->m_Format.lengthFrames = length > 0 ? static_cast<uint64_t>(length) : 0;
    decoder->m_Format.soundType = kAudioKitSoundTypeMPEG;
    *result = kAudioKitOK;
    return decoder;
}

int MPEGDecoder::Read(void* out, int frames)
{
    if (frames <= 0 || m_Ended)
        return 0;
    // Two bytes per sample: 1024 stereo frames are 4096 bytes.
    const size_t frameBytes = 2 * static_cast<size_t>(m_Format.channels);
    unsigned char* target = static_cast<unsigned char*>(out);
    const size_t wanted = static_cast<size_t>(frames) * frameBytes;
    size_t done = 0;
    // Calls that give nothing yet (tags, resync) before the stream counts
    // as ended: bounded, so damaged bytes cannot spin here.
    int idle = 0;
    while (done < wanted)
    {
        size_t got = 0;
        const int answer = mpg123_read(AsHandle(m_Handle), target + done, wanted - done, &got);
        done += got;
        idle = got > 0 ? 0 : idle + 1;
        // The 64th empty answer in a row falls through even when it is MPG123_OK. It then gives -1
        // if this call decoded nothing, otherwise it ends the stream after what was decoded.
        if (answer == MPG123_OK && idle < kMaxIdleReads)
            continue;
        // A new format with the same channels and rate is no real change, and decoding goes on.
        if (answer == MPG123_NEW_FORMAT)
        {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(AsHandle(m_Handle), &rate, &channels, &encoding);
            if (channels == m_Format.channels && static_cast<float>(rate) == m_Format.frequency)
                continue;
        }
        else if (answer != MPG123_DONE && done == 0)
            return -1;
        m_Ended = true;
        break;
    }
    return static_cast<int>(done / frameBytes);
}

bool MPEGDecoder::Seek(uint64_t frame)
{
    // Counts in sample frames, not bytes. A failed seek leaves m_Ended as it was.
    if (mpg123_seek(AsHandle(m_Handle), static_cast<off_t>(frame), SEEK_SET) < 0)
        return false;
    m_Ended = false;
    return true;
}
