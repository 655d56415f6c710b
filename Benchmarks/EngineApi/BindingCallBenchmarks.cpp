// Internal calls per second from C#: a loop in a script that compares two
// engine-object wrappers through the Object equality binding (each call
// converts both wrappers to their engine object), beside the same loop calling
// an empty managed method with the same arguments (the raw baseline).
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"
#include "Benchmarks/EngineApi/EngineApiBenchmarkRuntime.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
const int kCallsPerLoop = 10000;
MonoObject* gWrapper = nullptr;

void RunLoop(benchmark::State& state, const char* method)
{
    MonoMethod* loop = ScriptMethod(ScriptClass("CallLoops"), method);
    int count = kCallsPerLoop;
    void* arguments[] = {gWrapper, &count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, arguments, &exception));
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_EmptyManagedMethod(benchmark::State& state)
{
    RunLoop(state, "ThroughManaged");
}

void BM_InternalCallConvertingWrappers(benchmark::State& state)
{
    RunLoop(state, "ThroughBinding");
}
} // namespace

BENCHMARK(BM_EmptyManagedMethod);
BENCHMARK(BM_InternalCallConvertingWrappers);

int main(int argc, char** argv)
{
    if (!StartEngineApiBenchmarkRuntime(ORVEX_ENGINE_API_TEST_DATA_DIR, "EngineApiScripts.dll"))
        return 1;
    ObjectHandle<TextAsset> asset = ProduceForTest<TextAsset>();
    gWrapper = ScriptingObjectOf(asset.get());
    if (gWrapper == nullptr)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
