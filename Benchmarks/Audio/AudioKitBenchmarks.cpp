// The audio kit's mixer beside a bare mixing loop of the same voices, timed
// alternately in one benchmark: 8, 32, 128 and 1,280 playing 3D channels
// (mono float sounds, resampled by 1.1, panned, through one group with a
// bypassed DSP), blocks of 1,024 frames mixed on request, 16 blocks a turn.
// Both sides run pinned to the same CPU, one after the other. The kit's side is
// the mixer thread's own CPU time over the blocks (the block plan taken under
// the kit mutex, the voices, the group graph, the hand-over to the output);
// the output is a sink that copies the block, so no OpenAL Soft rendering is
// timed. The bare side is this thread's CPU time over the same blocks of the
// same voices: the stepped position, the same interpolation, two gains per
// voice into an interleaved stereo block that starts at zero.
//
// Counters: kit_us and bare_us per block, ratio (kit over bare, totals of the
// run) and ratio_median (of the iterations' ratios); "realtime" is seconds of
// audio the kit mixes per second of its CPU.

#include "Runtime/Audio/Kit/AudioKitChannel.h"
#include "Runtime/Audio/Kit/AudioKitChannelGroup.h"
#include "Runtime/Audio/Kit/AudioKitDSP.h"
#include "Runtime/Audio/Kit/AudioKitEnvironment.h"
#include "Runtime/Audio/Kit/AudioKitOutput.h"
#include "Runtime/Audio/Kit/AudioKitResult.h"
#include "Runtime/Audio/Kit/AudioKitSound.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr unsigned int kBenchBlockFrames = 1024;
constexpr int kBenchRate = 44100;
constexpr int kBenchSoundFrames = 44100;
// Voices share this many sounds (1,280 sounds of a second each would be 225 MB).
constexpr int kBenchSounds = 8;
// Resampled: every channel steps 1.1 source frames per output frame.
constexpr float kBenchPitch = 1.1f;
// Blocks per side and iteration.
constexpr int kBlocksPerTurn = 16;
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

int64_t ClockNanoseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// What the benchmark and the mixer thread share: the CPU both run on and
// the mixer thread's CPU clock.
struct MixerThreadLink
{
    std::atomic<int> cpu{-1};
    std::atomic<clockid_t> clock{CLOCK_MONOTONIC};
};

