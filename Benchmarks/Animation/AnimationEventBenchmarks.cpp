// One animation event with a float argument delivered to one script
// behaviour on an animated game object, beside its raw baseline in the same
// run: a bare mono_runtime_invoke of the same method on the same instance
// with the same argument.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEventFiring.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <benchmark/benchmark.h>

#include <mono/metadata/object.h>

namespace
{
// Populate() fills these once before any benchmark runs; both benchmarks then use the same
// instance, method and event.
Animation* gAnimation = nullptr;
MonoObject* gInstance = nullptr;
MonoMethod* gMethod = nullptr;
AnimationEvent gEvent;
AnimationState* gState = nullptr;

// Needs the scripting runtime, the loaded assemblies and the behaviour managers in place. Returns
// false if the script instance or its method is missing, and main then stops before measuring.
bool Populate()
{
    MonoScript* script =
        static_cast<MonoScript*>(Object::Produce(kClassIDMonoScript, 0, kMemBaseObject, kCreateObjectDefault));
    script->SetClassNames("AnimationEventTarget", "", "GameScripts.dll");
    // Works from the names stored by the line above, so the order matters.
    script->RebuildFromStoredNames();
    auto* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    auto* behaviour =
        static_cast<MonoBehaviour*>(Object::Produce(kClassIDMonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->AddComponentInternal(behaviour);
    behaviour->SetScript(PPtr<MonoScript>(script));
    gAnimation = static_cast<Animation*>(Object::Produce(kClassIDAnimation, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->AddComponentInternal(gAnimation);
    gameObject->Activate();
    // Read only after the script is assigned and the object activated.
    gInstance = behaviour->GetInstance();
    gMethod = behaviour->FindMethod("OnBeat");
    // The same name as in FindMethod above, so the event and the bare invoke reach the same
    // method.
    gEvent.functionName = "OnBeat";
    gEvent.floatParameter = 0.5F;
    // Never deleted: the event benchmark dereferences it in every iteration.
    gState = new AnimationState();
    return gInstance != nullptr && gMethod != nullptr;
}

void BM_FireAnimationEvent(benchmark::State& run)
{
    for (auto _ : run)
        benchmark::DoNotOptimize(FireAnimationEvent(gEvent, *gState, gAnimation));
    run.SetItemsProcessed(run.iterations());
}

void BM_BareRuntimeInvoke(benchmark::State& run)
{
    for (auto _ : run)
    {
        MonoObject* exception = nullptr;
        // Mono takes value-type arguments by address, hence a pointer to the float and not the
        // float itself.
        void* arguments[] = {&gEvent.floatParameter};
        // With an exception slot passed, Mono stores a managed exception there; the slot is
        // cleared before every call.
        benchmark::DoNotOptimize(mono_runtime_invoke(gMethod, gInstance, arguments, &exception));
        benchmark::DoNotOptimize(exception);
    }
    run.SetItemsProcessed(run.iterations());
}
} // namespace

BENCHMARK(BM_BareRuntimeInvoke);
BENCHMARK(BM_FireAnimationEvent);

// Written out instead of BENCHMARK_MAIN because the runtime and the scene must exist before the
// benchmarks run. The steps build on each other: runtime, assemblies, behaviour managers, then the
// objects.
int main(int argc, char** argv)
{
    if (!StartTestScriptingRuntime({MonoTestManagedFolder()}))
        return 1;
    MakeLoadedMonoManager(MonoTestDataFolder(), DefaultTestAssemblyNames());
    CreateBehaviourManagers();
    if (!Populate())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
