// C# calls per second through the Transform bindings in a started player:
// transform.Position read and written back, and MoveBy, beside the same
// operations called directly on the native Transform in the same run (the
// raw baselines).
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
const int kCallsPerLoop = 10000;
Transform* gTransform = nullptr;
MonoObject* gWrapper = nullptr;
const Vector3f kStep(1e-3F, 0.0F, 0.0F);

void RunScriptLoop(benchmark::State& state, const char* method)
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly("ObjectBindingScripts.dll", "", "TransformChecks");
    MonoMethod* loop = klass != nullptr ? mono_class_get_method_from_name(klass, method, 2) : nullptr;
    if (loop == nullptr)
    {
        state.SkipWithError("loop method missing");
        return;
    }
    int count = kCallsPerLoop;
    void* arguments[] = {gWrapper, &count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, arguments, &exception));
        if (exception != nullptr)
        {
            state.SkipWithError("the loop raised");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_ScriptPositionGetSet(benchmark::State& state)
{
    RunScriptLoop(state, "PositionGetSetCalls");
}

void BM_NativePositionGetSet(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (int i = 0; i < kCallsPerLoop; ++i)
            gTransform->SetPosition(gTransform->GetPosition());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_ScriptMoveBy(benchmark::State& state)
{
    RunScriptLoop(state, "MoveByCalls");
}

// MoveBy in the transform's own space, as the compiled member does it.
void BM_NativeMoveBy(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (int i = 0; i < kCallsPerLoop; ++i)
            gTransform->SetPosition(gTransform->GetPosition() + gTransform->TransformDirection(kStep));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
} // namespace

BENCHMARK(BM_NativePositionGetSet);
BENCHMARK(BM_ScriptPositionGetSet);
BENCHMARK(BM_NativeMoveBy);
BENCHMARK(BM_ScriptMoveBy);

int main(int argc, char** argv)
{
    if (!StartPlayer(ORVEX_MONO_OBJECTS_TEST_DATA_DIR))
        return 1;
    // A child of a turned parent, so that the world pose goes through the
    // hierarchy.
    Orvex::GameObject& parent = CreateGameObject("Parent", {"Transform"});
    Orvex::GameObject& child = CreateGameObject("Child", {"Transform"});
    parent.QueryTransform()->SetLocalRotation(EulerToQuaternion(Vector3f(0.0F, 0.5F, 0.0F)));
    gTransform = child.QueryTransform();
    gTransform->SetParent(parent.QueryTransform(), kNoSetParentOption);
    gWrapper = ScriptingObjectOf(gTransform);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
