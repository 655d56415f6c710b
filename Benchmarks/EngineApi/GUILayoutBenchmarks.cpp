// The layout event of a script's 200 buttons in rows of 10 (registration
// with the style's size of every content, measuring and placing the tree),
// beside the raw baseline of the same run: GUIStyle.CalcSize from C# for
// the same 200 contents. Both are one call into C# per pass, in a started
// player on the GUI core tests' data (AlternatingBaseline: thread CPU time,
// alternating order, median per-iteration ratio).

#include "Benchmarks/Support/AlternatingBaseline.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kButtons = 200;

void BM_LayoutEventOfTwoHundredButtons(benchmark::State& state)
{
    MonoClass* bench = GetMonoManager().FindClassInAssembly("GUICoreScripts.dll", "", "LayoutBench");
    MonoMethod* prepare = FindMethodByName(bench, "Prepare", true);
    MonoMethod* layoutEvent = FindMethodByName(bench, "LayoutEvent", true);
    MonoMethod* calcSizes = FindMethodByName(bench, "CalcSizes", true);
    if (prepare == nullptr || layoutEvent == nullptr || calcSizes == nullptr)
    {
        state.SkipWithError("LayoutBench missing");
        return;
    }
    GetScreenManager().SetCurrentSize(1024, 768);
    CallStaticMethod(prepare, nullptr);
    AlternatingBaseline timing;
    for (auto _ : state)
        timing.Run([&] { CallStaticMethod(layoutEvent, nullptr); }, [&] { CallStaticMethod(calcSizes, nullptr); });
    timing.Report(state, kButtons, "layout_event_ns", "calc_size_ns");
}
BENCHMARK(BM_LayoutEventOfTwoHundredButtons)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    if (!StartPlayer(ORVEX_GUI_CORE_TEST_DATA_DIR))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
