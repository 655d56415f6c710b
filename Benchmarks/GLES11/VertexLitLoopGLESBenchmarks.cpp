// One frame of 1000 vertex-lit cubes under four lights on the OpenGL ES 1.1
// device on Mesa: through a camera and the vertex-lit render loop, beside
// the same fixed-function light state and draws issued straight to GL (the
// four lights once, then per cube its matrix and one indexed draw). Both end
// with glFinish, so each figure is a whole frame. The fixture lives until
// the process ends (engine objects are not torn down at static destruction).

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Benchmarks/Support/MesaGLES11Device.h"
#include "Runtime/GfxDevice/opengles11/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Camera/Support/LitTestScene.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kCubes = 1000;

struct Fixture
{
    std::unique_ptr<GfxDeviceGLES> device;
    std::unique_ptr<LitTestScene> scene;
    // The direct form: the cube in GL buffers, the matrices and lights.
    uint32_t buffers[2] = {};
    Matrix4x4f view;
    Matrix4x4f projection;
    std::vector<Matrix4x4f> modelViews;
    struct DirectLight
    {
        float position[4];
        float color[4];
        float quadratic;
    };
    std::vector<DirectLight> lights;

    Fixture()
    {
        device.reset(CreateMesaGLES11Device());
        if (device == nullptr)
            return;
        scene = std::make_unique<LitTestScene>();
        InstallVertexLitRenderLoop();

        // The scene's five cubes, then a grid filling the view up to 1000,
        // all of the first (opaque) material; a third point light.
        Orvex::Material* material = scene->GetCubes()[0]->GetMaterial(0);
        for (int index = int(scene->GetCubes().size()); index < kCubes; ++index)
        {
            const int x = index % 10, y = (index / 10) % 10, z = index / 100;
            scene->AddCube(Vector3f(-3.0F + 0.66F * float(x), -3.0F + 0.66F * float(y), 2.0F + 1.3F * float(z)),
                           Vector3f(20.0F, 35.0F, 0.0F), material);
        }
        scene->AddLight(kLightPoint, Vector3f(0.0F, 2.5F, 4.0F), Vector3f(0.0F, 0.0F, 0.0F),
                        ColorRGBAf(0.3F, 1.0F, 0.3F, 1.0F), 0.9F, 12.0F);

        const Camera& camera = scene->GetCamera();
        view = camera.GetWorldToCameraMatrix();
        projection = camera.GetProjectionMatrix();
        for (MeshRenderer* cube : scene->GetCubes())
        {
            const Matrix4x4f world = GetTransform(cube->GetGameObject()).GetLocalToWorldMatrix();
            Matrix4x4f modelView;
            MultiplyMatrices4x4(&view, &world, &modelView);
            modelViews.push_back(modelView);
        }
        lights.push_back({{-0.5F, 0.6F, -0.6F, 0.0F}, {0.6F, 0.57F, 0.54F, 1.0F}, 0.0F});
        lights.push_back({{-2.6F, 0.2F, -1.6F, 1.0F}, {1.0F, 0.25F, 0.2F, 1.0F}, 25.0F / 36.0F});
        lights.push_back({{2.6F, -0.2F, -1.6F, 1.0F}, {0.16F, 0.32F, 0.8F, 1.0F}, 25.0F / 36.0F});
        lights.push_back({{0.0F, 2.5F, 4.0F, 1.0F}, {0.27F, 0.9F, 0.27F, 1.0F}, 25.0F / 144.0F});
        MakeDirectCube();
    }

