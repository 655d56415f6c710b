/*
 * Picks the decoder for a sound's bytes. Raw PCM is handled directly, from the format in the
 * caller's record; other types are offered to the registered factories in order of registration.
 */
#include "Runtime/Audio/Kit/AudioKitDecoder.h"

#include "Runtime/Audio/Kit/AudioKitRawPCMDecoder.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"

#include <mutex>

namespace
{
std::mutex gDecoderFactoriesMutex;

// Built on first call, so a factory can be registered during static initialization of another
// source file.
std::vector<AudioKitDecoder::Factory>& DecoderFactories()
{
    static std::vector<AudioKitDecoder::Factory> factories;
    return factories;
}
} // namespace

void AudioKitDecoder::RegisterFactory(Factory factory)
{
    std::lock_guard<std::mutex> lock(gDecoderFactoriesMutex);
    DecoderFactories().push_back(std::move(factory));
}

std::unique_ptr<AudioKitDecoder> AudioKitDecoder::Create(const std::shared_ptr<const std::vector<uint8_t>>& bytes,
                                                         const AudioKitCreateSoundInfo& info, uint32_t mode,
                                                         int* result)
{
    if (info.suggestedSoundType == kAudioKitSoundTypeRaw)
    {
        AudioKitPCMFormat format;
        format.format = info.format;
        format.channels = info.numChannels;
        format.frequency = static_cast<float>(info.defaultFrequency);
        *result = kAudioKitOK;
        return std::make_unique<AudioKitRawPCMDecoder>(bytes, format);
    }
    // Factories run on a copy, outside the mutex, so one that registers another does not deadlock;
    // the newcomer counts from the next Create.
    std::vector<Factory> factories;
    {
        std::lock_guard<std::mutex> lock(gDecoderFactoriesMutex);
        factories = DecoderFactories();
    }
    for (const Factory& factory : factories)
    {
        // Preset, so a factory that returns null without setting an answer counts as "not mine".
        int answer = kAudioKitErrUnsupportedFormat;
        std::unique_ptr<AudioKitDecoder> decoder = factory(bytes, info, mode, &answer);
        if (decoder)
        {
            *result = kAudioKitOK;
            return decoder;
        }
        // Any other error ends the search: later factories are not asked.
        if (answer != kAudioKitErrUnsupportedFormat)
        {
            *result = answer;
            return nullptr;
        }
    }
    *result = kAudioKitErrUnsupportedFormat;
    return nullptr;
}
