// Vertex packing against a plain copy of the same bytes, and uniform lookups
// by property ID against a linear scan of the same entries.

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/VertexData.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Position, normal, colour and first uv: 36 bytes a vertex.
constexpr int kStride = 36;

struct PackFixture
{
    explicit PackFixture(int vertexCount) : source(size_t(kStride) * size_t(vertexCount), 7), target(source.size())
    {
        const int offsets[] = {0, 12, 24, 28};
        const int channels[] = {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelColor,
                                kShaderChannelTexCoord0};
        for (int i = 0; i < 4; ++i)
        {
            data.channels[channels[i]].data = source.data() + offsets[i];
            data.channels[channels[i]].stride = kStride;
        }
        data.vertexCount = vertexCount;
    }

    VertexBufferData data;
    std::vector<UInt8> source;
    std::vector<UInt8> target;
};

void SetBytes(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The names a typical lit program registers: built-in and ordinary IDs.
std::vector<FastPropertyName> MakeNames(int count);

// A parameter record holding one vector of each name.
struct LookupFixture
{
    explicit LookupFixture(int count) : names(MakeNames(count))
    {
        for (size_t i = 0; i < names.size(); ++i)
            params.AddVectorParam(int(i), 4, names[i]);
    }
    const FastPropertyName& Next()
    {
        const FastPropertyName& name = names[next];
        next = next + 1 == names.size() ? 0 : next + 1;
        return name;
    }

    std::vector<FastPropertyName> names;
    GpuProgramParameters params;
    size_t next = 0;
};

std::vector<FastPropertyName> MakeNames(int count)
{
    std::vector<FastPropertyName> names;
    const char* const builtins[] = {
        "_Time",          "orvex_LightColor0", "orvex_LightPosition0", "_WorldSpaceCameraPos",
        "orvex_FogColor", "_ProjectionParams"};
    for (int i = 0; i < count; ++i)
    {
        if (i < int(std::size(builtins)))
            names.emplace_back(builtins[i]);
        else
            names.emplace_back(("_BenchParam" + std::to_string(i)).c_str());
    }
    return names;
}
} // namespace

static void BM_PackVertexData(benchmark::State& state)
{
    PackFixture fixture(int(state.range(0)));
    for (auto _ : state)
    {
        PackVertexData(fixture.data, fixture.target.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, fixture.source.size());
}
BENCHMARK(BM_PackVertexData)->Arg(64)->Arg(4096)->Arg(65536);

// Baseline: memcpy of the same bytes (the packed layout of an interleaved
// source is the source itself).
static void BM_PackVertexData_MemcpyBaseline(benchmark::State& state)
{
    PackFixture fixture(int(state.range(0)));
    for (auto _ : state)
    {
        memcpy(fixture.target.data(), fixture.source.data(), fixture.source.size());
        benchmark::ClobberMemory();
    }
    SetBytes(state, fixture.source.size());
}
BENCHMARK(BM_PackVertexData_MemcpyBaseline)->Arg(64)->Arg(4096)->Arg(65536);

static void BM_FindVectorParam(benchmark::State& state)
{
    LookupFixture fixture(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.params.FindVectorParam(fixture.Next()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindVectorParam)->Arg(8)->Arg(32)->Arg(96);

// Baseline: a linear scan of the same entries for the same names.
static void BM_FindVectorParam_LinearScanBaseline(benchmark::State& state)
{
    LookupFixture fixture(int(state.range(0)));
    const GpuProgramParameters::ValueParameterArray& values = fixture.params.GetValueParams();
    for (auto _ : state)
    {
        const int name = fixture.Next().index;
        const GpuProgramParameters::ValueParameter* found = nullptr;
        for (const GpuProgramParameters::ValueParameter& value : values)
            if (value.m_Name == name && value.m_RowCount == 1)
            {
                found = &value;
                break;
            }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindVectorParam_LinearScanBaseline)->Arg(8)->Arg(32)->Arg(96);

BENCHMARK_MAIN();
