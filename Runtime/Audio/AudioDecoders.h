#pragma once

// The codecs behind the audio kit's decoder seam: WAV and AIFF (libsndfile),
// Ogg Vorbis (vorbisfile), MPEG audio (libmpg123) and the tracker modules
// (libopenmpt). XMA (22), GameCube ADPCM (9) and the platform hardware
// decoder (24) have no decoder here and answer unsupported format (25).

#include <cstddef>
#include <cstdint>

class AudioDecoders
{
public:
    // Adds the codecs to the kit once per process; later calls do nothing.
    static void Register();

    // The rate modules are rendered at (the kit's output rate; 44100 until
    // set). Set on the main thread after the kit started.
    static void SetModuleRate(int rate);
    static int GetModuleRate();

    // The sound type of bytes whose type is not known: "RIFF"/"WAVE" 20,
    // "FORM"/"AIFF" or "AIFC" 2, "OggS" 14, a tracker module (10, 12, 17 or
    // 21), an MPEG frame sync or ID3 tag 13; else 0.
    static int DetectSoundType(const uint8_t* data, size_t size);
};
