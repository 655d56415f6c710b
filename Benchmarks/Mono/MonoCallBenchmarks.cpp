// Calls per second of a managed instance method with no arguments: through
// its compiled entry (looked up per call, as engine callers do), through the
// runtime's invocation and through CallMethodWithArgument, beside the raw
// baseline of a bare loop over the same entry. And the short-ASCII path of
// MonoStringToUTF8 beside the runtime's own conversion. And clearing a record
// wrapper's m_Ptr (as its native record goes) beside the bare write of the
// field at its offset.
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/RuntimeOwnedBlocks.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Mono/MonoTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
typedef int (*IntEntry)(MonoObject*, MonoException**);

MonoClass* gTargetClass = nullptr;
MonoObject* gTarget = nullptr;
MonoMethod* gTwice = nullptr;
MonoString* gShortString = nullptr;
MonoObject* gRecord = nullptr;

void BM_BareEntryLoop(benchmark::State& state)
{
    IntEntry entry = reinterpret_cast<IntEntry>(GetMethodCompiledEntry(mono_domain_get(), gTwice));
    for (auto _ : state)
    {
        MonoException* exception = nullptr;
        benchmark::DoNotOptimize(entry(gTarget, &exception));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CompiledEntry(benchmark::State& state)
{
    for (auto _ : state)
    {
        IntEntry entry = reinterpret_cast<IntEntry>(GetMethodCompiledEntry(mono_domain_get(), gTwice));
        MonoException* exception = nullptr;
        benchmark::DoNotOptimize(entry(gTarget, &exception));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RuntimeInvoke(benchmark::State& state)
{
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(gTwice, gTarget, nullptr, &exception));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CallMethodWithArgument(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CallMethodWithArgument(gTargetClass, gTarget, gTwice, nullptr, nullptr));
    state.SetItemsProcessed(state.iterations());
}

void BM_MonoStringToUTF8ShortASCII(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(MonoStringToUTF8(gShortString));
    state.SetItemsProcessed(state.iterations());
}

// Raw baseline: the runtime's conversion and the copy into a std::string.
void BM_RuntimeStringToUTF8(benchmark::State& state)
{
    for (auto _ : state)
    {
        char* converted = TakeRuntimeResult(mono_string_to_utf8(gShortString));
        std::string text(converted);
        mono_free(converted);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BareNativePtrWrite(benchmark::State& state)
{
    const int offset = FindFieldOffset(mono_object_get_class(gRecord), kScriptingNativePtrField);
    for (auto _ : state)
    {
        void** field = reinterpret_cast<void**>(reinterpret_cast<char*>(gRecord) + offset);
        benchmark::DoNotOptimize(field);
        *field = nullptr;
        benchmark::ClobberMemory();
    }
}

void BM_ClearScriptingWrapperNativePointer(benchmark::State& state)
{
    for (auto _ : state)
    {
        ClearScriptingWrapperNativePointer(gRecord);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_BareEntryLoop);
BENCHMARK(BM_CompiledEntry);
BENCHMARK(BM_RuntimeInvoke);
BENCHMARK(BM_CallMethodWithArgument);
BENCHMARK(BM_MonoStringToUTF8ShortASCII);
BENCHMARK(BM_RuntimeStringToUTF8);
BENCHMARK(BM_BareNativePtrWrite);
BENCHMARK(BM_ClearScriptingWrapperNativePointer);
} // namespace

int main(int argc, char** argv)
{
    if (!StartTestScriptingRuntime({MonoTestManagedFolder()}))
        return 1;
    MakeLoadedMonoManager(MonoTestDataFolder(), DefaultTestAssemblyNames());
    SetScriptingDirectCallsEnabled(true);
    gTargetClass = ScriptClass("CallTarget");
    gTarget = mono_object_new(mono_domain_get(), gTargetClass);
    mono_runtime_object_init(gTarget);
    mono_gchandle_new(gTarget, 1);
    gTwice = mono_class_get_method_from_name(gTargetClass, "Twice", 0);
    gRecord = mono_object_new(mono_domain_get(), ScriptClass("PointerRecord"));
    mono_gchandle_new(gRecord, 1);
    if (FindFieldOffset(mono_object_get_class(gRecord), kScriptingNativePtrField) < 0)
        return 1;
    gShortString = CreateScriptingString("OnCollisionEnter");
    mono_gchandle_new(reinterpret_cast<MonoObject*>(gShortString), 1);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
