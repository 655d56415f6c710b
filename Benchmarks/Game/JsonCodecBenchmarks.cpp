// JsonCodec on service-sized replies (pages of scores: objects of texts,
// numbers and flags with a nested table and array each) of about 1 KB and
// 100 KB: decoding the text and encoding the tree, beside a bare loop over
// the same characters that does only the reader's character classification
// (whitespace, structural characters, number characters, keyword letters),
// in the same run. Items are the reply's characters.
#include "Benchmarks/Game/GameBenchmarkRun.h"
#include "Tests/Game/Support/GameBench.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
// Passes per fixture call, so that the call into the runtime is a small part
// of what is timed.
int PassesFor(int64_t size)
{
    return size < 10000 ? 200 : 2;
}

void RunPasses(benchmark::State& state, const char* method)
{
    GameBench& bench = GameBench::Get();
    int size = int(state.range(0));
    const int length = bench.Value<int>("JsonBench", "MakeReply", {&size});
    int passes = PassesFor(size);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.Value<int>("JsonBench", method, {&passes}));
    state.SetItemsProcessed(int64_t(state.iterations()) * passes * length);
    state.counters["reply_characters"] = double(length);
}

void BM_JsonDecode(benchmark::State& state)
{
    RunPasses(state, "Decode");
}

void BM_JsonEncode(benchmark::State& state)
{
    RunPasses(state, "Encode");
}

void BM_JsonBareClassification(benchmark::State& state)
{
    RunPasses(state, "Classify");
}

// The invariant culture for the number texts (the fixtures' culture switch).
bool UseInvariantCulture(GameBench& bench)
{
    bench.Call("SignedPrefsChecks", "UseCulture", {GameBench::String("")});
    return true;
}
} // namespace

BENCHMARK(BM_JsonBareClassification)->Arg(1024)->Arg(100 * 1024);
BENCHMARK(BM_JsonDecode)->Arg(1024)->Arg(100 * 1024);
BENCHMARK(BM_JsonEncode)->Arg(1024)->Arg(100 * 1024);

int main(int argc, char** argv)
{
    return RunGameBenchmarks(argc, argv, GameBenchOptions(), &UseInvariantCulture);
}
