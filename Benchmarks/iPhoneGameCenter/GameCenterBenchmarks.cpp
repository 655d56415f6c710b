// The bridge's costs beside their raw baselines, in one run: one queued reply
// delivered through the queue (the lookup by name included) beside a raw
// invoke of the same method through a cached handle; and a 1000-score answer
// turned into its GcScoreData array beside making the same managed strings
// alone.
#include "PlatformDependent/iPhonePlayer/GameCenterCallbackQueue.h"
#include "PlatformDependent/iPhonePlayer/GameCenterRecords.h"
#include "PlatformDependent/iPhonePlayer/GameCenterService.h"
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
const std::string kDataFolder = ORVEX_GAME_CENTER_TEST_DATA_DIR;
const int kScoreCount = 1000;

// Builds one fixed input that both score benchmarks share, so their times differ by the work done
// and not by the data. The values start at 4294967296, past the 32-bit range, and the formatted
// value and player ID differ for each score.
std::vector<GameCenterScore> MakeScores()
{
    std::vector<GameCenterScore> scores(kScoreCount);
    for (int index = 0; index < kScoreCount; ++index)
    {
        scores[size_t(index)].category = "best";
        scores[size_t(index)].value = (int64_t(1) << 32) + index;
        scores[size_t(index)].date = 1.9e9 + index;
        scores[size_t(index)].formattedValue = std::to_string(index) + " pts";
        scores[size_t(index)].playerID = "G:" + std::to_string(index);
        scores[size_t(index)].rank = index + 1;
    }
    return scores;
}

// Queues one reply and processes the queue in the same iteration, so the time covers the whole
// trip of a single reply rather than a batch.
void BM_QueuedReplyDelivered(benchmark::State& state)
{
    for (auto _ : state)
    {
        GameCenterQueueCallback("CountCallbackWrapper", 1);
        GameCenterProcessCallbackQueue();
    }
}

void BM_RawInvokeCachedMethod(benchmark::State& state)
{
    // The class and method are looked up once, before the timed loop, which leaves only the invoke
    // itself to measure. The last argument picks the overload with one parameter.
    MonoClass* platform = GetScriptingClassTable().GetClass(kScriptingGameCenterPlatform);
    MonoMethod* method = mono_class_get_method_from_name(platform, "CountCallbackWrapper", 1);
    int32_t value = 1;
    // Mono takes a value-type argument as a pointer to its storage, so value has to live as long
    // as the loop. The null object in the call below marks a static method.
    void* arguments[] = {&value};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(method, nullptr, arguments, &exception);
        benchmark::DoNotOptimize(exception);
    }
}

void BM_ScoreArrayFilled(benchmark::State& state)
{
    const std::vector<GameCenterScore> scores = MakeScores();
    MonoClass* recordClass = GetScriptingClassTable().GetClass(kScriptingGcScoreData);
    for (auto _ : state)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), recordClass, scores.size());
        // Made again for each array, so the cost of finding the fields is part of the measured
        // time, spread over 1000 scores.
        const GameCenterRecordLayout layout = MakeScoreDataLayout(recordClass);
        // The stride comes from the array's own class. The slot for a given index then starts at
        // index times this size, and the record is filled in place there.
        const int elementSize = mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
        for (size_t index = 0; index < scores.size(); ++index)
            FillScoreData(layout, mono_array_addr_with_size(array, elementSize, index), scores[index]);
        benchmark::DoNotOptimize(array);
    }
    state.SetItemsProcessed(state.iterations() * kScoreCount);
}

// Makes three strings per score, 3000 per iteration. The time that BM_ScoreArrayFilled takes
// beyond this is the cost of the array, the layout and the other fields.
void BM_SameStringsAlone(benchmark::State& state)
{
    const std::vector<GameCenterScore> scores = MakeScores();
    for (auto _ : state)
    {
        for (const GameCenterScore& score : scores)
        {
            benchmark::DoNotOptimize(CreateScriptingStringFromStdString(score.category));
            benchmark::DoNotOptimize(CreateScriptingStringFromStdString(score.formattedValue));
            benchmark::DoNotOptimize(CreateScriptingStringFromStdString(score.playerID));
        }
    }
    // Counts scores, not strings, so that the rate compares directly with BM_ScoreArrayFilled: 10
    // iterations give 10000 items in both.
    state.SetItemsProcessed(state.iterations() * kScoreCount);
}
} // namespace

BENCHMARK(BM_QueuedReplyDelivered);
BENCHMARK(BM_RawInvokeCachedMethod);
BENCHMARK(BM_ScoreArrayFilled);
BENCHMARK(BM_SameStringsAlone);

int main(int argc, char** argv)
{
    if (!StartTestScriptingRuntime({kDataFolder + "/Managed"}))
        return 1;
    // Needs the runtime started above. Stops with 1 when the platform class is not found, before a
    // benchmark looks up a method in it.
    if (MakeLoadedMonoManager(kDataFolder, {"OrvexEngine.dll"}) == nullptr ||
        GetScriptingClassTable().GetClass(kScriptingGameCenterPlatform) == nullptr)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
