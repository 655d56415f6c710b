// The per-frame audio update of 100 playing 3D sources (their channel
// updates and the kit's update with the rolloff callback), beside a bare
// loop that computes the same distances, gains and velocities over plain
// arrays.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Kit/AudioKitEnvironment.h"
#include "Runtime/Audio/Kit/AudioKitLoopbackOutput.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/RegisterAllClasses.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr int kSourceCount = 100;
constexpr int kRate = 44100;

AudioManager* gManager = nullptr;
std::vector<AudioSource*> gSources;
std::vector<Transform*> gTransforms;

// A 1 s 16-bit mono WAV of a 440 Hz sine.
std::vector<uint8_t> ToneWAV()
{
    const int frames = kRate;
    std::vector<uint8_t> bytes(44 + frames * 2);
    auto put32 = [&bytes](size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); };
    auto put16 = [&bytes](size_t at, uint16_t value) { std::memcpy(&bytes[at], &value, 2); };
    std::memcpy(&bytes[0], "RIFF", 4);
    put32(4, uint32_t(36 + frames * 2));
    std::memcpy(&bytes[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, kRate);
    put32(28, kRate * 2);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(&bytes[36], "data", 4);
    put32(40, uint32_t(frames * 2));
    for (int i = 0; i < frames; ++i)
        put16(44 + size_t(i) * 2, uint16_t(int16_t(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / kRate))));
    return bytes;
}

void SetUpScene()
{
    AudioKitEnvironment::UseNullDeviceUnlessSet();
    RegisterAllClasses();
    Object::InitializeClassRegistry();
    GetManagerContext().InitClassIDs();
    GetMessageHandler().InitializeMessageIdentifiers();
    TagManager::RegisterDefaultTagsAndLayers();
    AudioManager::InitializeClass();
    AudioListener::InitializeClass();
    AudioSource::InitializeClass();
    CreateBehaviourManagers();
    BuildMessageHandlerTables();
    AudioKitOutput::SetDeviceFactory([] { return std::make_unique<AudioKitLoopbackOutput>(); });
    gManager = static_cast<AudioManager*>(Object::Produce(kClassIDAudioManager, 0, kMemBaseObject, kCreateObjectDefault));
    gManager->Reset();
    SetGameManager(ManagerContext::kAudioManager, gManager);
    gManager->AfterLoad(kAfterLoadDefault);

    static const std::vector<uint8_t> wav = ToneWAV();
    AudioClip* clip =
        static_cast<AudioClip*>(Object::Produce(kClassIDAudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->SetAudioData(wav.data(), wav.size());
    clip->SetType(kAudioKitSoundTypeWAV);
    clip->AfterLoad(kAfterLoadDefault);

    CreateGameObject("Listener", {"Transform", "AudioListener"});
    for (int i = 0; i < kSourceCount; ++i)
    {
        Orvex::GameObject& gameObject = CreateGameObject("Source", {"Transform", "AudioSource"});
        AudioSource* source = static_cast<AudioSource*>(gameObject.FindComponent(kClassIDAudioSource));
        gameObject.QueryTransform()->SetPosition(Vector3f(float(i), 1.0f, float(i % 10)));
        source->SetClip(clip);
        source->SetLoop(true);
        source->Play(0);
        gSources.push_back(source);
        gTransforms.push_back(gameObject.QueryTransform());
    }
    gManager->Update();
}

// The sources' channel updates (as in the frame step) and the kit's update,
// which asks the rolloff callback for every 3D channel.
void SourceFrameUpdate(benchmark::State& state)
{
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 0.01f;
        for (int i = 0; i < kSourceCount; ++i)
            gTransforms[size_t(i)]->SetPosition(Vector3f(float(i) + t, 1.0f, float(i % 10)));
        for (AudioSource* source : gSources)
            source->UpdateChannels();
        gManager->GetSystem()->update();
    }
    state.counters["us_per_frame"] =
        benchmark::Counter(double(state.iterations()) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same distances, logarithmic gains and velocities over plain arrays.
void BareLoop(benchmark::State& state)
{
    std::vector<float> position(kSourceCount * 3), last(kSourceCount * 3), velocity(kSourceCount * 3),
        gain(kSourceCount);
    const float listener[3] = {0.0f, 0.0f, 0.0f};
    const float inverseDelta = 50.0f;
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 0.01f;
        for (int i = 0; i < kSourceCount; ++i)
        {
            float* p = &position[size_t(i) * 3];
            p[0] = float(i) + t;
            p[1] = 1.0f;
            p[2] = float(i % 10);
            float* q = &last[size_t(i) * 3];
            float* v = &velocity[size_t(i) * 3];
            for (int k = 0; k < 3; ++k)
            {
                v[k] = (p[k] - q[k]) * inverseDelta;
                q[k] = p[k];
            }
            const float dx = p[0] - listener[0], dy = p[1] - listener[1], dz = p[2] - listener[2];
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            gain[size_t(i)] = std::clamp(1.0f / std::max(d, 1e-6f), 0.0f, 1.0f);
        }
        benchmark::DoNotOptimize(gain.data());
        benchmark::DoNotOptimize(velocity.data());
        benchmark::ClobberMemory();
    }
    state.counters["us_per_frame"] =
        benchmark::Counter(double(state.iterations()) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(SourceFrameUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareLoop)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    SetUpScene();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AudioKitSystem::StopAllMixers();
    return 0;
}
