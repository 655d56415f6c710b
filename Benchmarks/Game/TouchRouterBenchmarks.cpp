// TouchRegistry.ProcessTouches with ten fingers resting on ten boxes that two
// cameras see, beside the bare loop of the same calls it makes to find the
// objects (Input.AllTouches, Camera.allCameras, ScreenPointToRay and
// Physics.CastRayAll for each touch and camera) in the same run. Each reports
// its managed allocations per pass besides the touch, camera and hit arrays
// (the router's sets and lists are made once), counted through the runtime's
// allocation profiling, which both sides run under.
#include "Benchmarks/Game/GameBenchmarkRun.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Game/Support/GameBench.h"
#include "Tests/Game/Support/ManagedAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{
const int kFingers = 10;
const int kPassesPerCall = 100;

MonoClass* gTouchArrays = nullptr;
MonoClass* gCameraArrays = nullptr;
MonoClass* gHitArrays = nullptr;

void RunPasses(benchmark::State& state, const char* method)
{
    const double total = RunCountedRepetitions(state, "TouchBench", method, kPassesPerCall);
    state.counters["hit_arrays_per_pass"] = double(ManagedAllocationCounter::CountOf(gHitArrays)) / total;
    state.counters["camera_arrays_per_pass"] = double(ManagedAllocationCounter::CountOf(gCameraArrays)) / total;
    state.counters["other_allocations_per_pass"] =
        double(ManagedAllocationCounter::CountExcept({gTouchArrays, gCameraArrays, gHitArrays})) / total;
}

void BM_ProcessTouches(benchmark::State& state)
{
    RunPasses(state, "ProcessTouches");
}

void BM_BareCastRayAll(benchmark::State& state)
{
    RunPasses(state, "BareCasts");
}

// Ten fingers resting on the ten boxes, and the array classes the counters
// tell apart.
bool PressTheBoxes(GameBench& bench)
{
    bench.Call("TouchBench", "MakeScene");
    bench.StepFrames(1);
    for (int finger = 0; finger < kFingers; ++finger)
        bench.Fingers().PressAt(finger, Vector3f((float(finger) - 4.5F) * 1.5F, 0.0F, 0.0F));
    // Began, then resting: every pass holds the ten boxes.
    bench.StepFrames(3);
    if (bench.Value<int>("TouchBench", "TouchedNow") != kFingers)
    {
        std::fprintf(stderr, "the fingers do not rest on the boxes\n");
        return false;
    }
    gTouchArrays = ManagedAllocationCounter::ArrayClassOf("OrvexEngine.dll", "OrvexEngine", "Touch");
    gCameraArrays = ManagedAllocationCounter::ArrayClassOf("OrvexEngine.dll", "OrvexEngine", "Camera");
    gHitArrays = ManagedAllocationCounter::ArrayClassOf("OrvexEngine.dll", "OrvexEngine", "RaycastHit");
    return true;
}
} // namespace

BENCHMARK(BM_BareCastRayAll);
BENCHMARK(BM_ProcessTouches);

int main(int argc, char** argv)
{
    GameBenchOptions options;
    options.countManagedAllocations = true;
    return RunGameBenchmarks(argc, argv, options, &PressTheBoxes);
}
