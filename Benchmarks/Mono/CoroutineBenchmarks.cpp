// 10 000 coroutines that yield null every frame, resumed by the delayed-call
// manager's frame pass, beside their raw baseline: a bare loop calling the
// same MoveNext entry on the same enumerators (and a second one adding the
// get_Current entry the engine reads after each step). Direct-call entries
// are on, as the player runs them.
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

namespace
{
const int kCoroutineCount = 10000;

// Both entry types take the instance first and a slot for a thrown exception last. The casts at
// the end of StartWorld rely on this layout, which the compiler cannot check.
typedef bool (*MoveNextEntry)(MonoObject* instance, MonoException** exception);
typedef MonoObject* (*CurrentEntry)(MonoObject* instance, MonoException** exception);

// One behaviour owning every coroutine; game time on a manual clock, one
// 60th of a second a frame.
struct CoroutineWorld
{
    // SetPlatformClock receives this member's address, so the world must live as long as the clock
    // is installed; gWorld, a global, does.
    ManualPlatformClock clock;
    TimeManager* time = nullptr;
    DelayedCallManager* calls = nullptr;
    MonoBehaviour* behaviour = nullptr;
    std::vector<MonoObject*> enumerators;
    MoveNextEntry moveNext = nullptr;
    CurrentEntry current = nullptr;

    void NextFrame()
    {
        // The clock has to advance first, since Update is what carries the new time into the time
        // manager.
        clock.Advance(1.0 / 60.0);
        time->Update();
    }
};

// Benchmark functions receive only their state, so they share the world through this global, which
// main fills before any of them runs.
CoroutineWorld gWorld;

// The runtime with the shared test scripts, direct-call entries on, and the
// world's coroutines started.
bool StartWorld(CoroutineWorld& world)
{
    if (!StartTestScriptingRuntime({MonoTestManagedFolder()}))
        return false;
    MakeLoadedMonoManager(MonoTestDataFolder(), DefaultTestAssemblyNames());
    CreateBehaviourManagers();
    // Set before the script is built and the coroutines start, so that both happen with direct
    // calls already on.
    SetScriptingDirectCallsEnabled(true);
    world.clock.SetStopped(true);
    SetPlatformClock(&world.clock);
    world.time =
        static_cast<TimeManager*>(Object::Produce(kClassIDTimeManager, 0, kMemBaseObject, kCreateObjectDefault));
    world.time->AfterLoad(kAfterLoadDefault);
    SetGameManager(ManagerContext::kTimeManager, world.time);
    world.calls = static_cast<DelayedCallManager*>(
        Object::Produce(kClassIDDelayedCallManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManager(ManagerContext::kDelayedCallManager, world.calls);
    // Two frames, about 0.033 s of manual clock time, pass before the first coroutine is started.
    world.NextFrame();
    world.NextFrame();

    MonoScript* script =
        static_cast<MonoScript*>(Object::Produce(kClassIDMonoScript, 0, kMemBaseObject, kCreateObjectDefault));
    script->SetClassNames("NullYielder", "", "GameScripts.dll");
    script->RebuildFromStoredNames();
    Orvex::GameObject* gameObject =
        static_cast<Orvex::GameObject*>(Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->Reset();
    world.behaviour =
        static_cast<MonoBehaviour*>(Object::Produce(kClassIDMonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    // The behaviour joins its game object and gets its script before activation, and the managed
    // instance is read only after all three steps.
    gameObject->AddComponentInternal(world.behaviour);
    world.behaviour->SetScript(PPtr<MonoScript>(script));
    gameObject->Activate();
    MonoObject* instance = world.behaviour->GetInstance();
    if (instance == nullptr)
        return false;

    MonoMethod* forever = FindMethodByName(world.behaviour->GetClass(), "Forever", false);
    for (int index = 0; index < kCoroutineCount; ++index)
    {
        MonoObject* exception = nullptr;
        // Each call on the one instance returns an enumerator of its own, so the 10 000 coroutines
        // share a behaviour but no iteration state.
        MonoObject* enumerator = mono_runtime_invoke(forever, instance, nullptr, &exception);
        if (enumerator == nullptr || exception != nullptr)
            return false;
        // A null result fails the whole setup, so after a successful start the vector holds
        // exactly kCoroutineCount enumerators, each also started on the behaviour.
        if (world.behaviour->StartCoroutineManaged(enumerator, forever) == nullptr)
            return false;
        world.enumerators.push_back(enumerator);
    }
    // All enumerators come from the same method and share one class, so the entries looked up on
    // the first serve for every one.
    MonoClass* klass = mono_object_get_class(world.enumerators.front());
    world.moveNext = reinterpret_cast<MoveNextEntry>(
        GetMethodCompiledEntry(mono_domain_get(), FindMethodByName(klass, "MoveNext", false)));
    // Looked up by suffix because a C# iterator implements Current explicitly, which puts the
    // interface's qualified name in front of get_Current and defeats an exact match.
    world.current = reinterpret_cast<CurrentEntry>(
        GetMethodCompiledEntry(mono_domain_get(), FindMethodBySuffix(klass, "get_Current")));
    return world.moveNext != nullptr && world.current != nullptr;
}

void BM_BareMoveNextLoop(benchmark::State& state)
{
    for (auto _ : state)
    {
        // This steps the enumerators directly and leaves the manager's pending calls alone, so the
        // engine benchmark still finds its continuations afterwards. The enumerators keep their
        // state between benchmarks, which works only while they never finish.
        for (MonoObject* enumerator : gWorld.enumerators)
        {
            MonoException* exception = nullptr;
            benchmark::DoNotOptimize(gWorld.moveNext(enumerator, &exception));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCoroutineCount);
}

void BM_BareMoveNextAndCurrentLoop(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (MonoObject* enumerator : gWorld.enumerators)
        {
            MonoException* exception = nullptr;
            benchmark::DoNotOptimize(gWorld.moveNext(enumerator, &exception));
            // Subtracting BM_BareMoveNextLoop's time per item from this one's gives the cost of
            // the get_Current entry.
            benchmark::DoNotOptimize(gWorld.current(enumerator, &exception));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCoroutineCount);
}

// One frame: the clock and the time manager move on, then the frame pass
// resumes every coroutine and schedules its next continuation.
void BM_EngineResumesEveryCoroutine(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Part of the timed work, but it runs once per 10 000 resumes, so its share of the time
        // per item is small.
        gWorld.NextFrame();
        gWorld.calls->Update(kRunDynamicFrameRate);
    }
    // A running coroutine leaves one pending call after each pass, so the count must be exactly 10
    // 000. If one ended, the pass did less work than SetItemsProcessed claims, and the result is
    // reported as an error. Checking after the loop keeps this out of the timing.
    if (gWorld.calls->GetCallCount() != kCoroutineCount)
        state.SkipWithError("a coroutine stopped");
    state.SetItemsProcessed(state.iterations() * kCoroutineCount);
}
} // namespace

// Benchmarks run in the order they are registered, so the bare loops come before the engine pass,
// all on the same enumerators.
BENCHMARK(BM_BareMoveNextLoop);
BENCHMARK(BM_BareMoveNextAndCurrentLoop);
BENCHMARK(BM_EngineResumesEveryCoroutine);

int main(int argc, char** argv)
{
    // The world is built once here and not inside a benchmark, because the library may call a
    // benchmark function several times while it settles on an iteration count. A failed setup
    // exits with 1 before anything is measured.
    if (!StartWorld(gWorld))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
