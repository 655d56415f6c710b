// animation["slide"].time = t from C# in a started player, beside the same
// loop over two empty internal calls with the same arguments (the bindings'
// own cost) and beside Animation::GetState plus AnimationState::SetTime
// called natively.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <string>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

namespace
{
// Times setting an animation state's time by three routes: from C# through the real bindings, from
// C# through empty internal calls, and natively. The two C# routes share RunLoop and differ only
// in the managed method it invokes. main has to start the player, register the empty calls and
// fill the three globals before the library runs the benchmarks, since they read those globals
// without checking them.
const int kCallsPerLoop = 10000;
const char kScripts[] = "ObjectUtilityScripts.dll";
Animation* gAnimation = nullptr;
MonoObject* gAnimationWrapper = nullptr;
MonoObject* gStateWrapper = nullptr;

// Hands back a wrapper made beforehand, so the call costs the crossing into native code but no
// lookup.
MonoObject* EmptyGetState(MonoObject*, MonoString*)
{
    return gStateWrapper;
}

void EmptySetTime(MonoObject*, float)
{
}

// The repetition happens inside the managed method: one invoke covers 10000 calls, so the cost of
// the invoke itself is spread thin over them.
void RunLoop(benchmark::State& state, const char* method)
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly(kScripts, "", "AnimationLoops");
    // The 2 is the parameter count, which is part of the lookup. A missing class and a missing
    // method both end in the null check below.
    MonoMethod* loop = klass != nullptr ? mono_class_get_method_from_name(klass, method, 2) : nullptr;
    if (loop == nullptr)
    {
        state.SkipWithError("loop method missing");
        return;
    }
    int count = kCallsPerLoop;
    // Mono takes a reference argument as the object pointer itself and a value type by its
    // address, hence the wrapper as it is but &count.
    void* arguments[] = {gAnimationWrapper, &count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, arguments, &exception));
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_EmptyInternalCalls(benchmark::State& state)
{
    RunLoop(state, "EmptyCalls");
}

void BM_IndexerTimeSet(benchmark::State& state)
{
    RunLoop(state, "IndexerTimeCalls");
}

void BM_NativeGetStateSetTime(benchmark::State& state)
{
    // Built outside the loop, so that making the string is not timed.
    const std::string name = "slide";
    for (auto _ : state)
    {
        for (int i = 0; i < kCallsPerLoop; ++i)
        {
            // Makes the compiler treat the name as used from outside, so that it cannot lift the
            // lookup out of the loop on the strength of a constant string.
            benchmark::DoNotOptimize(name.data());
            gAnimation->FindState(name)->SetTime(0.5);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
} // namespace

BENCHMARK(BM_EmptyInternalCalls);
BENCHMARK(BM_IndexerTimeSet);
BENCHMARK(BM_NativeGetStateSetTime);

int main(int argc, char** argv)
{
    if (!StartPlayer(ORVEX_MONO_OBJECTS_TEST_DATA_DIR))
        return 1;
    // Mono binds an internal call by its class and method name, so both are registered before a
    // loop that uses them is first invoked.
    mono_add_internal_call("AnimationLoops::EmptyGetState", reinterpret_cast<const void*>(&EmptyGetState));
    mono_add_internal_call("AnimationLoops::EmptySetTime", reinterpret_cast<const void*>(&EmptySetTime));
    // An Animation with two clips; "slide" is the second state, so the
    // lookup compares one name before it finds it.
    Orvex::GameObject& target = CreateGameObject("Animated", {"Transform"});
    std::string error;
    gAnimation = static_cast<Animation*>(AddComponent(target, kClassIDAnimation, nullptr, &error));
    if (gAnimation == nullptr)
        return 1;
    // The order matters: swapping the names would make "slide" the first state and shorten the
    // lookup being measured.
    for (const char* name : {"raise", "slide"})
    {
        auto* clip = static_cast<AnimationClip*>(
            Object::Produce(kClassIDAnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetName(name);
        clip->AfterLoad(kAfterLoadInstantiateOrCode);
        gAnimation->GetClips().push_back(PPtr<AnimationClip>(clip));
    }
    gAnimationWrapper = ScriptingObjectOf(gAnimation);
    // Looked up only after both clips are in the list, as the state comes from them.
    AnimationState* slide = gAnimation->FindState("slide");
    // The wrapper is obtained here, before any timing, through the handle kept in the state.
    gStateWrapper = GetCachedScriptingObject(&slide->GetScriptWrapperHandle(),
                                             GetScriptingClassTable().GetClass(kScriptingAnimationState));
    if (gAnimationWrapper == nullptr || gStateWrapper == nullptr)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
