// C# calls per second of Time.deltaTime, Random.value and Input.GetTouch in a
// started player, beside an empty internal call (the raw baseline) in the
// same run.
#include "PlatformDependent/iPhonePlayer/Surface/TouchInput.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

namespace
{
// Measures small static engine calls from C# against an empty internal call. RunLoop invokes a
// method of CallLoops once per iteration, and the script repeats the call 10000 times, so the cost
// of entering managed code hardly counts. main prepares the player, the empty call and one active
// touch before the benchmarks run.
const int kCallsPerLoop = 10000;

void EmptyCall()
{
}

void RunLoop(benchmark::State& state, const char* method)
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly("TimeInputScripts.dll", "", "CallLoops");
    // Only a method with one parameter, the call count, is accepted.
    MonoMethod* loop = klass != nullptr ? mono_class_get_method_from_name(klass, method, 1) : nullptr;
    if (loop == nullptr)
    {
        state.SkipWithError("loop method missing");
        return;
    }
    int count = kCallsPerLoop;
    void* arguments[] = {&count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, arguments, &exception));
        // A loop that threw may have stopped before its 10000 calls, so the benchmark reports an
        // error and leaves without setting an item count.
        if (exception != nullptr)
        {
            state.SkipWithError("the loop threw");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_EmptyInternalCall(benchmark::State& state)
{
    RunLoop(state, "EmptyCalls");
}

void BM_TimeDeltaTime(benchmark::State& state)
{
    RunLoop(state, "DeltaTimeCalls");
}

void BM_RandomValue(benchmark::State& state)
{
    RunLoop(state, "ValueCalls");
}

void BM_InputGetTouch(benchmark::State& state)
{
    RunLoop(state, "GetTouchCalls");
}
} // namespace

BENCHMARK(BM_EmptyInternalCall);
BENCHMARK(BM_TimeDeltaTime);
BENCHMARK(BM_RandomValue);
BENCHMARK(BM_InputGetTouch);

int main(int argc, char** argv)
{
    if (!StartPlayer(ORVEX_MONO_TIME_INPUT_TEST_DATA_DIR))
        return 1;
    mono_add_internal_call("CallLoops::Empty", reinterpret_cast<const void*>(&EmptyCall));
    // One finger on the table, so GetTouch(0) finds a slot.
    InitPlatformInput();
    // These two function pointers connect the engine's input queries to the platform touch code.
    GetEngineSeams().getActiveTouchCount = &GetActiveTouchCount;
    GetEngineSeams().getTouch = &GetTouch;
    // The touch sets hold a pointer to it, so it is static and outlives the calls that receive it.
    static PlatformTouch finger;
    finger.phase = kTouchBegan;
    ProcessTouches(PlatformTouchSet{&finger}, PlatformTouchSet{&finger});
    // Comes after the touch has been processed. main begins no further frame, so the benchmarks
    // all run within this one.
    BeginTouchFrame();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
