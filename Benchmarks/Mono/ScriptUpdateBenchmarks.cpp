// The Update pass of the behaviour manager over 10 000 script behaviours,
// beside its raw baseline: a bare loop that calls the same Update of the same
// managed instances, with the same call the behaviour makes (the direct-call
// entry, or the runtime's invocation when direct calls are off). The goal is
// at most 1.3 times the baseline.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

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
} // namespace

BENCHMARK(BM_BareLoopDirectEntry);
BENCHMARK(BM_UpdatePassDirectEntry);
BENCHMARK(BM_BareLoopRuntimeInvoke);
BENCHMARK(BM_UpdatePassRuntimeInvoke);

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
