// GUIStyle.Internal_CalcSize from C# for a text the layout cache holds, in a
// started player, beside the native GUIStyle::CalcSize called directly with a
// view of the same managed string (the raw baseline).
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/TextUtil.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdint>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
const int kCallsPerLoop = 10000;
MonoObject* gStyle = nullptr;
MonoString* gText = nullptr;

MonoClass* ScriptsClass(const char* name)
{
    return GetMonoManager().FindClassInAssembly("GUIBindingScripts.dll", "", name);
}

// Asks managed code for the address of the native style behind gStyle. The result is a boxed
// 64-bit integer: unboxing yields a pointer to its payload, which is then narrowed to the
// platform's pointer size.
GUIStyle* NativeStyle()
{
    void* arguments[] = {gStyle};
    MonoObject* address = CallStaticMethodByName(ScriptsClass("GUIBindingChecks"), "StyleAddress", arguments);
    return reinterpret_cast<GUIStyle*>(std::intptr_t(*static_cast<std::int64_t*>(mono_object_unbox(address))));
}

void BM_ScriptGUIStyleCalcSizeCachedText(benchmark::State& state)
{
    // The 3 is the parameter count: style, text and number of calls.
    MonoMethod* loop = mono_class_get_method_from_name(ScriptsClass("GUIStyleCallLoops"), "CalcSizeCalls", 3);
    if (loop == nullptr)
    {
        state.SkipWithError("loop method missing");
        return;
    }
    int count = kCallsPerLoop;
    // Object references go in as they are, while the integer goes in by address.
    void* arguments[] = {gStyle, gText, &count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, arguments, &exception));
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_NativeGUIStyleCalcSizeCachedText(benchmark::State& state)
{
    // Fetched once ahead of the timed loop, so the call into managed code for the address is not
    // measured.
    const GUIStyle* style = NativeStyle();
    for (auto _ : state)
    {
        float total = 0.0F;
        // The string view is built anew for every call, so its construction is part of the native
        // figure. Summing the widths gives DoNotOptimize a result that depends on each call.
        for (int i = 0; i < kCallsPerLoop; ++i)
            total += style->CalcSize(UTF16String(gText), nullptr).x;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
} // namespace

// Benchmarks run in the order of registration, the native baseline first here.
BENCHMARK(BM_NativeGUIStyleCalcSizeCachedText);
BENCHMARK(BM_ScriptGUIStyleCalcSizeCachedText);

int main(int argc, char** argv)
{
    if (!StartPlayer(ORVEX_MONO_GUI_BINDING_TEST_DATA_DIR))
        return 1;
    gStyle = CallStaticMethodByName(ScriptsClass("GUIBindingChecks"), "NewFilledStyle", nullptr);
    if (gStyle == nullptr)
        return 1;
    // The style is the only argument. As a reference type it is passed directly, not through its
    // address.
    void* apply[] = {gStyle};
    CallStaticMethodByName(ScriptsClass("GUIBindingChecks"), "ApplyToCache", apply);
    // Both live for the whole run: the runtime keeps them pinned.
    mono_gchandle_new(gStyle, true);
    gText = mono_string_new(mono_domain_get(), "Start the level");
    // The cast holds because a MonoString starts with the MonoObject header. The handle is not
    // kept, so nothing releases it and the global pointer stays valid until the process ends.
    mono_gchandle_new(reinterpret_cast<MonoObject*>(gText), true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
