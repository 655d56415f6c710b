// C# calls per second through the game-object bindings in a started player:
// gameObject.transform from a component, a typed GetComponent and the == null
// test, beside an empty internal call (the raw baseline) in the same run.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <string>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

namespace
{
// Measures how fast C# can reach common game-object operations through the bindings. main builds
// one game object with a Transform and three script behaviours, then stores the script wrappers of
// the object and its Transform in globals. Each benchmark names a C# loop method and a target, and
// RunLoop resolves the method, invokes it once per iteration and counts 10000 calls for each
// invocation. The player, the internal call and the wrappers all have to be ready before the
// benchmarks run.
const int kCallsPerLoop = 10000;
const char kScripts[] = "ObjectBindingScripts.dll";
MonoObject* gGameObject = nullptr;
MonoObject* gTransform = nullptr;

// Has no arguments and no result, so its loop shows the least that a crossing from C# to native
// code costs.
void EmptyCall()
{
}

// Finds a two-parameter static method and calls it with the target and the call count. The lookup
// happens before the timed loop, and a missing class or method marks the benchmark as failed
// instead of invoking a null method.
void RunLoop(benchmark::State& state, const char* className, const char* method, MonoObject* target)
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly(kScripts, "", className);
    MonoMethod* loop = klass != nullptr ? mono_class_get_method_from_name(klass, method, 2) : nullptr;
    if (loop == nullptr)
    {
        state.SkipWithError("loop method missing");
        return;
    }
    int count = kCallsPerLoop;
    // The target is a reference and is passed as it is; count is a value type and is passed by
    // address.
    void* arguments[] = {target, &count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, arguments, &exception));
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_EmptyInternalCall(benchmark::State& state)
{
    // The empty call needs no target, but RunLoop looks for two parameters, so the game object is
    // passed to keep the signature alike.
    RunLoop(state, "NativeProbes", "EmptyCalls", gGameObject);
}

void BM_ComponentGameObjectTransform(benchmark::State& state)
{
    // Starts from the Transform wrapper and not the game object, since the path being timed begins
    // at a component.
    RunLoop(state, "BindingChecks", "TransformCalls", gTransform);
}

void BM_TypedGetComponent(benchmark::State& state)
{
    RunLoop(state, "BindingChecks", "TypedLookups", gGameObject);
}

void BM_EqualsNull(benchmark::State& state)
{
    RunLoop(state, "BindingChecks", "NullTests", gGameObject);
}
} // namespace

BENCHMARK(BM_EmptyInternalCall);
BENCHMARK(BM_ComponentGameObjectTransform);
BENCHMARK(BM_TypedGetComponent);
BENCHMARK(BM_EqualsNull);

int main(int argc, char** argv)
{
    if (!StartPlayer(ORVEX_MONO_OBJECTS_TEST_DATA_DIR))
        return 1;
    mono_add_internal_call("NativeProbes::Empty", reinterpret_cast<const void*>(&EmptyCall));
    // A game object with a Transform, two behaviours before the searched
    // one, and the searched one last.
    Orvex::GameObject& target = CreateGameObject("Target", {"Transform"});
    for (const char* className : {"EnemyAI", "EnemyAI", "Plain"})
    {
        MonoClass* klass = GetMonoManager().FindClassInAssembly(kScripts, "", className);
        std::string error;
        // The null test has to come first: the short circuit keeps a missing class from reaching
        // CreateMonoScriptForClass.
        if (klass == nullptr ||
            AddComponent(target, kClassIDMonoBehaviour, CreateMonoScriptForClass(klass), &error) == nullptr)
            return 1;
    }
    gGameObject = ScriptingObjectOf(&target);
    gTransform = ScriptingObjectOf(target.FindComponent(kClassIDTransform));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
