// Property-sheet lookups (sheet, then global sheet) beside a bare std::map
// search over the same keys, and GPU program variant selection with an
// unchanged keyword set beside a bare 64-bit compare, and with a changing set.

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/Program.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/ShaderKeywords.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GlimmerGpuProgram.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kProperties = 32;

// A null device, the library, and a 32-property sheet: the even keys in the
// sheet, the odd ones only in the global sheet.
struct LookupFixture
{
    LookupFixture()
    {
        previous = SetGfxDevice(&device);
        Glimmer::InitializeGlimmer();
        sheet = new Glimmer::PropertySheet();
        Glimmer::PropertySheet* global = Glimmer::GetGlobalProperties();
        for (int i = 0; i < kProperties; ++i)
        {
            const FastPropertyName name(("_BenchProperty" + std::to_string(i)).c_str());
            names.push_back(name);
            Glimmer::PropertySheet* holder = i % 2 == 0 ? sheet : global;
            holder->SetFloat(name, float(i));
            holder->SetVector(name, Vector4f(float(i), 0, 0, 1));
            holder->SetTexture(name, nullptr);
            plain[name.index] = Vector4f(float(i), 0, 0, 1);
        }
    }
    ~LookupFixture()
    {
        sheet->Release();
        Glimmer::CleanupGlimmer();
        SetGfxDevice(previous);
    }

    GfxDeviceNull device;
    GfxDevice* previous = nullptr;
    Glimmer::PropertySheet* sheet = nullptr;
    std::vector<FastPropertyName> names;
    std::map<int, Vector4f> plain;
};

// One full lookup of every key per iteration.
template <class Lookup> void RunLookups(benchmark::State& state, Lookup lookup)
{
    LookupFixture fixture;
    for (auto _ : state)
        for (const FastPropertyName& name : fixture.names)
            benchmark::DoNotOptimize(lookup(fixture, name));
    state.SetItemsProcessed(int64_t(state.iterations()) * kProperties);
}

void BM_SheetGetFloat(benchmark::State& state)
{
    RunLookups(state, [](const LookupFixture& fixture, FastPropertyName name)
               { return Glimmer::PropertySheet::GetFloat(fixture.sheet, name); });
}
BENCHMARK(BM_SheetGetFloat);

void BM_SheetGetVector(benchmark::State& state)
{
    RunLookups(state, [](const LookupFixture& fixture, FastPropertyName name)
               { return Glimmer::PropertySheet::GetVector(fixture.sheet, name); });
}
BENCHMARK(BM_SheetGetVector);

void BM_SheetGetTexEnv(benchmark::State& state)
{
    RunLookups(state, [](const LookupFixture& fixture, FastPropertyName name)
               { return Glimmer::PropertySheet::GetTexEnv(fixture.sheet, name, kTexDim2D); });
}
BENCHMARK(BM_SheetGetTexEnv);

// Baseline: one std::map<int, Vector4f>::find per key over the same keys.
void BM_BaselineMapFind(benchmark::State& state)
{
    RunLookups(state,
               [](const LookupFixture& fixture, FastPropertyName name) { return fixture.plain.find(name.index); });
}
BENCHMARK(BM_BaselineMapFind);

// A program of 16 variants, each built for one keyword.
struct VariantFixture
{
    VariantFixture()
    {
        previous = SetGfxDevice(&device);
        Glimmer::InitializeGlimmer();
        program = new Glimmer::Program();
        for (int i = 0; i < 16; ++i)
        {
            const UInt64 mask = 1ull << i;
            program->AddVariant(new Glimmer::GpuProgram(), UInt32(mask), UInt32(mask >> 32));
        }
        GetGlobalShaderKeywords().Reset();
    }
    ~VariantFixture()
    {
        program->Release();
        GetGlobalShaderKeywords().Reset();
        Glimmer::CleanupGlimmer();
        SetGfxDevice(previous);
    }

    GfxDeviceNull device;
    GfxDevice* previous = nullptr;
    Glimmer::Program* program = nullptr;
};

void BM_FindBestVariantUnchanged(benchmark::State& state)
{
    VariantFixture fixture;
    GetGlobalShaderKeywords().Enable(3);
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.program->FindBestVariant());
}
BENCHMARK(BM_FindBestVariantUnchanged);

// Baseline: the bare compare of two 64-bit sets.
void BM_BaselineCompare64(benchmark::State& state)
{
    UInt64 cached = 8;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(cached);
        benchmark::DoNotOptimize(GetGlobalShaderKeywords().GetMask() == cached);
    }
}
BENCHMARK(BM_BaselineCompare64);

void BM_FindBestVariantChanging(benchmark::State& state)
{
    VariantFixture fixture;
    int keyword = 0;
    for (auto _ : state)
    {
        GetGlobalShaderKeywords().Reset();
        GetGlobalShaderKeywords().Enable(keyword);
        keyword = (keyword + 1) & 15;
        benchmark::DoNotOptimize(fixture.program->FindBestVariant());
    }
}
BENCHMARK(BM_FindBestVariantChanging);
} // namespace

BENCHMARK_MAIN();
