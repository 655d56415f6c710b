// One 1,024-frame stereo block through a script filter's read callback (the
// attach of a thread that is not attached, the copy into the manager's
// filter array, the call of an empty OnAudioFilterRead, the copy back and the
// detach), beside its raw baseline in the same run: a bare
// mono_runtime_invoke of the same method on the same instance with the same
// array, on a thread that stays attached. The block once more on an attached
// thread shows what the attach costs apart. All run on a thread of their
// own, as the kit's mixer thread would, in a started player. Items are
// blocks (or calls).
#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/ScriptAudioBuffers.h"
#include "Runtime/Audio/Kit/AudioKitDSP.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

namespace
{
constexpr unsigned int kFrames = 1024;
constexpr int kChannels = 2;
MonoBehaviour* gBehaviour = nullptr;
AudioKitDSP* gDSP = nullptr;
MonoDomain* gDomain = nullptr;

void RunFilterBlocks(benchmark::State& state)
{
    AudioKitDSPState dspState;
    dspState.instance = gDSP;
    std::vector<float> in(kFrames * kChannels, 0.25f);
    std::vector<float> out(in);
    for (auto _ : state)
    {
        AudioCustomFilterReadCallback(&dspState, in.data(), out.data(), kFrames, kChannels, kChannels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// As on the mixer thread: each block attaches the thread and detaches it.
void BM_ScriptFilterBlock(benchmark::State& state)
{
    RunFilterBlocks(state);
}

// The same block on a thread that stays attached (each block's attach only
// counts up): the copies and look-ups without the attach.
void BM_ScriptFilterBlockOnAttachedThread(benchmark::State& state)
{
    if (AttachToScriptingDomain(gDomain) == nullptr)
    {
        state.SkipWithError("the thread could not attach");
        return;
    }
    RunFilterBlocks(state);
    DetachFromScriptingDomain();
}

void BM_BareRuntimeInvokeOnAttachedThread(benchmark::State& state)
{
    if (AttachToScriptingDomain(gDomain) == nullptr)
    {
        state.SkipWithError("the thread could not attach");
        return;
    }
    MonoArray* array = GetAudioManagerIfExists()->GetScriptBufferPool()->GetFilterBuffer(kFrames * kChannels);
    MonoMethod* method = gBehaviour->GetCachedMethod(kScriptMethodAudioFilterRead);
    MonoObject* instance = gBehaviour->GetInstance();
    int channels = kChannels;
    void* arguments[] = {array, &channels};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(method, instance, arguments, &exception));
        benchmark::DoNotOptimize(exception);
    }
    state.SetItemsProcessed(state.iterations());
    DetachFromScriptingDomain();
}

bool MakeFilter()
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly("ObjectBindingScripts.dll", "", "EmptyAudioFilter");
    if (klass == nullptr)
        return false;
    MonoScript* script = ScriptOfClass(klass);
    // A filter on an object without a source or a listener: its DSP is in no
    // chain, so the mixer never calls it.
    Orvex::GameObject& gameObject = CreateGameObject("Filter", {"Transform"});
    std::string error;
    gBehaviour =
        static_cast<MonoBehaviour*>(AddComponent(gameObject, kClassIDMonoBehaviour, script, &error));
    gDSP = gBehaviour != nullptr ? gBehaviour->GetAudioCustomFilterDSP() : nullptr;
    gDomain = mono_domain_get();
    AudioManager* manager = GetAudioManagerIfExists();
    return gDSP != nullptr && manager != nullptr && manager->GetScriptBufferPool() != nullptr;
}

// Whether a block on a thread of its own reaches the script: the filter array
// then holds the block's samples.
bool BlockReachesTheScript()
{
    MonoArray* array = GetAudioManagerIfExists()->GetScriptBufferPool()->GetFilterBuffer(kFrames * kChannels);
    float* data = reinterpret_cast<float*>(mono_array_addr_with_size(array, sizeof(float), 0));
    std::fill(data, data + kFrames * kChannels, 0.0f);
    std::thread block(
        []
        {
            AudioKitDSPState dspState;
            dspState.instance = gDSP;
            std::vector<float> in(kFrames * kChannels, 0.25f);
            std::vector<float> out(in);
            AudioCustomFilterReadCallback(&dspState, in.data(), out.data(), kFrames, kChannels, kChannels);
        });
    block.join();
    return data[0] == 0.25f && data[kFrames * kChannels - 1] == 0.25f;
}
} // namespace

BENCHMARK(BM_BareRuntimeInvokeOnAttachedThread);
BENCHMARK(BM_ScriptFilterBlock);
BENCHMARK(BM_ScriptFilterBlockOnAttachedThread);

int main(int argc, char** argv)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    // As in the player's main: the main run loop belongs to the main thread,
    // which the mixer thread's attach step tells apart by it.
    GetMainRunLoop();
    if (!StartPlayer(ORVEX_MONO_OBJECTS_TEST_DATA_DIR) || !MakeFilter())
        return 1;
    if (!BlockReachesTheScript())
    {
        std::fprintf(stderr, "a filter block did not reach the script\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    // The main thread stays attached; the blocks run where the mixer would,
    // on a thread the runtime does not know yet.
    std::thread runner([] { benchmark::RunSpecifiedBenchmarks(); });
    runner.join();
    benchmark::Shutdown();
    return 0;
}
