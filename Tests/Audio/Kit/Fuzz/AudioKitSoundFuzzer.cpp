// Makes a sound from a fuzzed create-sound record and bytes, plays it with
// fuzzed channel settings and mixes a few blocks on the loopback output. A
// crash, hang, sanitizer report or non-finite output sample is a fault.
//
// Input: 16 header bytes, then the sound's bytes.
//   0 format, 1 channels, 2 mode bits (loop, stream, compressed, user, 3D,
//   custom rolloff), 3 sound type (below 128: raw PCM), 4..7 frequency
//   (int), 8..11 the channel frequency (float bits: NaN and infinities
//   included), 12..15 user length in bytes (user sounds only, bounded).
// A memory sound's length is the bytes' real size; a user sound's callback
// copies the bytes over and over.

#include "Runtime/Audio/Kit/AudioKitChannel.h"
#include "Runtime/Audio/Kit/AudioKitEnvironment.h"
#include "Runtime/Audio/Kit/AudioKitSound.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr unsigned int kFuzzBlockFrames = 256;
AudioKitSystem* gFuzzSystem = nullptr;

struct FuzzUserBytes
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
};

int FuzzRead(AudioKitSound* sound, void* out, unsigned int length)
{
    void* userData = nullptr;
    sound->getUserData(&userData);
    FuzzUserBytes& bytes = *static_cast<FuzzUserBytes*>(userData);
    uint8_t* target = static_cast<uint8_t*>(out);
    for (unsigned int i = 0; i < length && bytes.size > 0; ++i)
    {
        target[i] = bytes.data[bytes.at];
        bytes.at = (bytes.at + 1) % bytes.size;
    }
    return 0;
}

int FuzzSetPosition(AudioKitSound*, int, unsigned int, unsigned int)
{
    return 0;
}

uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gFuzzSystem == nullptr)
    {
        AudioKitEnvironment::UseNullDeviceUnlessSet();
        AudioKitSystem::create(&gFuzzSystem);
        gFuzzSystem->setOutput(kAudioKitOutputLoopback);
        gFuzzSystem->setDSPBufferSize(kFuzzBlockFrames, 4);
        if (gFuzzSystem->init(100, 0, nullptr) != 0)
            std::abort();
    }
    if (size < 16)
        return 0;
    const uint8_t mode = data[2];
    AudioKitCreateSoundInfo info;
    info.format = data[0] % 8;
    info.numChannels = data[1] % 9;
    info.suggestedSoundType = data[3] < 128 ? kAudioKitSoundTypeRaw : data[3] - 128;
    std::memcpy(&info.defaultFrequency, data + 4, 4);
    float frequency;
    std::memcpy(&frequency, data + 8, 4);
    // A copy of exactly the sound's bytes: reads past them are faults.
    const std::vector<uint8_t> bytes(data + 16, data + size);
    FuzzUserBytes user{bytes.data(), bytes.size(), 0};
    uint32_t soundMode = (mode & 1) ? kAudioKitLoopNormal : kAudioKitLoopOff;
    soundMode |= (mode & 2) ? kAudioKitCreateStream : 0;
    soundMode |= (mode & 4) ? kAudioKitCreateCompressedSample : 0;
    soundMode |= (mode & 16) ? kAudioKit3D : kAudioKit2D;
    soundMode |= (mode & 32) ? kAudioKit3DCustomRolloff : 0;
    const char* source = reinterpret_cast<const char*>(bytes.data());
    if (mode & 8)
    {
        soundMode |= kAudioKitOpenUser;
        info.length = ReadU32(data + 12) % (1u << 18);
        info.pcmReadCallback = FuzzRead;
        info.pcmSetPositionCallback = FuzzSetPosition;
        info.userData = &user;
        source = nullptr;
    }
    else
    {
        soundMode |= kAudioKitOpenMemory;
        info.length = static_cast<unsigned int>(bytes.size());
    }
    AudioKitSound* sound = nullptr;
    if (gFuzzSystem->createSound(source, soundMode, &info, &sound) != 0)
        return 0;
    unsigned int length = 0;
    sound->getLength(&length, kAudioKitTimeUnitPCM);
    sound->getLength(&length, kAudioKitTimeUnitMS);
    AudioKitChannel channel;
    if (gFuzzSystem->playSound(sound, true, &channel) == 0)
    {
        channel.setFrequency(frequency);
        AudioKitVector position;
        position.x = frequency;
        position.z = static_cast<float>(mode);
        channel.set3DAttributes(&position, &position);
        channel.set3DSpread(frequency);
        channel.set3DPanLevel(frequency);
        if (length > 1)
            channel.setPosition(length / 2, kAudioKitTimeUnitPCM);
        channel.setPaused(false);
    }
    std::vector<float> out(kFuzzBlockFrames * 2 * 3);
    gFuzzSystem->renderLoopback(out.data(), kFuzzBlockFrames * 3);
    for (float sample : out)
        if (!std::isfinite(sample) && std::isfinite(frequency) && info.format != 5)
            std::abort();
    sound->release();
    return 0;
}
