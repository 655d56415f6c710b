#pragma once

// Values and records shared by the audio kit's objects: mode bits, sound
// types and sample formats, time units, the create-sound record, the DSP
// description and the callbacks the kit makes.

#include <cstdint>

class AudioKitSound;
class AudioKitDSP;
class AudioKitChannel;
class AudioKitSystem;

// Sound and channel mode bits.
enum : uint32_t
{
    kAudioKitLoopOff = 0x1,
    kAudioKitLoopNormal = 0x2,
    kAudioKit2D = 0x8,
    kAudioKit3D = 0x10,
    kAudioKitSoftware = 0x40,
    kAudioKitCreateStream = 0x80,
    kAudioKitCreateCompressedSample = 0x200,
    kAudioKitOpenUser = 0x400,
    kAudioKitOpenMemory = 0x800,
    kAudioKitMPEGSearch = 0x8000,
    kAudioKit3DCustomRolloff = 0x4000000,
};

// Sound types (the suggested type of a create-sound record).
enum
{
    kAudioKitSoundTypeUnknown = 0,
    kAudioKitSoundTypeAIFF = 2,
    kAudioKitSoundTypeIT = 10,
    kAudioKitSoundTypeMOD = 12,
    kAudioKitSoundTypeMPEG = 13,
    kAudioKitSoundTypeOggVorbis = 14,
    kAudioKitSoundTypeRaw = 16,
    kAudioKitSoundTypeS3M = 17,
    kAudioKitSoundTypeWAV = 20,
    kAudioKitSoundTypeXM = 21,
    kAudioKitSoundTypeHardwareDecoder = 24,
};

// Sample formats: signed 8, 16, packed little-endian 24 and 32 bits, 32-bit float.
enum
{
    kAudioKitFormatNone = 0,
    kAudioKitFormatPCM8 = 1,
    kAudioKitFormatPCM16 = 2,
    kAudioKitFormatPCM24 = 3,
    kAudioKitFormatPCM32 = 4,
    kAudioKitFormatPCMFloat = 5,
};

// Time units of lengths and positions.
enum
{
    kAudioKitTimeUnitMS = 1,
    kAudioKitTimeUnitPCM = 2,
    kAudioKitTimeUnitPCMBytes = 4,
    kAudioKitTimeUnitRawBytes = 8,
};

// Output types.
enum
{
    kAudioKitOutputAutoDetect = 0,
    kAudioKitOutputDevice = 1,
    kAudioKitOutputNoSound = 2,
    // Mixes only the blocks a caller asks for (AudioKitSystem::renderLoopback).
    kAudioKitOutputLoopback = 100,
};

// Speaker modes: 1 mono and 2 stereo are mixed; the others are accepted and
// mixed as stereo.
enum
{
    kAudioKitSpeakerModeRaw = 0,
    kAudioKitSpeakerModeMono = 1,
    kAudioKitSpeakerModeStereo = 2,
    kAudioKitSpeakerModeQuad = 3,
    kAudioKitSpeakerModeSurround = 4,
    kAudioKitSpeakerMode5Point1 = 5,
    kAudioKitSpeakerMode7Point1 = 6,
    kAudioKitSpeakerModePrologic = 7,
    kAudioKitSpeakerModeCount = 8,
};

// System callback types.
enum
{
    kAudioKitSystemCallbackDeviceListChanged = 0,
};

// The largest channel count of a sound.
constexpr int kAudioKitMaxInputChannels = 6;
// The largest decompressed sample, in bytes: a sound that decodes to more
// is refused with the format error. Lengths stored in encoded bytes are
// claims and never size an allocation; this bounds what decoding delivers.
constexpr uint64_t kAudioKitMaxDecodedBytes = 256ull << 20;
// The most samples (frames × channels) one PCM read callback is asked for.
constexpr int kAudioKitMaxUserReadSamples = 4096;

struct AudioKitVector
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// PCM callbacks of a user sound: read fills dataLength bytes in the sound's
// format; set-position is told a position in the given time unit. Both
// answer a result code.
using AudioKitPCMReadCallback = int (*)(AudioKitSound* sound, void* data, unsigned int dataLength);
using AudioKitPCMSetPositionCallback = int (*)(AudioKitSound* sound, int subSound, unsigned int position,
                                               unsigned int timeUnit);
// Distance attenuation of custom-rolloff channels, asked on the main thread.
using AudioKitRolloffCallback = float (*)(AudioKitChannel* channel, float distance);
// The system callback (device list changes).
using AudioKitSystemCallback = int (*)(AudioKitSystem* system, int type, void* data1, void* data2);

// What a sound is made from.
struct AudioKitCreateSoundInfo
{
    // Bytes of the data (open memory or open user), or of the file part read.
    unsigned int length = 0;
    // Where the sound starts in a named file.
    unsigned int fileOffset = 0;
    int numChannels = 0;
    int defaultFrequency = 0;
    int format = kAudioKitFormatNone;
    int suggestedSoundType = kAudioKitSoundTypeUnknown;
    // 0: hardware decoders first; 1: software only. Kept for the decoders.
    int decoderPolicy = 0;
    AudioKitPCMReadCallback pcmReadCallback = nullptr;
    AudioKitPCMSetPositionCallback pcmSetPositionCallback = nullptr;
    void* userData = nullptr;
};

// The state a DSP read callback gets: the DSP it runs for.
struct AudioKitDSPState
{
    AudioKitDSP* instance = nullptr;
};

// in and out hold frames × channels interleaved floats; out holds a copy of
// in when the callback starts, so a block it leaves alone passes unchanged.
using AudioKitDSPReadCallback = int (*)(AudioKitDSPState* state, float* in, float* out, unsigned int frames,
                                        int inChannels, int outChannels);

struct AudioKitDSPDescription
{
    // 0: any channel count (the kit's output count).
    int channels = 0;
    AudioKitDSPReadCallback read = nullptr;
    void* userData = nullptr;
};