void PinCallingThread(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

// Mixes on request and copies each block to the request's buffer. At its
// first block it pins the thread that writes to it (the mixer thread) to the
// benchmark's CPU and tells its CPU clock.
class BenchSinkOutput : public AudioKitOutput
{
public:
    explicit BenchSinkOutput(std::shared_ptr<MixerThreadLink> link) : m_Link(std::move(link)) {}
    int GetNumDrivers(int* count) override
    {
        *count = 1;
        return kAudioKitOK;
    }
    int GetDriverName(int, std::string* name) override
    {
        *name = "Sink";
        return kAudioKitOK;
    }
    int GetDriverSpeakerMode(int, int* speakerMode) override
    {
        *speakerMode = kAudioKitSpeakerModeStereo;
        return kAudioKitOK;
    }
    int Open(int, int outputChannels, int, int* rate) override
    {
        m_Channels = outputChannels;
        *rate = kBenchRate;
        return kAudioKitOK;
    }
    int Write(const float* block, int frames, float* rendered) override
    {
        if (!m_Linked)
        {
            if (const int cpu = m_Link->cpu.load(); cpu >= 0)
                PinCallingThread(cpu);
            clockid_t clock{};
            pthread_getcpuclockid(pthread_self(), &clock);
            m_Link->clock.store(clock);
            m_Linked = true;
        }
        if (rendered != nullptr)
            std::memcpy(rendered, block, size_t(frames) * size_t(m_Channels) * sizeof(float));
        return kAudioKitOK;
    }
    void Close() override {}
    bool MixesOnRequest() const override { return true; }

private:
    std::shared_ptr<MixerThreadLink> m_Link;
    bool m_Linked = false;
    int m_Channels = 2;
};

// The kit with count playing 3D channels, mixing on request.
struct KitVoices
{
    AudioKitSystem* system = nullptr;
    std::shared_ptr<MixerThreadLink> link = std::make_shared<MixerThreadLink>();

    explicit KitVoices(int count, const std::vector<std::vector<float>>& sounds)
    {
        AudioKitOutput::SetDeviceFactory([link = link] { return std::make_unique<BenchSinkOutput>(link); });
        AudioKitSystem::create(&system);
        system->setDSPBufferSize(kBenchBlockFrames, 4);
        system->init(count, 0, nullptr);
        AudioKitOutput::SetDeviceFactory(nullptr);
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
        std::vector<AudioKitSound*> made;
        for (const std::vector<float>& samples : sounds)
        {
            AudioKitCreateSoundInfo info;
            info.length = unsigned(samples.size() * 4);
            info.numChannels = 1;
            info.defaultFrequency = kBenchRate;
            info.format = kAudioKitFormatPCMFloat;
            info.suggestedSoundType = kAudioKitSoundTypeRaw;
            AudioKitSound* sound = nullptr;
            system->createSound(reinterpret_cast<const char*>(samples.data()),
                                kAudioKitOpenMemory | kAudioKit3D | kAudioKitLoopNormal, &info, &sound);
            made.push_back(sound);
        }
        for (int i = 0; i < count; ++i)
        {
            AudioKitChannel channel;
            system->playSound(made[size_t(i % kBenchSounds)], true, &channel);
            channel.setChannelGroup(group);
            channel.setFrequency(kBenchRate * kBenchPitch);
            AudioKitVector position;
            position.x = float(std::cos(i));
            position.z = float(std::sin(i)) * 3.0f;
            channel.set3DAttributes(&position, nullptr);
            channel.setPaused(false);
        }
        system->update();
    }
    ~KitVoices() { system->release(); }
    KitVoices(const KitVoices&) = delete;
    KitVoices& operator=(const KitVoices&) = delete;
};

// The same voices over plain arrays: per voice a position, a step and two
// gains; the same interpolation as the kit's (the next frame only when the
// fraction is not 0) and the same wrap of a looping sound.
struct BareVoices
{
    const std::vector<std::vector<float>>& sounds;
    std::vector<double> positions;
    std::vector<float> left;
    std::vector<float> right;
    double step = double(float(kBenchRate * kBenchPitch)) / kBenchRate;

    BareVoices(int count, const std::vector<std::vector<float>>& voiceSounds)
        : sounds(voiceSounds), positions(size_t(count), 0.0), left(size_t(count)), right(size_t(count))
    {
        for (int i = 0; i < count; ++i)
        {
            left[size_t(i)] = 0.3f + 0.4f * float(i % 7) / 7.0f;
            right[size_t(i)] = 0.7f - 0.4f * float(i % 5) / 5.0f;
        }
    }

    void MixBlock(float* out)
    {
        std::fill(out, out + kBenchBlockFrames * 2, 0.0f);
        const size_t count = positions.size();
        for (size_t c = 0; c < count; ++c)
        {
            const float* sound = sounds[c % kBenchSounds].data();
            const uint64_t length = sounds[c % kBenchSounds].size();
            const double end = double(length);
            const float gainLeft = left[c];
            const float gainRight = right[c];
            double position = positions[c];
            for (unsigned int i = 0; i < kBenchBlockFrames; ++i)
            {
                const uint64_t index = uint64_t(position);
                const float fraction = float(position - double(index));
                const uint64_t next = index + 1 < length ? index + 1 : 0;
                const float a = sound[index];
                const float b = fraction != 0.0f ? sound[next] : a;
                const float sample = a + (b - a) * fraction;
                out[i * 2] += sample * gainLeft;
                out[i * 2 + 1] += sample * gainRight;
                position += step;
                if (position >= end)
                    position = std::fmod(position, end);
            }
            positions[c] = position;
        }
    }
};

void BM_KitMixBesideBareLoop(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<std::vector<float>> sounds;
    for (int i = 0; i < kBenchSounds; ++i)
        sounds.push_back(BenchSine(i));
    cpu_set_t allowed;
    pthread_getaffinity_np(pthread_self(), sizeof(allowed), &allowed);
    const int cpu = sched_getcpu();
    PinCallingThread(cpu);
    KitVoices kit(count, sounds);
    kit.link->cpu.store(cpu);
    BareVoices bare(count, sounds);
    std::vector<float> kitOut(size_t(kBenchBlockFrames) * 2 * kBlocksPerTurn);
    std::vector<float> bareOut(size_t(kBenchBlockFrames) * 2);
    // One turn each first: the mixer's buffers and the clock are in place.
    kit.system->renderLoopback(kitOut.data(), kBenchBlockFrames * kBlocksPerTurn);
    for (int block = 0; block < kBlocksPerTurn; ++block)
        bare.MixBlock(bareOut.data());
    const clockid_t mixerClock = kit.link->clock.load();

    int64_t kitTotal = 0;
    int64_t bareTotal = 0;
    std::vector<double> ratios;
    for (auto _ : state)
    {
        const int64_t kitStart = ClockNanoseconds(mixerClock);
        kit.system->renderLoopback(kitOut.data(), kBenchBlockFrames * kBlocksPerTurn);
        const int64_t kitTime = ClockNanoseconds(mixerClock) - kitStart;
        benchmark::DoNotOptimize(kitOut.data());

        const int64_t bareStart = ClockNanoseconds(CLOCK_THREAD_CPUTIME_ID);
        for (int block = 0; block < kBlocksPerTurn; ++block)
        {
            bare.MixBlock(bareOut.data());
            benchmark::DoNotOptimize(bareOut.data());
            benchmark::ClobberMemory();
        }
        const int64_t bareTime = ClockNanoseconds(CLOCK_THREAD_CPUTIME_ID) - bareStart;

        kitTotal += kitTime;
        bareTotal += bareTime;
        ratios.push_back(double(kitTime) / double(std::max<int64_t>(bareTime, 1)));
        state.SetIterationTime(double(kitTime) * 1e-9);
    }
    const double blocks = double(state.iterations()) * kBlocksPerTurn;
    state.counters["kit_us"] = double(kitTotal) * 1e-3 / blocks;
    state.counters["bare_us"] = double(bareTotal) * 1e-3 / blocks;
    state.counters["ratio"] = double(kitTotal) / double(std::max<int64_t>(bareTotal, 1));
    std::nth_element(ratios.begin(), ratios.begin() + ptrdiff_t(ratios.size() / 2), ratios.end());
    state.counters["ratio_median"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    state.counters["realtime"] = blocks * kBlockSeconds / std::max(double(kitTotal) * 1e-9, 1e-12);
    pthread_setaffinity_np(pthread_self(), sizeof(allowed), &allowed);
}
BENCHMARK(BM_KitMixBesideBareLoop)->Arg(8)->Arg(32)->Arg(128)->Arg(1280)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    AudioKitEnvironment::UseNullDeviceUnlessSet();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
