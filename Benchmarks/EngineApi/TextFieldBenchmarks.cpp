// The text fields and the text editor's key handling, each beside its raw
// baseline in the same run (alternating order, median per-iteration ratio),
// in a started player on the text-editing tests' data with the shell's
// keyboard behind the bindings:
// - the repaint event of a script with 20 text fields, each following an
//   open keyboard (state object, the keyboard's text, the maximum-length cut
//   and the style's draw), beside the same script drawing the same content
//   with the style's Draw directly; timed by the script around its fields
//   (wall clock), so the pass frame around them is left out of both;
// - HandleKey of bound keys that move the cursor, beside looking the same
//   events up in a plain dictionary (AlternatingBaseline: thread CPU time).

#include "Benchmarks/Support/AlternatingBaseline.h"
#include "Classes/KeyboardDelegate.h"
#include "Classes/TouchScreenKeyboardNative.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptKeyboard.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <mono/metadata/object.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr int kFields = 20;
constexpr int kKeys = 1000;

MonoClass* ScriptsClass(const char* name)
{
    return GetMonoManager().FindClassInAssembly("TextEditingScripts.dll", "", name);
}


double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void SetProbeMode(MonoClass* probe, const char* mode)
{
    void* arguments[] = {CreateScriptingString(mode)};
    CallStaticMethodByName(probe, "SetMode", arguments);
}

void BM_TextFieldRepaintWithAnOpenKeyboard(benchmark::State& state)
{
    MonoClass* probe = ScriptsClass("FieldBenchProbe");
    if (AddScriptBehaviour("Fields", probe) == nullptr)
    {
        state.SkipWithError("FieldBenchProbe missing");
        return;
    }
    GUIManager& manager = GetGUIManager();
    SetProbeMode(probe, "fields");
    manager.Repaint();
    MonoObject* opened = CallStaticMethodByName(probe, "OpenKeyboards", nullptr);
    // At least one editor per field (the layout and the repaint may keep
    // editors of their own).
    if (opened == nullptr || *static_cast<int*>(mono_object_unbox(opened)) < kFields)
    {
        state.SkipWithError("the fields did not get their keyboards");
        return;
    }
    // The repaint events' own times, read from the script: the layout pass
    // before each repaint is the same frame work for both.
    auto repaintNanoseconds = [&](const char* mode)
    {
        SetProbeMode(probe, mode);
        manager.Repaint();
        MonoObject* taken = CallStaticMethodByName(probe, "TakeRepaintNanoseconds", nullptr);
        return taken != nullptr ? *static_cast<double*>(mono_object_unbox(taken)) : 0.0;
    };
    std::vector<double> fields, draws, ratios;
    bool fieldsFirst = true;
    for (auto _ : state)
    {
        double field = 0.0, draw = 0.0;
        if (fieldsFirst)
        {
            field = repaintNanoseconds("fields");
            draw = repaintNanoseconds("draws");
        }
        else
        {
            draw = repaintNanoseconds("draws");
            field = repaintNanoseconds("fields");
        }
        fieldsFirst = !fieldsFirst;
        fields.push_back(field / kFields);
        draws.push_back(draw / kFields);
        ratios.push_back(draw > 0.0 ? field / draw : 0.0);
    }
    state.counters["text_field_ns"] = Median(fields);
    state.counters["style_draw_ns"] = Median(draws);
    state.counters["ratio_to_baseline"] = Median(ratios);
}
BENCHMARK(BM_TextFieldRepaintWithAnOpenKeyboard)->Unit(benchmark::kMicrosecond);

void BM_HandleKeyOfABoundKey(benchmark::State& state)
{
    MonoClass* cases = ScriptsClass("BenchCases");
    if (cases == nullptr)
    {
        state.SkipWithError("BenchCases missing");
        return;
    }
    CallStaticMethodByName(cases, "Prepare", nullptr);
    int count = kKeys;
    void* arguments[] = {&count};
    AlternatingBaseline timing;
    for (auto _ : state)
    {
        timing.Run([&] { benchmark::DoNotOptimize(CallStaticMethodByName(cases, "HandleKeys", arguments)); },
                   [&] { benchmark::DoNotOptimize(CallStaticMethodByName(cases, "LookUpKeys", arguments)); });
    }
    timing.Report(state, kKeys, "handle_key_ns", "dictionary_lookup_ns");
}
BENCHMARK(BM_HandleKeyOfABoundKey)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    SetScriptKeyboardFunctions(&TouchScreenKeyboardNative::ScriptFunctions());
    if (!StartPlayer(ORVEX_TEXT_EDITING_TEST_DATA_DIR))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyKeyboardDelegate();
    return 0;
}
