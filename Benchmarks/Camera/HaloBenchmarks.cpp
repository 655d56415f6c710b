// HaloManager::RenderRenderable filling and drawing 3120 visible halos (the
// most one chunk takes) on the null device, beside the raw baseline of the
// same run: a bare loop transforming the same positions and writing the same
// 21 × 3120 vertices (position, colour, texture coordinate) into a plain
// preallocated array. Reported per frame: both in thread CPU time, and their
// ratio.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

namespace
{
// The calling thread's CPU time: the machine is shared, so wall time would
// count other processes' turns.
double ThreadSeconds()
{
    // Only differences between two calls on the same thread mean anything. Seconds and nanoseconds
    // are joined into one double: 1 s and 500000000 ns give 1.5.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Additive blending makes the result independent of the order in which halos are drawn. The
// falloff texture is not declared as a property here, so the shader text itself gives it no
// default.
const char kHaloShader[] = "Shader \"Hidden/Internal-Halo\" { SubShader { Pass { ZWrite Off Cull Off Blend One One "
                           "SetTexture [_HaloFalloff] { combine primary * texture alpha } } } }";

// An aggregate filled by brace lists in field order; reordering the fields would silently change
// what those lists mean or stop them compiling.
struct BareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u;
    float v;
};

void BM_RenderHalos(benchmark::State& state)
{
    const int count = int(state.range(0));
    GfxDeviceNull device;
    GfxDevice* previousDevice = SetGfxDevice(&device);
    {
        SceneTestBase fixture;
        PathNamePersistentManager persistentManager(0, 2);
        const InstanceID shaderID = GetBuiltinResourceManager().RegisterShader(105, "Internal-Halo.shader");
        Shader* shader =
            static_cast<Shader*>(Object::Produce(kClassIDShader, shaderID, kMemBaseObject, kCreateObjectDefault));
        shader->SetScript(kHaloShader);

        RenderManager* renderManager = static_cast<RenderManager*>(
            Object::Produce(kClassIDRenderManager, 0, kMemBaseObject, kCreateObjectDefault));
        // The render manager is installed before the halo manager and the camera are created.
        // Teardown empties this slot before destroying the object, so the context never holds a
        // dangling pointer.
        SetGameManager(ManagerContext::kRenderManager, renderManager);
        HaloManager* halos =
            static_cast<HaloManager*>(Object::Produce(kClassIDHaloManager, 0, kMemBaseObject, kCreateObjectDefault));
        halos->Reset();
        halos->AfterLoad(kAfterLoadDefault);
        Orvex::GameObject* eye = MakeGameObject("Eye");
        fixture.Track(eye);
        Camera* camera = static_cast<Camera*>(AddComponentUnchecked(*eye, kClassIDCamera, nullptr, nullptr));
        // RenderRenderable takes no camera argument; the current one is set here, before the first
        // call, and the baseline reads its matrix from the same camera.
        renderManager->SetCurrentCamera(camera);

        // A 52 × 60 grid in front of the camera, every halo far enough to keep
        // its colour.
        for (int index = 0; index < count; ++index)
        {
            const int handle = halos->AddHalo();
            // Rows of 52: index 53 is column 1 of row 1, at (-25, -29, 50). The full 3120 halos
            // fill x from -26 to 25 and y from -30 to 29.
            const Vector3f position(float(index % 52) - 26.0F, float(index / 52) - 30.0F, 50.0F);
            halos->UpdateHalo(handle, position, ColorRGBA32(200, 180, 160, 255), 0.5F, 1);
        }

        // One untimed call first, so that whatever the first frame alone has to set up is not
        // counted.
        halos->RenderRenderable();
        const double drawStart = ThreadSeconds();
        for (auto _ : state)
        {
            halos->RenderRenderable();
            benchmark::ClobberMemory();
        }
        const double drawSeconds = ThreadSeconds() - drawStart;

        // The raw baseline: the same points transformed and the same strip
        // written into a plain array.
        const Matrix4x4f worldToCamera = camera->GetWorldToCameraMatrix();
        // A reference to the manager's own list, valid here because no halo is added or removed
        // any more. The output array is sized, and its memory touched, before the clock starts.
        const std::vector<HaloEntry>& entries = halos->GetHalos();
        std::vector<BareVertex> vertices(entries.size() * 21);
        const double start = ThreadSeconds();
        // After the loop above, iterations() is the number of frames it ran, so both times cover
        // the same number of passes and can be divided by the same value.
        for (benchmark::IterationCount pass = 0; pass < state.iterations(); ++pass)
        {
            BareVertex* out = vertices.data();
            for (const HaloEntry& entry : entries)
            {
                // The centre is moved into camera space first; offsets in x and y added afterwards
                // then give a square that faces the camera.
                const Vector3f p = worldToCamera.MultiplyPoint3(entry.position);
                const float s = entry.size;
                const BareVertex centre{Vector3f(p.x, p.y, p.z + 0.333F * s), entry.color, 0.5F, 0.5F};
                // Eight points around the square, with the first repeated as the ninth to close
                // the fan. Texture coordinates follow the offsets: -s maps to 0, the centre to 0.5
                // and +s to 1.
                const BareVertex ring[9] = {
                    {Vector3f(p.x - s, p.y, p.z), entry.color, 0.0F, 0.5F},
                    {Vector3f(p.x - s, p.y - s, p.z), entry.color, 0.0F, 0.0F},
                    {Vector3f(p.x, p.y - s, p.z), entry.color, 0.5F, 0.0F},
                    {Vector3f(p.x + s, p.y - s, p.z), entry.color, 1.0F, 0.0F},
                    {Vector3f(p.x + s, p.y, p.z), entry.color, 1.0F, 0.5F},
                    {Vector3f(p.x + s, p.y + s, p.z), entry.color, 1.0F, 1.0F},
                    {Vector3f(p.x, p.y + s, p.z), entry.color, 0.5F, 1.0F},
                    {Vector3f(p.x - s, p.y + s, p.z), entry.color, 0.0F, 1.0F},
                    {Vector3f(p.x - s, p.y, p.z), entry.color, 0.0F, 0.5F},
                };
                *out++ = centre;
                // Putting the centre before each ring point turns the fan into a strip: every
                // second triangle is (point, centre, next point), eight in all, and those between
                // repeat the centre and have no area. The two extra centres at the end keep any
                // visible triangle from bridging to the next halo. Together that is 1 + 9 × 2 + 2
                // = 21 vertices, the factor the array was sized with.
                for (const BareVertex& point : ring)
                {
                    *out++ = centre;
                    *out++ = point;
                }
                *out++ = centre;
                *out++ = centre;
            }
            benchmark::ClobberMemory();
        }
        const double baselineSeconds = ThreadSeconds() - start;

        const double iterations = double(state.iterations());
        state.counters["halos"] = double(entries.size());
        state.counters["draw_us_per_frame"] = drawSeconds * 1e6 / iterations;
        state.counters["baseline_us_per_frame"] = baselineSeconds * 1e6 / iterations;
        // A baseline too short for the clock to register would divide by zero, so the ratio is
        // then reported as 0.
        state.counters["ratio_to_baseline"] = baselineSeconds > 0.0 ? drawSeconds / baselineSeconds : 0.0;

        // The current camera is cleared while it still exists; its GameObject is destroyed later,
        // by the fixture at the end of this block.
        renderManager->SetCurrentCamera(nullptr);
        DestroySingleObject(halos);
        // The halo material is not owned by the fixture and may be null, so it is checked and
        // destroyed here, before the shader.
        if (Orvex::Material* material = HaloManager::GetHaloMaterial())
            DestroySingleObject(material);
        DestroySingleObject(shader);
        SetGameManager(ManagerContext::kRenderManager, nullptr);
        DestroySingleObject(renderManager);
    }
    SetGfxDevice(previousDevice);
}
} // namespace

// At 21 vertices each, 3120 halos make 65520 vertices; one more halo would give 65541, beyond the
// 65536 that 16-bit indices can address.
BENCHMARK(BM_RenderHalos)->Arg(HaloManager::kMaxHalos)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
