// A frame of 32 line points set one by one, in a started player: from C#
// through LineRenderer.SetPosition, natively through LineRenderer::SetPosition,
// and from the same C# loop through an empty internal call of the same
// arguments (the raw baseline of the call itself) in the same run. Items are
// points.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

namespace
{
// Frames per timed iteration. With 32 points each, one iteration sets 32000 points, which is the
// factor used in the item counts.
const int kFramesPerLoop = 1000;
const int kPoints = 32;
LineRenderer* gLine = nullptr;
MonoObject* gWrapper = nullptr;

// Takes the wrapper, index and vector pointer but converts and reads none of them, which leaves
// only the cost of the call.
void EmptySetPosition(MonoObject*, int, const Vector3f*)
{
}

// Runs a static method of LineLoops that takes the line's wrapper and a frame count. Only the
// invoke is timed; class and method are resolved beforehand.
void RunLoop(benchmark::State& state, const char* method)
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly("ParticleScripts.dll", "", "LineLoops");
    MonoMethod* loop = klass != nullptr ? mono_class_get_method_from_name(klass, method, 2) : nullptr;
    if (loop == nullptr)
    {
        state.SkipWithError("loop method missing");
        return;
    }
    int frames = kFramesPerLoop;
    // The wrapper is a reference and is passed directly; the frame count is a value type and is
    // passed by address.
    void* arguments[] = {gWrapper, &frames};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(loop, nullptr, arguments, &exception);
        if (exception != nullptr)
        {
            // A loop that raised has not set all its points, so the run is marked as failed before
            // items are counted.
            state.SkipWithError("the loop raised");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerLoop * kPoints);
}

void BM_EmptyInternalCalls(benchmark::State& state)
{
    RunLoop(state, "EmptyCalls");
}

void BM_ScriptSetPosition(benchmark::State& state)
{
    RunLoop(state, "Positions");
}

void BM_NativeSetPosition(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The frame number goes into y, so successive frames write different values: point 3 of
        // frame 7 becomes (3, 7, 0).
        for (int frame = 0; frame < kFramesPerLoop; ++frame)
            for (int i = 0; i < kPoints; ++i)
                gLine->SetPosition(i, Vector3f(float(i), float(frame), 0.0F));
        // Exposes the stored positions to the optimizer as used, once per 1000 frames, so this
        // adds next to nothing per point.
        benchmark::DoNotOptimize(gLine->GetPositions().data());
    }
    state.SetItemsProcessed(state.iterations() * kFramesPerLoop * kPoints);
}
} // namespace

BENCHMARK(BM_EmptyInternalCalls);
BENCHMARK(BM_ScriptSetPosition);
BENCHMARK(BM_NativeSetPosition);

int main(int argc, char** argv)
{
    if (!StartPlayer(ORVEX_MONO_PARTICLES_TEST_DATA_DIR))
        return 1;
    // Registered under class and method name before any benchmark runs, because the managed loop
    // resolves the call by that name.
    mono_add_internal_call("LineLoops::EmptySetPosition", reinterpret_cast<const void*>(&EmptySetPosition));
    Orvex::GameObject& gameObject = CreateGameObject("Aim Line", {"Transform", "LineRenderer"});
    gLine = static_cast<LineRenderer*>(gameObject.FindComponent(kClassIDLineRenderer));
    if (gLine == nullptr)
        return 1;
    // Sizes the line before any benchmark, so that indices 0 to 31 exist when the loops set points
    // one by one.
    gLine->SetVertexCount(kPoints);
    // Made once here, so creating the wrapper is not part of any timed loop.
    gWrapper = ScriptingObjectOf(gLine);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
