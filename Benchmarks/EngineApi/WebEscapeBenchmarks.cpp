// WWW.EscapeText of a 1 KiB text called from C#, beside the class library's
// own URL encoding (Uri.EscapeDataString) of the same text called the same
// way (the raw baseline).
#include "Benchmarks/EngineApi/EngineApiBenchmarkRuntime.h"
#include "Runtime/Mono/MonoManager.h"

#include <benchmark/benchmark.h>

#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
constexpr int kTextBytes = 1024;

// 1 KiB of UTF-8: words, spaces, reserved characters and a two-byte letter.
MonoString* Text()
{
    const std::string piece = "name=caf\xC3\xA9 & more/words?";
    std::string text;
    while (text.size() + piece.size() <= kTextBytes)
        text += piece;
    text.append(kTextBytes - text.size(), 'x');
    return mono_string_new_len(mono_domain_get(), text.data(), unsigned(text.size()));
}

void RunProbe(benchmark::State& state, const char* method)
{
    MonoClass* probe = GetMonoManager().FindClassInAssembly("WebScripts.dll", "", "WebProbe");
    MonoMethod* escape = mono_class_get_method_from_name(probe, method, 1);
    if (escape == nullptr)
    {
        state.SkipWithError("missing probe method");
        return;
    }
    const uint32_t handle = mono_gchandle_new(reinterpret_cast<MonoObject*>(Text()), false);
    void* arguments[] = {mono_gchandle_get_target(handle)};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(escape, nullptr, arguments, &exception));
    }
    mono_gchandle_free(handle);
    state.SetBytesProcessed(state.iterations() * kTextBytes);
}

void BM_EscapeText1KiB(benchmark::State& state)
{
    RunProbe(state, "EscapeWithEngine");
}

void BM_ClassLibraryEscapeDataString1KiB(benchmark::State& state)
{
    RunProbe(state, "EscapeWithClassLibrary");
}

BENCHMARK(BM_EscapeText1KiB);
BENCHMARK(BM_ClassLibraryEscapeDataString1KiB);
} // namespace

int main(int argc, char** argv)
{
    if (!StartEngineApiBenchmarkRuntime(ORVEX_WEB_TEST_DATA_DIR, "WebScripts.dll"))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
