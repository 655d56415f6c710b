// Feeds bytes through sound creation from memory, as a decompressed sample,
// a compressed sample and a stream, with a suggested type taken from the
// first byte (0 detects the type from the bytes), then mixes a few blocks of
// the compressed sample and the stream on the loopback output. A crash, hang,
// sanitizer report or allocation past the fuzzer's memory limit is a fault.
//
// Input: one byte selecting the suggested type, then the encoded bytes.

#include "Runtime/Audio/AudioDecoders.h"
#include "Runtime/Audio/Kit/AudioKitChannel.h"
#include "Runtime/Audio/Kit/AudioKitEnvironment.h"
#include "Runtime/Audio/Kit/AudioKitSound.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
constexpr unsigned int kDecoderFuzzBlockFrames = 256;
const int kDecoderFuzzTypes[] = {0, 2, 9, 10, 12, 13, 14, 17, 20, 21, 22, 24};
AudioKitSystem* gDecoderFuzzSystem = nullptr;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (gDecoderFuzzSystem == nullptr)
    {
        AudioKitEnvironment::UseNullDeviceUnlessSet();
        AudioDecoders::Register();
        AudioKitSystem::create(&gDecoderFuzzSystem);
        gDecoderFuzzSystem->setOutput(kAudioKitOutputLoopback);
        gDecoderFuzzSystem->setDSPBufferSize(kDecoderFuzzBlockFrames, 4);
        if (gDecoderFuzzSystem->init(100, 0, nullptr) != 0)
            std::abort();
    }
    if (size < 1)
        return 0;
    AudioKitCreateSoundInfo info;
    info.suggestedSoundType = kDecoderFuzzTypes[data[0] % (sizeof(kDecoderFuzzTypes) / sizeof(int))];
    info.length = static_cast<unsigned int>(size - 1);
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const uint32_t base = kAudioKitOpenMemory | kAudioKitSoftware | kAudioKitMPEGSearch | kAudioKit2D;
    const uint32_t modes[] = {base, base | kAudioKitCreateCompressedSample, base | kAudioKitCreateStream};
    std::vector<float> mixed(kDecoderFuzzBlockFrames * 2 * 4);
    for (uint32_t mode : modes)
    {
        AudioKitSound* sound = nullptr;
        if (gDecoderFuzzSystem->createSound(bytes, mode, &info, &sound) != 0)
            continue;
        unsigned int length = 0;
        sound->getLength(&length, kAudioKitTimeUnitPCM);
        if ((mode & (kAudioKitCreateCompressedSample | kAudioKitCreateStream)) != 0)
        {
            AudioKitChannel channel;
            if (gDecoderFuzzSystem->playSound(sound, false, &channel) == 0)
                gDecoderFuzzSystem->renderLoopback(mixed.data(), kDecoderFuzzBlockFrames * 4);
        }
        sound->release();
    }
    return 0;
}
