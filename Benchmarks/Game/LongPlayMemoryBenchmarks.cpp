// The heap in use and the resident size of the player on the game's own data
// over a long stretch of one level, headless under a manual clock: frames run
// back to back, as fast as the machine makes them, which gives the graphics
// driver the most chances to fall behind. Each run is a fresh process that
// loads the level by name from the first scene, plays kWarmUpFrames (the
// level and the shared scenes its start adds are loaded by then) and then
// kStretchFrames more (ten minutes of play at 30 frames a second); the
// counters are the figures at the start and at the end of the stretch, in MB.
//
// Beside each level, the raw baseline of the same run with Mesa's llvmpipe
// rasterizing on the thread that draws (LP_NUM_THREADS=0): no frame can wait
// in the driver there, so it shows what the level itself holds. A driver that
// keeps memory for frames queued in it shows as heap above the baseline's at
// the end of the stretch, and as growth over it.
#include "Benchmarks/Support/ChildProcessResult.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Scripting/RandomBindings.h"
#include "Tests/Game/Support/GameBench.h"
#include "Tests/Game/Support/LevelSolution.h"
#include "Tests/Player/HeadlessPlayer.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
constexpr int kWarmUpFrames = 300;
constexpr int kStretchFrames = 18000;

// What the child process hands back.
struct MemoryFigures
{
    double heapStart = 0.0;
    double heapEnd = 0.0;
    double residentStart = 0.0;
    double residentEnd = 0.0;
    int loadedLevel = -1;
};

std::string gLevel;
MemoryFigures gFigures;

double ResidentMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

double HeapMB()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// From frame 1 on: the level by name; its start's loads are waited for, so the
// loading thread's pace does not move the stretch.
void PlayLevel(int frame)
{
    if (frame == 1)
    {
        if (PreloadLevelOperation* operation = LoadLevelAsync(gLevel, -1, false, true))
            operation->Release();
    }
    if (frame < kWarmUpFrames)
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    if (frame == kWarmUpFrames)
    {
        gFigures.heapStart = HeapMB();
        gFigures.residentStart = ResidentMB();
    }
    if (frame == kWarmUpFrames + kStretchFrames)
    {
        gFigures.heapEnd = HeapMB();
        gFigures.residentEnd = ResidentMB();
        gFigures.loadedLevel = GetLoadedLevel();
    }
}

// Plays the level in a child process (the driver reads its settings once, at
// the first context); false when the child did not report.
bool PlayInChild(const std::string& level, bool inlineRasterizer, MemoryFigures& figures)
{
    const auto play = [&]
    {
        if (inlineRasterizer)
            setenv("LP_NUM_THREADS", "0", 1);
        // The audio kit's silent output, as a headless player has it.
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        gLevel = level;
        ManualPlatformClock clock;
        ScopedPlatformClock installed(clock);
        SeedScriptRand(&FixedCalendarClock);
        MainScreen screen;
        screen.width = 320.0F;
        screen.height = 480.0F;
        screen.scale = 1.0F;
        SetMainScreen(screen);
        AppController::SetFrameHook(&PlayLevel);
        RunDataHeadless(GameDataFolder(), kWarmUpFrames + kStretchFrames + 1);
        return gFigures;
    };
    return RunInChildProcess(figures, play) && figures.loadedLevel >= 0;
}

void RunLevel(benchmark::State& state, const char* level, bool inlineRasterizer)
{
    MemoryFigures figures;
    for (auto _ : state)
    {
        if (!PlayInChild(level, inlineRasterizer, figures))
        {
            state.SkipWithError("the level did not run to the end of its stretch");
            return;
        }
    }
    state.counters["heap_start_MB"] = figures.heapStart;
    state.counters["heap_end_MB"] = figures.heapEnd;
    state.counters["heap_growth_MB"] = figures.heapEnd - figures.heapStart;
    state.counters["resident_start_MB"] = figures.residentStart;
    state.counters["resident_growth_MB"] = figures.residentEnd - figures.residentStart;
}

void BM_LongPlayLevel24(benchmark::State& state)
{
    RunLevel(state, "Level24", false);
}
void BM_LongPlayLevel24InlineRasterizerBaseline(benchmark::State& state)
{
    RunLevel(state, "Level24", true);
}
void BM_LongPlayLevel26(benchmark::State& state)
{
    RunLevel(state, "Level26", false);
}
void BM_LongPlayLevel26InlineRasterizerBaseline(benchmark::State& state)
{
    RunLevel(state, "Level26", true);
}
BENCHMARK(BM_LongPlayLevel24)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LongPlayLevel24InlineRasterizerBaseline)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LongPlayLevel26)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LongPlayLevel26InlineRasterizerBaseline)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace

BENCHMARK_MAIN();
