// The audio kit's mixer: 32 and 100 playing 3D channels (mono, resampled,
// panned, through one group with a bypassed DSP), blocks of 1,024 frames
// mixed on request through the loopback output. Beside it, in the same run,
// the bare loop: the same interpolated multiply-adds over the same buffers,
// without handles, lock, graph or output. Times are wall-clock (the kit
// mixes on its mixer thread). The real-time factor is the block time over the
// 23.2 ms that 1,024 frames last at 44.1 kHz; the counter "realtime" is its
// inverse, seconds of audio mixed per second.

#include "Runtime/Audio/Kit/AudioKitChannel.h"
#include "Runtime/Audio/Kit/AudioKitChannelGroup.h"
#include "Runtime/Audio/Kit/AudioKitDSP.h"
#include "Runtime/Audio/Kit/AudioKitEnvironment.h"
#include "Runtime/Audio/Kit/AudioKitSound.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr unsigned int kBenchBlockFrames = 1024;
constexpr int kBenchRate = 44100;
constexpr int kBenchSoundFrames = 44100;
// Resampled: every channel steps 1.1 source frames per output frame.
constexpr float kBenchPitch = 1.1f;
constexpr double kBlockSeconds = double(kBenchBlockFrames) / kBenchRate;

std::vector<float> BenchSine(int index)
{
    std::vector<float> samples(kBenchSoundFrames);
    for (int i = 0; i < kBenchSoundFrames; ++i)
        samples[size_t(i)] = 0.01f * float(std::sin(2.0 * 3.14159265358979 * (200 + 10 * index) * i / kBenchRate));
    return samples;
}

int BenchPassRead(AudioKitDSPState*, float*, float*, unsigned int, int, int)
{
    return 0;
}

void ReportRealTime(benchmark::State& state)
{
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * kBlockSeconds, benchmark::Counter::kIsRate);
}

void BM_KitMix3DChannels(benchmark::State& state)
{
    const int count = int(state.range(0));
    AudioKitSystem* system = nullptr;
    AudioKitSystem::create(&system);
    system->setOutput(kAudioKitOutputLoopback);
    system->setDSPBufferSize(kBenchBlockFrames, 4);
    system->init(count, 0, nullptr);
    AudioKitChannelGroup* master = nullptr;
    AudioKitChannelGroup* group = nullptr;
    system->getMasterChannelGroup(&master);
    system->createChannelGroup("bench", &group);
    master->addGroup(group);
    AudioKitDSPDescription description;
    description.read = BenchPassRead;
    AudioKitDSP* dsp = nullptr;
    system->createDSP(&description, &dsp);
    dsp->setBypass(true);
    group->addDSP(dsp);
    for (int i = 0; i < count; ++i)
    {
        const std::vector<float> samples = BenchSine(i);
        AudioKitCreateSoundInfo info;
        info.length = unsigned(samples.size() * 4);
        info.numChannels = 1;
        info.defaultFrequency = kBenchRate;
        info.format = kAudioKitFormatPCMFloat;
        info.suggestedSoundType = kAudioKitSoundTypeRaw;
        AudioKitSound* sound = nullptr;
        system->createSound(reinterpret_cast<const char*>(samples.data()),
                            kAudioKitOpenMemory | kAudioKit3D | kAudioKitLoopNormal, &info, &sound);
        AudioKitChannel channel;
        system->playSound(sound, true, &channel);
        channel.setChannelGroup(group);
        channel.setFrequency(kBenchRate * kBenchPitch);
        AudioKitVector position;
        position.x = float(std::cos(i));
        position.z = float(std::sin(i)) * 3.0f;
        channel.set3DAttributes(&position, nullptr);
        channel.setPaused(false);
    }
    std::vector<float> out(kBenchBlockFrames * 2);
    for (auto _ : state)
    {
        system->renderLoopback(out.data(), kBenchBlockFrames);
        benchmark::DoNotOptimize(out.data());
    }
    ReportRealTime(state);
    system->release();
}
BENCHMARK(BM_KitMix3DChannels)->Arg(32)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The raw baseline: per channel a stepped, interpolated read and two
// multiply-adds per frame into the stereo block.
void BM_BareMixLoop(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<std::vector<float>> sounds;
    std::vector<double> positions(size_t(count), 0.0);
    const std::vector<float> left(static_cast<size_t>(count), 0.6f), right(static_cast<size_t>(count), 0.8f);
    for (int i = 0; i < count; ++i)
        sounds.push_back(BenchSine(i));
    std::vector<float> out(kBenchBlockFrames * 2);
    for (auto _ : state)
    {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int c = 0; c < count; ++c)
        {
            const std::vector<float>& sound = sounds[size_t(c)];
            double position = positions[size_t(c)];
            for (unsigned int i = 0; i < kBenchBlockFrames; ++i)
            {
                const size_t index = size_t(position);
                const float fraction = float(position - double(index));
                const size_t next = index + 1 < sound.size() ? index + 1 : 0;
                const float sample = sound[index] + (sound[next] - sound[index]) * fraction;
                out[i * 2] += sample * left[size_t(c)];
                out[i * 2 + 1] += sample * right[size_t(c)];
                position += kBenchPitch;
                if (position >= double(sound.size()))
                    position -= double(sound.size());
            }
            positions[size_t(c)] = position;
        }
        benchmark::DoNotOptimize(out.data());
    }
    ReportRealTime(state);
}
BENCHMARK(BM_BareMixLoop)->Arg(32)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    AudioKitEnvironment::UseNullDeviceUnlessSet();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