    void MakeDirectCube()
    {
        // Positions then normals of the 24 corners, and 36 indices, as the
        // scene's cube has them.
        std::vector<float> vertices;
        std::vector<uint16_t> indices;
        for (int axis = 0; axis < 3; ++axis)
            for (float side : {-1.0F, 1.0F})
            {
                const uint16_t base = uint16_t(vertices.size() / 6);
                for (int corner = 0; corner < 4; ++corner)
                {
                    float p[3], n[3] = {0.0F, 0.0F, 0.0F};
                    p[axis] = side * 0.5F;
                    p[(axis + 1) % 3] = (corner == 1 || corner == 2) ? 0.5F : -0.5F;
                    p[(axis + 2) % 3] = corner >= 2 ? 0.5F : -0.5F;
                    n[axis] = side;
                    vertices.insert(vertices.end(), {p[0], p[1], p[2], n[0], n[1], n[2]});
                }
                indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base, uint16_t(base + 2),
                                               uint16_t(base + 3)});
            }
        const GlesApi& gl = GetGlesApi();
        gl.GenBuffers(2, buffers);
        gl.BindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        gl.BufferData(GL_ARRAY_BUFFER, ptrdiff_t(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, ptrdiff_t(indices.size() * sizeof(uint16_t)), indices.data(),
                      GL_STATIC_DRAW);
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    void EngineFrame()
    {
        device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
        scene->RenderFrame();
        GetGlesApi().Finish();
    }

    void DirectFrame()
    {
        const GlesApi& gl = GetGlesApi();
        gl.Viewport(0, 0, LitTestScene::kSize, LitTestScene::kSize);
        gl.ClearColor(0.0F, 0.0F, 0.0F, 1.0F);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The engine's default pass state: depth test and write, back faces
        // culled, no blending, no texturing.
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(GL_LEQUAL);
        gl.DepthMask(GL_TRUE);
        gl.Enable(GL_CULL_FACE);
        gl.FrontFace(GL_CW);
        gl.CullFace(GL_BACK);
        gl.Disable(GL_BLEND);
        gl.Disable(GL_ALPHA_TEST);
        gl.Disable(GL_SCISSOR_TEST);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.Disable(GL_TEXTURE_2D);
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadMatrixf(projection.GetPtr());
        gl.MatrixMode(GL_MODELVIEW);
        gl.Enable(GL_LIGHTING);
        const float ambient[4] = {0.1F, 0.1F, 0.125F, 1.0F};
        gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        const float color[4] = {0.9F, 0.9F, 0.9F, 1.0F};
        gl.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, color);
        gl.BindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        gl.EnableClientState(GL_VERTEX_ARRAY);
        gl.EnableClientState(GL_NORMAL_ARRAY);
        gl.VertexPointer(3, GL_FLOAT, 6 * sizeof(float), nullptr);
        gl.NormalPointer(GL_FLOAT, 6 * sizeof(float), reinterpret_cast<const void*>(3 * sizeof(float)));
        // Light positions are taken through the view matrix. Every cube
        // has the same four lights, so they are set once.
        gl.LoadMatrixf(view.GetPtr());
        for (size_t index = 0; index < lights.size(); ++index)
        {
            const uint32_t light = GL_LIGHT0 + uint32_t(index);
            gl.Lightfv(light, GL_POSITION, lights[index].position);
            gl.Lightfv(light, GL_DIFFUSE, lights[index].color);
            gl.Lightf(light, GL_QUADRATIC_ATTENUATION, lights[index].quadratic);
            gl.Enable(light);
        }
        for (const Matrix4x4f& modelView : modelViews)
        {
            gl.LoadMatrixf(modelView.GetPtr());
            gl.DrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
        }
        gl.DisableClientState(GL_NORMAL_ARRAY);
        gl.DisableClientState(GL_VERTEX_ARRAY);
        gl.BindBuffer(GL_ARRAY_BUFFER, 0);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        for (size_t index = 0; index < lights.size(); ++index)
            gl.Disable(GL_LIGHT0 + uint32_t(index));
        gl.Disable(GL_LIGHTING);
        gl.Finish();
        // The device's caches no longer hold.
        device->InvalidateState();
    }
};

// Never destroyed: the engine's process-wide tables go first at exit.
Fixture& GetFixture()
{
    static Fixture* fixture = new Fixture();
    return *fixture;
}

Fixture* ReadyFixture(benchmark::State& state)
{
    return ReadyMesaGLES11Fixture(GetFixture(), state);
}

void BM_VertexLitLoopFrame(benchmark::State& state)
{
    Fixture* fixture = ReadyFixture(state);
    if (fixture == nullptr)
        return;
    fixture->EngineFrame();
    // GL draw calls of one frame (the loop batches cubes that share a set-up).
    GlesRecording& recording = InstallGlesRecording(true);
    fixture->EngineFrame();
    int draws = 0;
    for (const std::string& call : recording.calls)
        draws += call.rfind("glDraw", 0) == 0 ? 1 : 0;
    RemoveGlesRecording();
    for (auto _ : state)
        fixture->EngineFrame();
    state.counters["cubes"] = double(fixture->modelViews.size());
    state.counters["glDraws"] = double(draws);
}
BENCHMARK(BM_VertexLitLoopFrame)->Unit(benchmark::kMillisecond);

// Baseline: the same draws and light state straight to GL.
void BM_DirectGLES11Frame(benchmark::State& state)
{
    Fixture* fixture = ReadyFixture(state);
    if (fixture == nullptr)
        return;
    fixture->DirectFrame();
    for (auto _ : state)
        fixture->DirectFrame();
    state.counters["cubes"] = double(fixture->modelViews.size());
}
BENCHMARK(BM_DirectGLES11Frame)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
