// Debug.Write entries per second from C# in a started player with a C# log
// callback installed (the engine calls it back for every entry), beside the
// same entries without one (the raw baseline) in the same run. The console
// is sent to /dev/null; the figures go to standard error.
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>

#include <fcntl.h>
#include <mono/metadata/object.h>
#include <unistd.h>

namespace
{
const int kEntriesPerLoop = 1000;

MonoClass* Probe()
{
    return GetMonoManager().FindClassInAssembly("ApplicationScripts.dll", "", "ApplicationProbe");
}

void SetHandler(int handler)
{
    void* arguments[] = {&handler};
    CallStaticMethodByName(Probe(), "SetHandler", arguments);
}

void WriteEntries(benchmark::State& state, int handler)
{
    SetHandler(handler);
    MonoMethod* loop = mono_class_get_method_from_name(Probe(), "WriteMany", 1);
    int count = kEntriesPerLoop;
    void* arguments[] = {&count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, arguments, &exception));
    }
    state.SetItemsProcessed(state.iterations() * kEntriesPerLoop);
    SetHandler(0);
}

void BM_DebugWriteWithoutLogCallback(benchmark::State& state)
{
    WriteEntries(state, 0);
}

void BM_DebugWriteWithLogCallback(benchmark::State& state)
{
    WriteEntries(state, 5);
}
} // namespace

BENCHMARK(BM_DebugWriteWithoutLogCallback);
BENCHMARK(BM_DebugWriteWithLogCallback);

int main(int argc, char** argv)
{
    SetPlatformRoot(MakeTemporaryFolder());
    if (!StartPlayer(ORVEX_APPLICATION_TEST_DATA_DIR))
        return 1;
    std::fflush(stdout);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
