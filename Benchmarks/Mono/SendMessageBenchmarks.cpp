// One script message sent to 1 000 game objects, each with one script
// behaviour whose method takes the message, beside its raw baseline: a bare
// loop that calls the same method of the same managed instances through its
// unmanaged thunk (the direct-call entry the message send uses too). The same
// for an engine message whose int reaches the script as the engine's
// NetworkDisconnection (OnDisconnectedFromServer), beside the bare runtime
// invocation of the method with a boxed NetworkDisconnection.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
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

struct Population
{
    std::vector<Orvex::GameObject*> gameObjects;
    std::vector<MonoObject*> instances;
    MonoMethod* method = nullptr;
};

// kGameObjectCount game objects, each with one behaviour of the script class
// whose method is sent.
bool Populate(const char* className, const char* methodName, Population& population)
{
    MonoScript* script =
        static_cast<MonoScript*>(Object::Produce(kClassIDMonoScript, 0, kMemBaseObject, kCreateObjectDefault));
    script->SetClassNames(className, "", "GameScripts.dll");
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
        population.gameObjects.push_back(gameObject);
        population.instances.push_back(behaviour->GetInstance());
        population.method = behaviour->FindMethod(methodName);
    }
    return population.method != nullptr && population.instances.front() != nullptr;
}

Population gUpdate;
Population gDisconnected;

// The engine message reaches the first behaviour's method: its count rises.
bool TheMessageArrives()
{
    MonoObject* instance = gDisconnected.instances.front();
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), "count");
    if (field == nullptr)
        return false;
    SInt32 before = 0;
    SInt32 after = 0;
    mono_field_get_value(instance, field, &before);
    gDisconnected.gameObjects.front()->SendMessageWithArgument(kOnDisconnectedFromServer, MessageData::FromInt(20));
    mono_field_get_value(instance, field, &after);
    return after == before + 1;
}

typedef void (*VoidEntry)(MonoObject* instance, MonoException** exception);

void BM_BareLoopThunk(benchmark::State& state)
{
    VoidEntry entry = reinterpret_cast<VoidEntry>(GetMethodCompiledEntry(mono_domain_get(), gUpdate.method));
    for (auto _ : state)
    {
        for (MonoObject* instance : gUpdate.instances)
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
        for (Orvex::GameObject* gameObject : gUpdate.gameObjects)
            benchmark::DoNotOptimize(SendScriptMessage(*gameObject, kMessage, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * kGameObjectCount);
}

void BM_BareInvokeWithBoxedReason(benchmark::State& state)
{
    MonoClass* reasonClass = GetMonoManager().FindClass("NetworkDisconnection", false);
    for (auto _ : state)
    {
        for (MonoObject* instance : gDisconnected.instances)
        {
            SInt32 reason = 20;
            void* arguments[] = {mono_value_box(mono_domain_get(), reasonClass, &reason)};
            MonoObject* exception = nullptr;
            mono_runtime_invoke(gDisconnected.method, instance, arguments, &exception);
            benchmark::DoNotOptimize(exception);
        }
    }
    state.SetItemsProcessed(state.iterations() * kGameObjectCount);
}

void BM_SendDisconnectedMessage(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (Orvex::GameObject* gameObject : gDisconnected.gameObjects)
            gameObject->SendMessageWithArgument(kOnDisconnectedFromServer, MessageData::FromInt(20));
    }
    state.SetItemsProcessed(state.iterations() * kGameObjectCount);
}
} // namespace

BENCHMARK(BM_BareLoopThunk);
BENCHMARK(BM_SendScriptMessage);
BENCHMARK(BM_BareInvokeWithBoxedReason);
BENCHMARK(BM_SendDisconnectedMessage);

int main(int argc, char** argv)
{
    if (!StartTestScriptingRuntime({MonoTestManagedFolder()}))
        return 1;
    MakeLoadedMonoManager(MonoTestDataFolder(), DefaultTestAssemblyNames());
    CreateBehaviourManagers();
    // The engine messages reach script behaviours through the per-class
    // handler tables.
    MonoBehaviour::InitializeClass();
    BuildMessageHandlerTables();
    SetScriptingDirectCallsEnabled(true);
    if (!Populate("UpdateCounter", kMessage, gUpdate) ||
        GetMethodCompiledEntry(mono_domain_get(), gUpdate.method) == nullptr ||
        !Populate("DisconnectionCounter", "OnDisconnectedFromServer", gDisconnected) || !TheMessageArrives())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
