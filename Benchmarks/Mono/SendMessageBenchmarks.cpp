// One script message sent to 1 000 game objects, each with one script
// behaviour whose method takes the message, beside its raw baseline: a bare
// loop that calls the same method of the same managed instances through its
// unmanaged thunk (the direct-call entry the message send uses too).
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjectUtility.h"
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
const int kGameObjectCount = 1000;
// A parameterless method of UpdateCounter, sent as a message.
const char kMessage[] = "Update";

std::vector<Orvex::GameObject*> gGameObjects;
std::vector<MonoObject*> gInstances;
MonoMethod* gMethod = nullptr;

bool Populate()
{
    MonoScript* script =
        static_cast<MonoScript*>(Object::Produce(kClassIDMonoScript, 0, kMemBaseObject, kCreateObjectDefault));
    script->SetClassNames("UpdateCounter", "", "GameScripts.dll");
    script->RebuildFromStoredNames();
    for (int index = 0; index < kGameObjectCount; ++index)
    {
        Orvex::GameObject* gameObject = static_cast<Orvex::GameObject*>(
            Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->Reset();
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
            Object::Produce(kClassIDMonoBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->AddComponentInternal(behaviour);
        behaviour->SetScript(PPtr<MonoScript>(script));
        gameObject->Activate();
        gGameObjects.push_back(gameObject);
        gInstances.push_back(behaviour->GetInstance());
        gMethod = behaviour->FindMethod(kMessage);
    }
    return gMethod != nullptr && gInstances.front() != nullptr;
}

typedef void (*VoidEntry)(MonoObject* instance, MonoException** exception);

void BM_BareLoopThunk(benchmark::State& state)
{
    VoidEntry entry = reinterpret_cast<VoidEntry>(GetMethodCompiledEntry(mono_domain_get(), gMethod));
    for (auto _ : state)
    {
        for (MonoObject* instance : gInstances)
        {
            MonoException* exception = nullptr;
            entry(instance, &exception);
            benchmark::DoNotOptimize(exception);
        }
    }
    state.SetItemsProcessed(state.iterations() * kGameObjectCount);
}

void BM_SendScriptMessage(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (Orvex::GameObject* gameObject : gGameObjects)
            benchmark::DoNotOptimize(SendScriptMessage(*gameObject, kMessage, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * kGameObjectCount);
}
} // namespace

BENCHMARK(BM_BareLoopThunk);
BENCHMARK(BM_SendScriptMessage);

int main(int argc, char** argv)
{
    if (!StartTestScriptingRuntime({MonoTestManagedFolder()}))
        return 1;
    MakeLoadedMonoManager(MonoTestDataFolder(), DefaultTestAssemblyNames());
    CreateBehaviourManagers();
    SetScriptingDirectCallsEnabled(true);
    if (!Populate() || GetMethodCompiledEntry(mono_domain_get(), gMethod) == nullptr)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
