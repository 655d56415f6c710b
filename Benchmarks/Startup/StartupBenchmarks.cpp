// Time to first frame: both start-up phases, the first level (through the
// loading thread) and one player frame, on the default data. The engine
// starts once per process, so every iteration runs in a forked child that
// reports its timings through a pipe; process creation is not counted.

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
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Seconds of each start-up step, in order.
struct StartupTimes
{
    double noGraphics = 0.0;
    double graphics = 0.0;
    double firstLevel = 0.0;
    double firstFrame = 0.0;
    bool ok = false;

    double Total() const { return noGraphics + graphics + firstLevel + firstFrame; }
};

double SecondsSince(std::chrono::steady_clock::time_point& start)
{
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - start).count();
    start = now;
    return seconds;
}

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

    std::chrono::steady_clock::time_point clock = std::chrono::steady_clock::now();
    if (!PlayerInitEngineNoGraphics(ORVEX_DEFAULT_DATA_DIR, applicationFolder))
        return times;
    times.noGraphics = SecondsSince(clock);
    SetGfxDevice(&device);
    if (!PlayerInitEngineGraphics())
        return times;
    times.graphics = SecondsSince(clock);
    PlayerLoadFirstLevel();
    times.firstLevel = SecondsSince(clock);
    PlayerLoop();
    times.firstFrame = SecondsSince(clock);
    times.ok = true;
    return times;
}

bool RunStartupInChild(StartupTimes& times)
{
    int channel[2];
    if (pipe(channel) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        close(channel[0]);
        const StartupTimes measured = TimeStartup();
        const ssize_t written = write(channel[1], &measured, sizeof(measured));
        _exit(written == ssize_t(sizeof(measured)) ? 0 : 1);
    }
    close(channel[1]);
    const ssize_t received = read(channel[0], &times, sizeof(times));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return received == ssize_t(sizeof(times)) && WIFEXITED(status) && WEXITSTATUS(status) == 0 && times.ok;
}

void BM_TimeToFirstFrame(benchmark::State& state)
{
    StartupTimes sum;
    int runs = 0;
    for (auto _ : state)
    {
        StartupTimes times;
        if (!RunStartupInChild(times))
        {
            state.SkipWithError("The player did not start on the default data.");
            break;
        }
        state.SetIterationTime(times.Total());
        sum.noGraphics += times.noGraphics;
        sum.graphics += times.graphics;
        sum.firstLevel += times.firstLevel;
        sum.firstFrame += times.firstFrame;
        ++runs;
    }
    if (runs > 0)
    {
        // Milliseconds per step, averaged over the runs.
        state.counters["noGraphics_ms"] = 1000.0 * sum.noGraphics / runs;
        state.counters["graphics_ms"] = 1000.0 * sum.graphics / runs;
        state.counters["firstLevel_ms"] = 1000.0 * sum.firstLevel / runs;
        state.counters["firstFrame_ms"] = 1000.0 * sum.firstFrame / runs;
    }
}
BENCHMARK(BM_TimeToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

BENCHMARK_MAIN();
