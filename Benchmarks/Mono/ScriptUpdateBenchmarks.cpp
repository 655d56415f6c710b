// The Update pass of the behaviour manager over 10 000 script behaviours,
// beside its raw baseline: a bare loop that calls the same Update of the same
// managed instances, with the same call the behaviour makes (the direct-call
// entry, or the runtime's invocation when direct calls are off). The goal is
// at most 1.3 times the baseline.
//
// And what the engine's inlining filter costs a direct call: a bare loop over
// the engine's direct-call entry of a one-line Update, which cannot throw and
// so needs no frame of its own (the filter keeps out of line only script
// methods that can throw, so that what they throw is logged at their own
// line), timed alternately with a bare loop over the runtime's own entry of
// the same Update made as without the filter, into which the runtime inlines
// the method. The goal is at most 1.05 times the baseline.
#include "Benchmarks/Support/AlternatingBaseline.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
const int kBehaviourCount = 10000;

struct Population
{
    MonoScript* script = nullptr;
    std::vector<MonoBehaviour*> behaviours;
    std::vector<MonoObject*> instances;
};

Population gDirect;
Population gInvoked;

// Binds a script of UpdateCounter (its cache built with the current
// direct-call flag) and adds the behaviours, each on an active game object of
// its own, to the Update manager.
Population Populate()
{
    Population population;
    population.script =
        static_cast<MonoScript*>(Object::Produce(kClassIDMonoScript, 0, kMemBaseObject, kCreateObjectDefault));
    population.script->SetClassNames("UpdateCounter", "", "GameScripts.dll");
    population.script->RebuildFromStoredNames();
    for (int index = 0; index < kBehaviourCount; ++index)
    {
        Orvex::GameObject* gameObject = static_cast<Orvex::GameObject*>(
            Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->Reset();
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
            Object::Produce(kClassIDMonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(population.script));
        gameObject->Activate();
        population.behaviours.push_back(behaviour);
        population.instances.push_back(behaviour->GetInstance());
    }
    return population;
}

// Only one population is in the manager at a time.
void Enable(Population& active, Population& idle)
{
    for (MonoBehaviour* behaviour : idle.behaviours)
        behaviour->SetEnabled(false);
    for (MonoBehaviour* behaviour : active.behaviours)
        behaviour->SetEnabled(true);
    GetBehaviourManager().IntegrateLists();
}

typedef void (*UpdateEntry)(MonoObject* instance, MonoException** exception);

void BM_BareLoopDirectEntry(benchmark::State& state)
{
    Enable(gDirect, gInvoked);
    UpdateEntry entry = reinterpret_cast<UpdateEntry>(gDirect.script->GetCompiledEntry(kScriptMethodUpdate));
    for (auto _ : state)
    {
        for (MonoObject* instance : gDirect.instances)
        {
            MonoException* exception = nullptr;
            entry(instance, &exception);
            benchmark::DoNotOptimize(exception);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}

void BM_UpdatePassDirectEntry(benchmark::State& state)
{
    Enable(gDirect, gInvoked);
    for (auto _ : state)
        GetBehaviourManager().Update();
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}

void BM_BareLoopRuntimeInvoke(benchmark::State& state)
{
    Enable(gInvoked, gDirect);
    MonoMethod* update = gInvoked.script->GetCachedMethod(kScriptMethodUpdate);
    for (auto _ : state)
    {
        for (MonoObject* instance : gInvoked.instances)
        {
            MonoObject* exception = nullptr;
            mono_runtime_invoke(update, instance, nullptr, &exception);
            benchmark::DoNotOptimize(exception);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}

void BM_UpdatePassRuntimeInvoke(benchmark::State& state)
{
    Enable(gInvoked, gDirect);
    for (auto _ : state)
        GetBehaviourManager().Update();
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}

// The runtime's own entry of the parameterless Update of the test scripts'
// class, made while no image counts as a script's, so that the runtime
// inlines the method into it as it would without the engine's filter.
void* MakeInlinedEntry(const char* className)
{
    MonoManager& manager = GetMonoManager();
    std::vector<MonoImage*> scriptImages;
    for (int index = 1; index < manager.GetImageCount(); ++index)
    {
        if (manager.GetImage(index) != nullptr)
            scriptImages.push_back(manager.GetImage(index));
    }
    MonoClass* klass = manager.FindClassInAssembly("GameScripts.dll", "", className);
    MonoMethod* update = klass != nullptr ? FindParameterlessInstanceMethod(klass, "Update") : nullptr;
    SetScriptImages({});
    void* entry = update != nullptr ? mono_method_get_unmanaged_thunk(update) : nullptr;
    SetScriptImages(scriptImages);
    return entry;
}

// Instances of the two classes, made in turn, so that neither loop walks
// memory laid out better than the other's.
void MakeInstances(std::vector<MonoObject*>& direct, std::vector<MonoObject*>& inlined)
{
    MonoManager& manager = GetMonoManager();
    MonoClass* directClass = manager.FindClassInAssembly("GameScripts.dll", "", "UpdateCounter");
    MonoClass* inlinedClass = manager.FindClassInAssembly("GameScripts.dll", "", "InlinedUpdateCounter");
    for (int index = 0; index < kBehaviourCount; ++index)
    {
        direct.push_back(mono_object_new(mono_domain_get(), directClass));
        inlined.push_back(mono_object_new(mono_domain_get(), inlinedClass));
    }
}

void CallEach(UpdateEntry entry, const std::vector<MonoObject*>& instances)
{
    for (MonoObject* instance : instances)
    {
        MonoException* exception = nullptr;
        entry(instance, &exception);
        benchmark::DoNotOptimize(exception);
    }
}

void BM_DirectEntryBesideInlinedEntry(benchmark::State& state)
{
    UpdateEntry direct = reinterpret_cast<UpdateEntry>(gDirect.script->GetCompiledEntry(kScriptMethodUpdate));
    UpdateEntry inlined = reinterpret_cast<UpdateEntry>(MakeInlinedEntry("InlinedUpdateCounter"));
    if (direct == nullptr || inlined == nullptr)
    {
        state.SkipWithError("an entry could not be made");
        return;
    }
    // The instances are held by the runtime's handles for the whole run.
    std::vector<MonoObject*> directInstances;
    std::vector<MonoObject*> inlinedInstances;
    MakeInstances(directInstances, inlinedInstances);
    std::vector<uint32_t> handles;
    for (MonoObject* instance : directInstances)
        handles.push_back(mono_gchandle_new(instance, true));
    for (MonoObject* instance : inlinedInstances)
        handles.push_back(mono_gchandle_new(instance, true));
    AlternatingBaseline timing;
    for (auto _ : state)
        timing.Run([&] { CallEach(direct, directInstances); }, [&] { CallEach(inlined, inlinedInstances); });
    timing.Report(state, kBehaviourCount, "direct_ns", "inlined_ns");
    for (uint32_t handle : handles)
        mono_gchandle_free(handle);
}
} // namespace

BENCHMARK(BM_BareLoopDirectEntry);
BENCHMARK(BM_UpdatePassDirectEntry);
BENCHMARK(BM_BareLoopRuntimeInvoke);
BENCHMARK(BM_UpdatePassRuntimeInvoke);
BENCHMARK(BM_DirectEntryBesideInlinedEntry)->Repetitions(5);

int main(int argc, char** argv)
{
    if (!StartTestScriptingRuntime({MonoTestManagedFolder()}))
        return 1;
    MakeLoadedMonoManager(MonoTestDataFolder(), DefaultTestAssemblyNames());
    CreateBehaviourManagers();
    SetScriptingDirectCallsEnabled(true);
    gDirect = Populate();
    SetScriptingDirectCallsEnabled(false);
    gInvoked = Populate();
    if (gDirect.script->GetCompiledEntry(kScriptMethodUpdate) == nullptr ||
        gInvoked.script->GetCompiledEntry(kScriptMethodUpdate) != nullptr || gDirect.instances.front() == nullptr)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
