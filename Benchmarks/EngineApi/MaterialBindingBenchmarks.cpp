// material.SetColor by name from C# in a started player, beside an empty
// internal call with the same arguments from the same loop (the binding's own
// cost) and Material::SetColor called natively with an interned name.
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

namespace
{
const int kCallsPerLoop = 10000;
Orvex::Material* gMaterial = nullptr;

// Has the wrapper, the name and a pointer to the colour as parameters and touches none of them, so
// neither string nor object conversion enters the baseline.
void EmptySetColor(MonoObject*, MonoString*, const void*)
{
}

// Both managed loops share this path and differ only in the method name, so their figures can be
// subtracted to get the cost of the binding beyond a bare call.
void RunLoop(benchmark::State& state, const char* method)
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly("ObjectBindingScripts.dll", "", "MaterialCallLoops");
    // Selects the overload with two parameters, the material and the count, and skips the lookup
    // when the class was not found.
    MonoMethod* loop = klass != nullptr ? mono_class_get_method_from_name(klass, method, 2) : nullptr;
    if (loop == nullptr)
    {
        state.SkipWithError("loop method missing");
        return;
    }
    int count = kCallsPerLoop;
    // The wrapper is obtained once per run, outside the timing, and passed directly as a
    // reference; the count is passed by address.
    void* arguments[] = {ScriptingObjectOf(gMaterial), &count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, arguments, &exception));
    }
    // Ten thousand items per iteration, as in the native benchmark, so both report time on the
    // same scale.
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_EmptyInternalCallWithSetColorArguments(benchmark::State& state)
{
    RunLoop(state, "EmptyCalls");
}

void BM_ScriptMaterialSetColorByName(benchmark::State& state)
{
    RunLoop(state, "SetColorCalls");
}

void BM_NativeMaterialSetColorInternedName(benchmark::State& state)
{
    // Name and colour are built before the timed loop, so the native figure covers SetColor alone,
    // without making a property name from text for each call.
    const FastPropertyName name("_Color");
    const ColorRGBAf color(0.5F, 0.25F, 0.125F, 1.0F);
    for (auto _ : state)
        for (int i = 0; i < kCallsPerLoop; ++i)
            gMaterial->SetColor(name, color);
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
} // namespace

BENCHMARK(BM_EmptyInternalCallWithSetColorArguments);
BENCHMARK(BM_ScriptMaterialSetColorByName);
BENCHMARK(BM_NativeMaterialSetColorInternedName);

int main(int argc, char** argv)
{
    if (!StartPlayer(ORVEX_MONO_OBJECTS_TEST_DATA_DIR))
        return 1;
    // The managed loop finds the empty function by this class and method name, so the registration
    // comes before the benchmarks run.
    mono_add_internal_call("MaterialCallLoops::EmptySetColor", reinterpret_cast<const void*>(&EmptySetColor));
    // Created after the player has started and shared by all runs: the script loops reach it
    // through its wrapper, the native loop through the pointer.
    gMaterial = Orvex::Material::CreateMaterial(Shader::GetDefault(), 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
