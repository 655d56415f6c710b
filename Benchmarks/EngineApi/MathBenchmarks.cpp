// Script maths per second: C# loops of Vector3 operations (a sum, a scaling
// and a dot product per round) and of quaternion products in the engine's
// runtime, beside the same loops over the engine's native maths types (the
// raw baseline).
#include "Benchmarks/EngineApi/EngineApiBenchmarkRuntime.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <benchmark/benchmark.h>

#include <mono/metadata/object.h>

namespace
{
// Measures scripted vector and quaternion maths against the same loops written in C++. Every
// benchmark iteration runs one loop of kRoundsPerLoop rounds, and the item count multiplies
// iterations, rounds and operations per round, so managed and native rates can be compared
// directly. The managed side goes through RunManagedLoop, which hands the round count to a C#
// method. main has to start the script runtime first, because the managed benchmarks look up their
// class when they run.
const int kRoundsPerLoop = 10000;

void RunManagedLoop(benchmark::State& state, const char* method, int operationsPerRound)
{
    MonoMethod* loop = ScriptMethod(ScriptClass("MathLoops"), method);
    int count = kRoundsPerLoop;
    // Mono takes a value-type argument as a pointer to the value, so count has to stay in scope
    // for as long as the loop is invoked.
    void* arguments[] = {&count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, arguments, &exception));
    }
    state.SetItemsProcessed(state.iterations() * kRoundsPerLoop * operationsPerRound);
}

void BM_ManagedVector3Operations(benchmark::State& state)
{
    RunManagedLoop(state, "Vector3Operations", 3);
}

void BM_NativeVector3Operations(benchmark::State& state)
{
    for (auto _ : state)
    {
        Vector3f a(0.25F, -1.5F, 2.0F);
        const Vector3f b(0.5F, 0.125F, -0.75F);
        float sum = 0.0F;
        for (int i = 0; i < kRoundsPerLoop; ++i)
        {
            // Averaging with b keeps a bounded however many rounds run: x goes from 0.25 to (0.25
            // + 0.5) * 0.5 = 0.375 and then closes in on 0.5.
            a = (a + b) * 0.5F;
            // Makes the compiler produce a in every round, so the rounds can't be folded together.
            benchmark::DoNotOptimize(a);
            sum += Dot(a, b);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRoundsPerLoop * 3);
}

void BM_ManagedQuaternionProducts(benchmark::State& state)
{
    RunManagedLoop(state, "QuaternionProducts", 1);
}

void BM_NativeQuaternionProducts(benchmark::State& state)
{
    for (auto _ : state)
    {
        Quaternionf q = Quaternionf::identity;
        // The squares of the components add up to about 1, so 10000 products neither blow up nor
        // shrink q.
        const Quaternionf step(0.0087265F, 0.0043633F, 0.0F, 0.9999524F);
        for (int i = 0; i < kRoundsPerLoop; ++i)
        {
            q = q * step;
            benchmark::DoNotOptimize(q);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRoundsPerLoop);
}
} // namespace

BENCHMARK(BM_ManagedVector3Operations);
BENCHMARK(BM_NativeVector3Operations);
BENCHMARK(BM_ManagedQuaternionProducts);
BENCHMARK(BM_NativeQuaternionProducts);

int main(int argc, char** argv)
{
    if (!StartEngineApiBenchmarkRuntime(ORVEX_ENGINE_API_TEST_DATA_DIR, "EngineApiScripts.dll"))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
