// Time to first frame: both start-up phases, the first level (through the
// loading thread) and one player frame, on the default data. The engine
// starts once per process, so every iteration runs in a forked child that
// reports its timings through a pipe; process creation is not counted.
//
// Beside each step's wall time the child measures the CPU time its whole
// process spent over the same span (every thread: the loading thread and the
// others the engine starts). That is the baseline: wall time well above it is
// time the engine spent waiting. Google Benchmark's own CPU column sees only
// this parent process, which forks and waits.

#include "Benchmarks/Support/ChildProcessResult.h"
#include "Benchmarks/Support/ComputeBaseline.h"
#include "PlatformDependent/iPhonePlayer/PlatformTime.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <ctime>
#include <unistd.h>

namespace
{
enum StartupStep
{
    kNoGraphics,
    kGraphics,
    kFirstLevel,
    kFirstFrame,
    kStepCount
};
const char* const kStepNames[kStepCount] = {"noGraphics", "graphics", "firstLevel", "firstFrame"};

// Seconds of each start-up step, in order: wall time and the CPU time of
// the child's whole process.
struct StartupTimes
{
    double wall[kStepCount] = {};
    double cpu[kStepCount] = {};
    // The machine's own share: wall and CPU time of a stretch of pure
    // computation in the same child just before start-up. On a loaded machine
    // even work that never waits takes more wall time than CPU time.
    double computeWall = 0.0;
    double computeCPU = 0.0;
    bool ok = false;

    double TotalWall() const { return wall[0] + wall[1] + wall[2] + wall[3]; }
    double TotalCPU() const { return cpu[0] + cpu[1] + cpu[2] + cpu[3]; }
};

double ProcessCPUSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Ends one step: stores its wall and process CPU time and starts the next.
class StepClock
{
public:
    StepClock() : m_Wall(std::chrono::steady_clock::now()), m_CPU(ProcessCPUSeconds()) {}

    void EndStep(StartupTimes& times, StartupStep step)
    {
        const std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
        const double cpu = ProcessCPUSeconds();
        times.wall[step] = std::chrono::duration<double>(wall - m_Wall).count();
        times.cpu[step] = cpu - m_CPU;
        m_Wall = wall;
        m_CPU = cpu;
    }

private:
    std::chrono::steady_clock::time_point m_Wall;
    double m_CPU;
};

// In the child: starts the engine as the shell does and times each step.
StartupTimes TimeStartup()
{
    StartupTimes times;
    // The player prints its banner; the benchmark's own output stays clean.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        return times;
    const std::string applicationFolder =
        (std::filesystem::temp_directory_path() / ("orvex-startup-bench-" + std::to_string(getpid()))).string();
    static GfxDeviceNull device;
    // The engine's clock counts from its first reading. In the player the
    // shell's run loop reads it before start-up begins, so the first frame's
    // slot is long past when the first frame comes; read it here likewise, or
    // the first frame would wait out a slot that started at the end of the
    // level load.
    GetTimeSinceStartup();
    const ComputeTimes compute = ComputeForCPUSeconds(0.01, &ProcessCPUSeconds);
    times.computeWall = compute.wallSeconds;
    times.computeCPU = compute.cpuSeconds;

    StepClock clock;
    if (!PlayerInitEngineNoGraphics(ORVEX_DEFAULT_DATA_DIR, applicationFolder))
        return times;
    clock.EndStep(times, kNoGraphics);
    SetGfxDevice(&device);
    if (!PlayerInitEngineGraphics())
        return times;
    clock.EndStep(times, kGraphics);
    PlayerLoadFirstLevel();
    clock.EndStep(times, kFirstLevel);
    PlayerLoop();
    clock.EndStep(times, kFirstFrame);
    times.ok = true;
    return times;
}

bool RunStartupInChild(StartupTimes& times)
{
    return RunInChildProcess(times, &TimeStartup) && times.ok;
}

void BM_TimeToFirstFrame(benchmark::State& state)
{
    StartupTimes sum;
    int runs = 0;
    double computeWall = 0.0;
    double computeCPU = 0.0;
    for (auto _ : state)
    {
        StartupTimes times;
        if (!RunStartupInChild(times))
        {
            state.SkipWithError("The player did not start on the default data.");
            break;
        }
        state.SetIterationTime(times.TotalWall());
        for (int step = 0; step < kStepCount; ++step)
        {
            sum.wall[step] += times.wall[step];
            sum.cpu[step] += times.cpu[step];
        }
        computeWall += times.computeWall;
        computeCPU += times.computeCPU;
        ++runs;
    }
    if (runs > 0)
    {
        // Milliseconds per step, averaged over the runs: wall time, the
        // child process's CPU time, and wall over CPU.
        for (int step = 0; step < kStepCount; ++step)
        {
            const std::string name = kStepNames[step];
            state.counters[name + "_ms"] = 1000.0 * sum.wall[step] / runs;
            state.counters[name + "_cpu_ms"] = 1000.0 * sum.cpu[step] / runs;
            if (sum.cpu[step] > 0.0)
                state.counters[name + "_wall_per_cpu"] = sum.wall[step] / sum.cpu[step];
        }
        state.counters["total_ms"] = 1000.0 * sum.TotalWall() / runs;
        state.counters["total_cpu_ms"] = 1000.0 * sum.TotalCPU() / runs;
        if (sum.TotalCPU() > 0.0)
            state.counters["total_wall_per_cpu"] = sum.TotalWall() / sum.TotalCPU();
        // The raw baseline of the ratios: pure computation's wall over CPU.
        if (computeCPU > 0.0)
            state.counters["compute_only_wall_per_cpu"] = computeWall / computeCPU;
    }
}
BENCHMARK(BM_TimeToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

BENCHMARK_MAIN();
