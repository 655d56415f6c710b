// The kit's SFX reverb DSP on one block of 1,024 stereo frames (a noise
// burst, parameters of the arena preset), beside the same EFX set-up rendered
// straight through OpenAL Soft's loopback in the same run: an EAX reverb in an
// effect slot, a source with direct channels sending to it, one buffer queued,
// rendered, unqueued and refilled per block. The ratio is what the kit's
// parameter versions, its buffer ring and its clamps add.

#include "Runtime/Audio/Kit/AudioKitSFXReverb.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr unsigned int kFrames = 1024;
constexpr int kRate = 44100;

std::vector<float> Noise()
{
    std::vector<float> block(kFrames * 2);
    uint32_t state = 12345;
    for (float& sample : block)
    {
        state = state * 1664525u + 1013904223u;
        sample = float(int32_t(state >> 8) - (1 << 23)) / float(1 << 24);
    }
    return block;
}

// Arena: room -1000, room HF -698, decay 7.24 s at HF ratio 0.33,
// reflections -1166 after 0.02 s, reverb 16 after 0.03 s.
const float kArena[AudioKitSFXReverb::kParameterCount] = {0.0f,  -1000.0f, -698.0f, 7.24f,   0.33f, -1166.0f, 0.02f,
                                                          16.0f, 0.03f,    100.0f,  100.0f, 5000.0f, 0.0f,    250.0f};

void BM_KitSFXReverbBlock(benchmark::State& state)
{
    AudioKitSFXReverb reverb(kRate);
    for (int i = 0; i < AudioKitSFXReverb::kParameterCount; ++i)
        reverb.SetParameter(i, kArena[i]);
    const std::vector<float> in = Noise();
    std::vector<float> out(in.size());
    if (!reverb.Process(in.data(), out.data(), kFrames, 2))
    {
        state.SkipWithError("the reverb's device could not be made");
        return;
    }
    for (auto _ : state)
    {
        reverb.Process(in.data(), out.data(), kFrames, 2);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
}
BENCHMARK(BM_KitSFXReverbBlock)->Unit(benchmark::kMicrosecond);

void BM_RawOpenALReverbBlock(benchmark::State& state)
{
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (device == nullptr)
    {
        state.SkipWithError("no loopback device");
        return;
    }
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, kRate, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
                                 ALC_MAX_AUXILIARY_SENDS, 1, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    alcSetThreadContext(context);
    ALuint effect = 0;
    ALuint slot = 0;
    ALuint source = 0;
    ALuint buffer = 0;
    alGenEffects(1, &effect);
    alEffecti(effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
    alEffectf(effect, AL_EAXREVERB_GAIN, AudioKitSFXReverb::ToEFX(1, kArena[1]));
    alEffectf(effect, AL_EAXREVERB_GAINHF, AudioKitSFXReverb::ToEFX(2, kArena[2]));
    alEffectf(effect, AL_EAXREVERB_DECAY_TIME, kArena[3]);
    alEffectf(effect, AL_EAXREVERB_DECAY_HFRATIO, kArena[4]);
    alEffectf(effect, AL_EAXREVERB_REFLECTIONS_GAIN, AudioKitSFXReverb::ToEFX(5, kArena[5]));
    alEffectf(effect, AL_EAXREVERB_REFLECTIONS_DELAY, kArena[6]);
    alEffectf(effect, AL_EAXREVERB_LATE_REVERB_GAIN, AudioKitSFXReverb::ToEFX(7, kArena[7]));
    alEffectf(effect, AL_EAXREVERB_LATE_REVERB_DELAY, kArena[8]);
    alGenAuxiliaryEffectSlots(1, &slot);
    alAuxiliaryEffectSloti(slot, AL_EFFECTSLOT_EFFECT, ALint(effect));
    alGenSources(1, &source);
    alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    alSource3i(source, AL_AUXILIARY_SEND_FILTER, ALint(slot), 0, AL_FILTER_NULL);
    alGenBuffers(1, &buffer);
    const std::vector<float> in = Noise();
    std::vector<float> out(in.size());
    for (auto _ : state)
    {
        alBufferData(buffer, AL_FORMAT_STEREO_FLOAT32, in.data(), ALsizei(in.size() * sizeof(float)), kRate);
        alSourceQueueBuffers(source, 1, &buffer);
        alSourcePlay(source);
        alcRenderSamplesSOFT(device, out.data(), ALCsizei(kFrames));
        alSourceStop(source);
        alSourceUnqueueBuffers(source, 1, &buffer);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
    alDeleteAuxiliaryEffectSlots(1, &slot);
    alDeleteEffects(1, &effect);
    alcSetThreadContext(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
BENCHMARK(BM_RawOpenALReverbBlock)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
