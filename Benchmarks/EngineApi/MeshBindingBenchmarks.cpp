// mesh.vertices set and read from C# for 10 000 vertices in a started player,
// beside an empty internal call taking the same array from the same loop (the
// binding's own cost), a new array of the same length made in C# (what every
// read allocates), Mesh::SetVertices called natively and a memcpy of the same
// bytes.
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

namespace
{
// Times whole-array vertex transfers between C# and a native mesh, with baselines that separate
// the cost of the call, the allocation and the copy. main starts the player, registers the empty
// internal call, and has scripts create one vertex array and one mesh, which the benchmarks share
// through globals. The scripted benchmarks go through RunLoop, which enters C# once per iteration
// and lets the script make kCallsPerLoop calls, so the cost of entering managed code is spread
// over 100 calls. The native benchmarks repeat the same number of calls in C++ and report items
// and bytes by the same formula.
const int kVertices = 10000;
const int kCallsPerLoop = 100;
MonoClass* gLoops = nullptr;
MonoObject* gMesh = nullptr;
MonoArray* gVertices = nullptr;

// Takes the same mesh and array arguments as a real setter but does nothing with them, so a loop
// over it shows what the call alone costs.
void EmptySetVertices(MonoObject*, MonoArray*)
{
}

// Runs a static setup method of gLoops, chosen by name and by the number of arguments. A missing
// method and a thrown exception both come back as null, which main checks for the vertex array. A
// null result doesn't prove failure for a method that returns void.
MonoObject* Invoke(const char* method, std::vector<void*> arguments)
{
    MonoMethod* loop = mono_class_get_method_from_name(gLoops, method, int(arguments.size()));
    if (loop == nullptr)
        return nullptr;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(loop, nullptr, arguments.data(), &exception);
    return exception == nullptr ? result : nullptr;
}

void RunLoop(benchmark::State& state, const char* method, bool withArray)
{
    // The overloads are told apart by parameter count: mesh, array and count make 3, mesh and
    // count make 2. A script method with another signature isn't found and the benchmark is
    // skipped with an error.
    MonoMethod* loop = mono_class_get_method_from_name(gLoops, method, withArray ? 3 : 2);
    if (loop == nullptr)
    {
        state.SkipWithError("loop method missing");
        return;
    }
    int count = kCallsPerLoop;
    // Objects are passed to Mono as the object pointer itself, while the int count goes in by
    // address. The order here has to match the C# parameters: mesh, optional array, count.
    std::vector<void*> arguments = {gMesh};
    if (withArray)
        arguments.push_back(gVertices);
    arguments.push_back(&count);
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, arguments.data(), &exception));
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
    // One iteration moves 100 calls * 10000 vertices = 1000000 vertices, whose size in bytes gives
    // the throughput.
    state.SetBytesProcessed(state.iterations() * kCallsPerLoop * int64_t(kVertices * sizeof(Vector3f)));
}

void BM_EmptyInternalCallWithVertexArray(benchmark::State& state)
{
    RunLoop(state, "EmptyCalls", true);
}

void BM_ScriptMeshSetVertices(benchmark::State& state)
{
    RunLoop(state, "SetVerticesCalls", true);
}

void BM_ScriptMeshGetVertices(benchmark::State& state)
{
    RunLoop(state, "GetVerticesCalls", false);
}

void BM_ScriptNewVertexArray(benchmark::State& state)
{
    RunLoop(state, "NewArrayCalls", false);
}

void BM_NativeMeshSetVertices(benchmark::State& state)
{
    const std::vector<Vector3f> vertices(kVertices, Vector3f(0.25F, 0.5F, 0.75F));
    // Unwraps the script's mesh, so the native calls work on the same object as the scripted ones.
    auto* mesh = static_cast<Mesh*>(ScriptingObjectGetCachedPtr(gMesh));
    for (auto _ : state)
        for (int i = 0; i < kCallsPerLoop; ++i)
            mesh->SetVertices(vertices.data(), kVertices);
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
    state.SetBytesProcessed(state.iterations() * kCallsPerLoop * int64_t(kVertices * sizeof(Vector3f)));
}

void BM_MemcpyVertexBytes(benchmark::State& state)
{
    const std::vector<Vector3f> source(kVertices, Vector3f(0.25F, 0.5F, 0.75F));
    std::vector<Vector3f> target(kVertices);
    for (auto _ : state)
        for (int i = 0; i < kCallsPerLoop; ++i)
        {
            std::memcpy(target.data(), source.data(), kVertices * sizeof(Vector3f));
            benchmark::ClobberMemory();
        }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
    state.SetBytesProcessed(state.iterations() * kCallsPerLoop * int64_t(kVertices * sizeof(Vector3f)));
}
} // namespace

BENCHMARK(BM_EmptyInternalCallWithVertexArray);
BENCHMARK(BM_ScriptMeshSetVertices);
BENCHMARK(BM_ScriptMeshGetVertices);
BENCHMARK(BM_ScriptNewVertexArray);
BENCHMARK(BM_NativeMeshSetVertices);
BENCHMARK(BM_MemcpyVertexBytes);

int main(int argc, char** argv)
{
    if (!StartPlayer(ORVEX_MONO_OBJECTS_TEST_DATA_DIR))
        return 1;
    // The name has to match the C# class and its extern method, and the registration has to come
    // before a script first calls it.
    mono_add_internal_call("MeshCallLoops::EmptySetVertices", reinterpret_cast<const void*>(&EmptySetVertices));
    gLoops = GetMonoManager().FindClassInAssembly("ObjectBindingScripts.dll", "", "MeshCallLoops");
    if (gLoops == nullptr)
        return 1;
    int length = kVertices;
    gVertices = reinterpret_cast<MonoArray*>(Invoke("Vertices", {&length}));
    MonoClass* checks = GetMonoManager().FindClassInAssembly("ObjectBindingScripts.dll", "", "MeshChecks");
    // A missing class or method falls through as null to the check below, so a single test there
    // covers every step of the setup.
    MonoMethod* newMesh = checks != nullptr ? mono_class_get_method_from_name(checks, "NewMesh", 0) : nullptr;
    gMesh = newMesh != nullptr ? mono_runtime_invoke(newMesh, nullptr, nullptr, nullptr) : nullptr;
    if (gVertices == nullptr || gMesh == nullptr)
        return 1;
    // Both stay alive for the whole run: pinned against the collector.
    mono_gchandle_new(reinterpret_cast<MonoObject*>(gVertices), true);
    mono_gchandle_new(gMesh, true);
    // The reads find the vertices in place.
    int once = 1;
    // A benchmark filter can select the read benchmark alone, so the mesh is filled here and
    // doesn't depend on the set benchmark having run earlier.
    Invoke("SetVerticesCalls", {gMesh, gVertices, &once});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
