// A 1000-score answer turned into Score objects by the platform's
// ScoreLoaderCallbackWrapper (the GcScoreData records made beforehand), beside
// making the same 1000 Score objects in C# from plain arrays; both one
// managed call per iteration.
#include "PlatformDependent/iPhonePlayer/GameCenterRecords.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
// Times two managed calls against each other, one converting native-filled score records and one
// building the same number of scores from arrays prepared in C#. The main function first brings up
// the scripting runtime and loads the assemblies, since both benchmarks look up their classes and
// methods there. Each benchmark then does its preparation before the timed loop, so the loop holds
// little besides the invoke.
const std::string kDataFolder = ORVEX_SOCIAL_TEST_DATA_DIR;
const int kScoreCount = 1000;

MonoClass* BenchClass()
{
    return GetMonoManager().FindClassInAssembly("SocialScripts.dll", "", "SocialBench");
}

// The records as the bridge fills them for a 1000-score answer.
MonoArray* MakeRecords()
{
    MonoClass* recordClass = GetScriptingClassTable().GetClass(kScriptingGcScoreData);
    MonoArray* array = mono_array_new(mono_domain_get(), recordClass, kScoreCount);
    const GameCenterRecordLayout layout = MakeScoreDataLayout(recordClass);
    // The element size is asked of the array's own class, not of the record class. It is the
    // stride for the address below: record 3 starts 3 * elementSize bytes after the first.
    const int elementSize = mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
    for (int index = 0; index < kScoreCount; ++index)
    {
        GameCenterScore score;
        score.category = "best";
        // Widened before the shift, as shifting a 32-bit int by 32 is undefined. The values run
        // from 4294967296 to 4294968295, so none fits in 32 bits.
        score.value = (int64_t(1) << 32) + index;
        score.date = 1.9e9 + index;
        score.formattedValue = std::to_string(index) + " pts";
        score.playerID = "G:" + std::to_string(index);
        score.rank = index + 1;
        FillScoreData(layout, mono_array_addr_with_size(array, elementSize, size_t(index)), score);
    }
    return array;
}

void BM_ScoreAnswerConverted(benchmark::State& state)
{
    MonoArray* records = MakeRecords();
    // The handle keeps the array alive across all iterations, until it is freed after the loop.
    const uint32_t keep = mono_gchandle_new(reinterpret_cast<MonoObject*>(records), false);
    CallStaticMethodByName(BenchClass(), "ListenForScores", nullptr);
    MonoMethod* method = mono_class_get_method_from_name(
        GetScriptingClassTable().GetClass(kScriptingGameCenterPlatform), "ScoreLoaderCallbackWrapper", 1);
    // An array is a reference type, so its object pointer itself is the argument.
    void* arguments[] = {records};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, nullptr, arguments, &exception);
        benchmark::DoNotOptimize(exception);
    }
    // Checked once, outside the timing: a null result or a count other than 1000 marks the run as
    // failed.
    MonoObject* count = CallStaticMethodByName(BenchClass(), "LastCount", nullptr);
    if (count == nullptr || *static_cast<int*>(mono_object_unbox(count)) != kScoreCount)
        state.SkipWithError("the answer did not reach the callback");
    mono_gchandle_free(keep);
    state.SetItemsProcessed(state.iterations() * kScoreCount);
}

void BM_SameScoresFromPlainArrays(benchmark::State& state)
{
    int count = kScoreCount;
    // Unlike the array above, an int is a value type, so the invoke takes its address.
    void* prepareArguments[] = {&count};
    CallStaticMethodByName(BenchClass(), "PrepareArrays", prepareArguments);
    MonoMethod* method = mono_class_get_method_from_name(BenchClass(), "MakeScoresFromArrays", 0);
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, nullptr, nullptr, &exception);
        benchmark::DoNotOptimize(exception);
    }
    // Counted in scores, not calls: 10 iterations report 10000 items.
    state.SetItemsProcessed(state.iterations() * kScoreCount);
}
} // namespace

BENCHMARK(BM_ScoreAnswerConverted);
BENCHMARK(BM_SameScoresFromPlainArrays);

int main(int argc, char** argv)
{
    if (!StartTestScriptingRuntime({kDataFolder + "/Managed"}))
        return 1;
    // As in the test data, the assembly at index 1 is one the player skips.
    if (MakeLoadedMonoManager(kDataFolder, {"OrvexEngine.dll", "NeverLoaded.dll", "SocialScripts.dll"}) == nullptr ||
        GetScriptingClassTable().GetClass(kScriptingGameCenterPlatform) == nullptr || BenchClass() == nullptr)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
