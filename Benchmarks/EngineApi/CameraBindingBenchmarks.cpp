// Camera.main followed by ScreenPointToRay, per call, in a started player:
// from C# through the bindings, natively through FindMainCamera and
// Camera::ScreenPointToRay, and from the same C# loop through two empty
// internal calls of the same arguments and results (the raw baseline of the
// call itself) in the same run.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <benchmark/benchmark.h>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

namespace
{
const int kCallsPerLoop = 10000;
const char kScripts[] = "CameraScripts.dll";
// Shared input of the script and native loops: managed code gets its address, the native loop its
// x and y. (200, 120) lies inside the 480 by 320 window that main sets.
Vector3f gPoint(200.0F, 120.0F, 0.0F);

MonoObject* EmptyMain()
{
    return nullptr;
}

// Returns a whole Ray by value, so the baseline also pays for handing the struct back to managed
// code.
Ray EmptyRay(MonoObject*, const Vector3f*)
{
    return Ray();
}

// One timed iteration is a single invoke of a managed method that receives the call count, so the
// cost of entering the runtime is spread over the loop. The method lookup stays outside the
// timing.
void RunLoop(benchmark::State& state, const char* method)
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly(kScripts, "", "CameraLoops");
    // The 2 is the parameter count of the wanted overload, the point and the count. The class is
    // tested first because the lookup needs a valid one.
    MonoMethod* loop = klass != nullptr ? mono_class_get_method_from_name(klass, method, 2) : nullptr;
    if (loop == nullptr)
    {
        state.SkipWithError("loop method missing");
        return;
    }
    int count = kCallsPerLoop;
    // mono_runtime_invoke takes value-type arguments by address, so both locations must outlive
    // every invoke below.
    void* arguments[] = {&gPoint, &count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(loop, nullptr, arguments, &exception));
        if (exception != nullptr)
        {
            // An exception ends the managed loop early, and the item count below would then claim
            // calls that never ran.
            state.SkipWithError("the loop raised");
            return;
        }
    }
    // An item is one lookup plus one ray: 3 iterations report 30000 items.
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_EmptyInternalCalls(benchmark::State& state)
{
    RunLoop(state, "EmptyCalls");
}

void BM_ScriptMainScreenPointToRay(benchmark::State& state)
{
    RunLoop(state, "MainRays");
}

void BM_NativeFindMainCameraScreenPointToRay(benchmark::State& state)
{
    for (auto _ : state)
    {
        float sum = 0.0F;
        for (int i = 0; i < kCallsPerLoop; ++i)
        {
            // Looked up again for every ray, so the native figure includes the search. The result
            // is used without a test, relying on the check in main.
            Camera* camera = static_cast<Camera*>(FindMainCamera());
            Vector3f origin;
            Vector3f direction;
            camera->ScreenPointToRay(gPoint.x, gPoint.y, origin, direction);
            // Adding up a component of each ray gives the loop a result that DoNotOptimize can
            // keep alive.
            sum += Ray(origin, direction).GetDirection().z;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
} // namespace

BENCHMARK(BM_EmptyInternalCalls);
BENCHMARK(BM_ScriptMainScreenPointToRay);
BENCHMARK(BM_NativeFindMainCameraScreenPointToRay);

int main(int argc, char** argv)
{
    if (!StartPlayer(ORVEX_MONO_CAMERAS_TEST_DATA_DIR))
        return 1;
    // The name has no signature, so it covers the method whatever its parameters. It must be
    // registered before the managed loop first calls it.
    mono_add_internal_call("CameraLoops::EmptyMain", reinterpret_cast<const void*>(&EmptyMain));
    mono_add_internal_call("CameraLoops::EmptyRay", reinterpret_cast<const void*>(&EmptyRay));
    // The main camera behind a few other tagged game objects, as a level
    // has them.
    GetRenderManager().SetWindowRect(Rectf(0.0F, 0.0F, 480.0F, 320.0F));
    for (int i = 0; i < 4; ++i)
    {
        Orvex::GameObject& other = CreateGameObject("Tagged", {"Transform"});
        other.SetTag(1);
    }
    Orvex::GameObject& eye = CreateGameObject("Main Camera", {"Transform", "Camera"});
    eye.SetTag(5);
    eye.QueryTransform()->SetPosition(Vector3f(0.0F, 1.0F, -10.0F));
    // Confirms the setup before any timing, since the native loop dereferences this result.
    if (FindMainCamera() == nullptr)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
