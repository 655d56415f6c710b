// The per-frame audio update of 100 playing 3D sources (their transforms
// moved, their channel updates and the kit's update with the rolloff
// callback), beside a bare loop of the same work over plain arrays: the
// positions written and read back, the velocities, the cone orientations,
// the pan level and spread, and under one lock the rolloff, panning, cone and
// Doppler of every channel (the kit panner's arithmetic, called directly).

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Kit/AudioKitEnvironment.h"
#include "Runtime/Audio/Kit/AudioKitLoopbackOutput.h"
#include "Runtime/Audio/Kit/AudioKitPanner.h"
#include "Runtime/Audio/Kit/AudioKitSystem.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/RegisterAllClasses.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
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

// The same work over plain arrays, each result computed once: what the
// sources and the kit keep in their objects, behind their handles and their
// per-call locks.
struct BareSource
{
    Vector3f position;
    Vector3f last;
    Quaternionf rotation = Quaternionf::identity;
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    // The single-key pan level and spread curves' values.
    float panLevel = 1.0f;
    float spread = 0.0f;
    AudioKitPanInput pan;
    AudioKitPanResult gains;
};

void BareLoop(benchmark::State& state)
{
    std::vector<BareSource> sources(kSourceCount);
    for (BareSource& source : sources)
    {
        source.pan.is3D = true;
        source.pan.channels = 1;
    }
    AudioKitListener listener;
    const Vector3f listenerPosition(0.0f, 0.0f, 0.0f);
    AudioKit3DSettings settings;
    std::mutex kitMutex;
    // As the time manager's 1 / delta time; a value the compiler cannot fold.
    volatile float inverseDeltaSource = 50.0f;
    const float inverseDelta = inverseDeltaSource;
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 0.01f;
        for (int i = 0; i < kSourceCount; ++i)
            sources[size_t(i)].position = Vector3f(float(i) + t, 1.0f, float(i % 10));
        for (BareSource& source : sources)
        {
            const Vector3f velocity = (source.position - source.last) * inverseDelta;
            source.last = source.position;
            const Vector3f orientation = NormalizeSafe(QuaternionToEuler(source.rotation));
            source.pan.coneOrientation = AudioKitPanner::Sanitize(AudioKitVector{orientation.x, orientation.y, orientation.z});
            source.pan.position =
                AudioKitPanner::Sanitize(AudioKitVector{source.position.x, source.position.y, source.position.z});
            source.pan.velocity = AudioKitPanner::Sanitize(AudioKitVector{velocity.x, velocity.y, velocity.z});
            const float n = Magnitude(source.position - listenerPosition) / source.maxDistance;
            benchmark::DoNotOptimize(n);
            source.pan.panLevel = source.panLevel;
            source.pan.spread = 360.0f * source.spread;
        }
        {
            std::lock_guard<std::mutex> lock(kitMutex);
            for (BareSource& source : sources)
            {
                // Logarithmic rolloff at rolloff scale 1, as the sources' callback gives it.
                const float distance = AudioKitPanner::Distance(source.pan.position, listener);
                const float rolloff = std::clamp(source.minDistance / std::max(distance, 1e-6f), 0.0f, 1.0f);
                source.gains = AudioKitPanner::Compute(source.pan, listener, settings,
                                                       AudioKitPanner::Sanitize(rolloff, 0.0f, 1000.0f, 0.0f));
            }
        }
        benchmark::DoNotOptimize(sources.data());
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
