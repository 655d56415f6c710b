// Audio from C# in a started player: SetData of one second of stereo samples
// beside the native AudioClip::SetData of the same floats, and
// AudioSource.volume set and read beside empty internal calls with the same
// arguments from the same C# loop.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

namespace
{
// Times audio calls from C# against a cheaper counterpart: SetData against the native call on the
// same clip, and the volume property against empty internal calls. main starts the player, makes
// the clip, samples and source, and pins them before the library runs anything; the benchmarks
// then work on those shared objects. Loop finds the managed methods for both main and the
// benchmarks.
const int kVolumeCallsPerLoop = 10000;
const char kScripts[] = "AudioScripts.dll";
MonoObject* gClip = nullptr;
MonoObject* gSamples = nullptr;
MonoObject* gSource = nullptr;
// One handle each for the clip, the samples and the source. The collector does not track plain
// native globals, so without handles it could free or move the objects; pinned handles keep the
// raw pointers valid until the process ends.
uint32_t gHandles[3];

void EmptySetVolume(MonoObject*, float)
{
}

// Returns a constant, so that only the crossing and the passing of a float are timed.
float EmptyGetVolume(MonoObject*)
{
    return 0.0F;
}

// Gives null when the class is missing or has no method of that name with that many parameters.
MonoMethod* Loop(const char* method, int parameters)
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly(kScripts, "", "AudioLoops");
    return klass != nullptr ? mono_class_get_method_from_name(klass, method, parameters) : nullptr;
}

void BM_SetDataSecondOfStereoFromScript(benchmark::State& state)
{
    MonoMethod* loop = Loop("SetDataCalls", 3);
    // A single SetData per invoke: it handles 44100 * 2 * 4 = 352800 bytes, against which the cost
    // of the invoke is small.
    int count = 1;
    void* arguments[] = {gClip, gSamples, &count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(loop, nullptr, arguments, &exception);
    }
    state.SetBytesProcessed(state.iterations() * 44100 * 2 * int64_t(sizeof(float)));
}

void BM_SetDataSecondOfStereoNative(benchmark::State& state)
{
    // Unwraps the managed clip, so both SetData benchmarks write to the same native object.
    AudioClip* clip = ScriptingObjectToObject<AudioClip>(gClip);
    std::vector<float> samples(44100 * 2);
    for (auto _ : state)
    {
        // The length is in frames, not floats: 44100 frames of two channels use all 88200 floats.
        clip->SetData(samples.data(), 44100, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 44100 * 2 * int64_t(sizeof(float)));
}

// One invoke makes 10000 rounds in C#, and both volume benchmarks pass the same arguments, so
// their difference is what the real property costs.
void RunVolumeLoop(benchmark::State& state, const char* method)
{
    MonoMethod* loop = Loop(method, 2);
    int count = kVolumeCallsPerLoop;
    void* arguments[] = {gSource, &count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, arguments, &exception));
    }
    state.SetItemsProcessed(state.iterations() * kVolumeCallsPerLoop);
}

void BM_EmptyInternalCallsWithVolumeArguments(benchmark::State& state)
{
    RunVolumeLoop(state, "EmptyCalls");
}

void BM_VolumeSetAndReadFromScript(benchmark::State& state)
{
    RunVolumeLoop(state, "VolumeCalls");
}
} // namespace

BENCHMARK(BM_SetDataSecondOfStereoNative);
BENCHMARK(BM_SetDataSecondOfStereoFromScript);
BENCHMARK(BM_EmptyInternalCallsWithVolumeArguments);
BENCHMARK(BM_VolumeSetAndReadFromScript);

int main(int argc, char** argv)
{
    // OpenAL Soft reads this variable when it starts, so it is set before the player. The null
    // driver needs no sound device.
    setenv("ALSOFT_DRIVERS", "null", 1);
    if (!StartPlayer(ORVEX_MONO_AUDIO_TEST_DATA_DIR))
        return 1;
    mono_add_internal_call("AudioLoops::EmptySetVolume", reinterpret_cast<const void*>(&EmptySetVolume));
    mono_add_internal_call("AudioLoops::EmptyGetVolume", reinterpret_cast<const void*>(&EmptyGetVolume));
    // Both methods are looked up before either is invoked, because invoking a null method is not
    // allowed.
    MonoMethod* makeClip = Loop("MakeSecondOfStereo", 0);
    MonoMethod* makeSamples = Loop("SecondOfStereoSamples", 0);
    if (makeClip == nullptr || makeSamples == nullptr)
        return 1;
    MonoObject* exception = nullptr;
    gClip = mono_runtime_invoke(makeClip, nullptr, nullptr, &exception);
    gSamples = mono_runtime_invoke(makeSamples, nullptr, nullptr, &exception);
    Orvex::GameObject& player = CreateGameObject("Player", {"Transform", "AudioSource"});
    gSource = ScriptingObjectOf(player.FindComponent(kClassIDAudioSource));
    if (gClip == nullptr || gSamples == nullptr || gSource == nullptr)
        return 1;
    // Held for the run.
    gHandles[0] = mono_gchandle_new(gClip, true);
    gHandles[1] = mono_gchandle_new(gSamples, true);
    gHandles[2] = mono_gchandle_new(gSource, true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
