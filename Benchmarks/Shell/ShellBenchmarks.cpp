// The shell's display tick on an engine without a scene, beside a bare player
// loop frame on the same engine; and a preferences save beside the raw file
// write it makes.

#include "Classes/AppController.h"
#include "Classes/PlayerOptions.h"
#include "Classes/ShellSeams.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/RunLoop.h"
#include "Runtime/Misc/PlayerLoop.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
ManualPlatformClock gClock;
PlayerOptions gOptions;
AppController* gController = nullptr;

// The engine started through the shell on the default data, headless, with
// the manual clock; the first level is not loaded, so the scene is empty.
void StartEngineOnce()
{
    if (gController != nullptr)
        return;
    // A nanosecond per read: the engine's frame-rate wait sleeps to the end
    // of its slot and then reads the clock until the slot is over, which a
    // clock that moves only by sleeps can miss by a rounding step (it then
    // reads it some hundred times before it gives up).
    gClock.SetTickPerRead(1e-9);
    SetPlatformClock(&gClock);
    const std::string root = (std::filesystem::temp_directory_path() / "orvex-bench-shell").string();
    gOptions.dataFolder = ORVEX_DEFAULT_DATA_DIR;
    gOptions.rootFolder = root;
    gOptions.headless = true;
    SetShellFolders(gOptions);
    static PlayerPrefs prefs;
    SetPlayerPrefs(&prefs);
    GetShellSeams().createWindowAndContext = [](ShellWindowInfo& info)
    {
        info.width = 320;
        info.height = 480;
        info.api = 2;
        return true;
    };
    ShellInitEngine(GetBundlePath().c_str());
    gController = new AppController(gOptions);
}

void BM_ShellTick(benchmark::State& state)
{
    StartEngineOnce();
    RunLoop& runLoop = GetMainRunLoop();
    gClock.ResetCounters();
    for (auto _ : state)
    {
        // A display tick: the run loop drained in 1 ms slices, then Repaint
        // (input step, player loop step, orientation, accelerometer watchdog).
        while (runLoop.RunInMode(0.001, true) == RunLoop::kRunHandledSource)
        {
        }
        gController->Repaint();
    }
    state.counters["clockReadsPerTick"] = benchmark::Counter(gClock.GetReadCount(), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShellTick);

void BM_BarePlayerLoop(benchmark::State& state)
{
    StartEngineOnce();
    for (auto _ : state)
        PlayerLoop();
}
BENCHMARK(BM_BarePlayerLoop);

std::string PrefsFolder()
{
    const std::string folder = (std::filesystem::temp_directory_path() / "orvex-bench-prefs").string();
    std::filesystem::create_directories(folder);
    return folder;
}

// 1 000 entries, a third each of ints, floats and texts.
PlayerPrefs::ValueMap ThousandValues()
{
    PlayerPrefs::ValueMap values;
    for (int index = 0; index < 1000; ++index)
    {
        const std::string key = "key " + std::to_string(index);
        if (index % 3 == 0)
            values[key] = SInt32(index);
        else if (index % 3 == 1)
            values[key] = index * 0.5F;
        else
            values[key] = "value " + std::to_string(index);
    }
    return values;
}

void FillPrefs(PlayerPrefs& prefs)
{
    for (const auto& [key, value] : ThousandValues())
    {
        if (const SInt32* integer = std::get_if<SInt32>(&value))
            prefs.SetInt(key, *integer);
        else if (const float* number = std::get_if<float>(&value))
            prefs.SetFloat(key, *number);
        else
            prefs.SetString(key, std::get<std::string>(value));
    }
}

void BM_PlayerPrefsSynchronize1000(benchmark::State& state)
{
    const std::string path = PrefsFolder() + "/player.prefs";
    std::filesystem::remove(path);
    PlayerPrefs prefs(path);
    FillPrefs(prefs);
    int round = 0;
    for (auto _ : state)
    {
        // One changed value makes the store write again.
        prefs.SetInt("key 0", ++round);
        if (!prefs.Synchronize(StoreFile::kTryLockOnce))
            state.SkipWithError("the save failed");
    }
}
BENCHMARK(BM_PlayerPrefsSynchronize1000)->Unit(benchmark::kMicrosecond);

void BM_RawWriteFsyncRename(benchmark::State& state)
{
    const std::vector<UInt8> bytes = PlayerPrefs::Encode(ThousandValues());
    const std::string path = PrefsFolder() + "/raw.prefs";
    const std::string temporary = path + ".tmp";
    for (auto _ : state)
    {
        const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (descriptor < 0 || write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            fsync(descriptor) != 0 || close(descriptor) != 0 || rename(temporary.c_str(), path.c_str()) != 0)
            state.SkipWithError("the raw write failed");
    }
}
BENCHMARK(BM_RawWriteFsyncRename)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
