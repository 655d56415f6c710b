// The text fields and the text editor's key handling, each beside its raw
// baseline in the same run (alternating order, median per-iteration ratio),
// in a started player on the text-editing tests' data with the shell's
// keyboard behind the bindings:
// - the repaint event of a script with 20 text fields, each following an
//   open keyboard (state object, the keyboard's text, the maximum-length cut
//   and the style's draw), beside the same script drawing the same content
//   with the style's Draw directly; timed by the script around its fields
//   (wall clock, AlternatingBaseline's self-timed passes), so the pass frame
//   around them is left out of both;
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

namespace
{
constexpr int kFields = 20;
constexpr int kKeys = 1000;

MonoClass* ScriptsClass(const char* name)
{
    return GetMonoManager().FindClassInAssembly("TextEditingScripts.dll", "", name);
}

void BM_TextFieldRepaintWithAnOpenKeyboard(benchmark::State& state)
{
    MonoClass* probe = ScriptsClass("FieldBenchProbe");
    MonoMethod* setMode = FindMethodByName(probe, "SetMode", true);
    MonoMethod* openKeyboards = FindMethodByName(probe, "OpenKeyboards", true);
    MonoMethod* takeNanoseconds = FindMethodByName(probe, "TakeRepaintNanoseconds", true);
    if (setMode == nullptr || openKeyboards == nullptr || takeNanoseconds == nullptr ||
        AddScriptBehaviour("Fields", probe) == nullptr)
    {
        state.SkipWithError("FieldBenchProbe missing");
        return;
    }
    GUIManager& manager = GetGUIManager();
    auto setProbeMode = [&](const char* mode)
    {
        void* arguments[] = {CreateScriptingString(mode)};
        CallStaticMethod(setMode, arguments);
    };
    setProbeMode("fields");
    manager.Repaint();
    MonoObject* opened = CallStaticMethod(openKeyboards, nullptr);
    // At least one editor per field (the layout and the repaint may keep
    // editors of their own).
    if (opened == nullptr || *static_cast<int*>(mono_object_unbox(opened)) < kFields)
    {
        state.SkipWithError("the fields did not get their keyboards");
        return;
    }
    // The repaint events' own times, read from the script: the layout pass
    // before each repaint is the same frame work for both.
    auto repaintSeconds = [&](const char* mode)
    {
        setProbeMode(mode);
        manager.Repaint();
        MonoObject* taken = CallStaticMethod(takeNanoseconds, nullptr);
        return taken != nullptr ? *static_cast<double*>(mono_object_unbox(taken)) * 1e-9 : 0.0;
    };
    AlternatingBaseline timing;
    for (auto _ : state)
        timing.RunSelfTimed([&] { return repaintSeconds("fields"); }, [&] { return repaintSeconds("draws"); });
    timing.Report(state, kFields, "text_field_ns", "style_draw_ns");
}
BENCHMARK(BM_TextFieldRepaintWithAnOpenKeyboard)->Unit(benchmark::kMicrosecond);

void BM_HandleKeyOfABoundKey(benchmark::State& state)
{
    MonoClass* cases = ScriptsClass("BenchCases");
    MonoMethod* prepare = FindMethodByName(cases, "Prepare", true);
    MonoMethod* handleKeys = FindMethodByName(cases, "HandleKeys", true);
    MonoMethod* lookUpKeys = FindMethodByName(cases, "LookUpKeys", true);
    if (prepare == nullptr || handleKeys == nullptr || lookUpKeys == nullptr)
    {
        state.SkipWithError("BenchCases missing");
        return;
    }
    CallStaticMethod(prepare, nullptr);
    int count = kKeys;
    void* arguments[] = {&count};
    AlternatingBaseline timing;
    for (auto _ : state)
    {
        timing.Run([&] { benchmark::DoNotOptimize(CallStaticMethod(handleKeys, arguments)); },
                   [&] { benchmark::DoNotOptimize(CallStaticMethod(lookUpKeys, arguments)); });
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
