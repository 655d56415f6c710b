// The particle system renderer on the null device. Billboard, stretched and
// mesh (an eight-vertex cube) particles drawn through
// ParticleSystemRenderer::Render at 1 000, 5 000 and 20 000 particles, on the
// calling thread and with four job workers, beside, in the same run, the raw
// baseline: one bare loop writing the same number of billboard vertices
// (camera-space corners, colour, sheet coordinates) into an array. The
// distance sort of 20 000 particles beside std::sort of the same keys.
// Reported: vertices per second of both and their ratio.
//
// A frame of 20 000 particles on the OpenGL ES 2.0 device (Mesa), in each
// render mode (billboard, stretched, horizontal, vertical, mesh), on the
// calling thread and with four job workers: the renderer's draw beside, in
// the same run, the same chunks (the bytes the renderer writes, captured
// once) uploaded and drawn by direct GL calls with a vertex-colour program of
// our own. The two alternate iteration by iteration; each pass clears the
// target and ends with glFinish, so the driver's work is counted. Reported:
// the median wall time of each pass, the median of the per-iteration ratios,
// and the share of the target each pass leaves lit (the same for both).

#include "Benchmarks/Filters/CameraScene.h"
#include "Benchmarks/Support/AlternatingBaseline.h"
#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Tests/Filters/Support/RecordingDynamicVBO.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Tests/Support/CubeMeshes.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/Threads/JobScheduler.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
struct QuadVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float uv[2];
    float tangent[4];
};
static_assert(sizeof(QuadVertex) == 52, "five packed channels");

void InitializeOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    InitializeRendererTests();
    ParticleSystem::InitializeClass();
    BuildMessageHandlerTables();
}

Vector3f Spread(std::size_t i)
{
    const float a = float(i) * 0.37F;
    return Vector3f(std::cos(a) * 4.0F, std::sin(a * 1.3F) * 3.0F, float(i % 97) * 0.1F);
}

void FillParticles(ParticleSystemParticles& particles, std::size_t count)
{
    particles.Resize(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        particles.position[i] = Spread(i);
        particles.velocity[i] = Vector3f(0.0F, 1.0F + float(i % 5), 0.5F);
        particles.animatedVelocity[i] = Vector3f(0.0F, 0.0F, 0.0F);
        particles.rotation[i] = float(i) * 0.1F;
        particles.angularVelocity[i] = 0.0F;
        particles.size[i] = 0.3F;
        particles.color[i] = ColorRGBA32(255, 200, 100, 255);
        particles.randomSeed[i] = 0.5F;
        particles.lifetime[i] = 1.0F;
        particles.startLifetime[i] = 2.0F;
    }
}

// A particle system of count particles with its renderer in the given mode
// (the eight-vertex cube for mesh mode), simulating in world space.
struct ParticleScene
{
    ParticleScene(int mode, std::size_t count)
    {
        ParticleSystem::GetUpdateList().clear();
        gameObject = MakeGameObject("Particles");
        system = static_cast<ParticleSystem*>(
            AddComponentUnchecked(*gameObject, kClassIDParticleSystem, nullptr, nullptr));
        renderer = static_cast<ParticleSystemRenderer*>(
            AddComponentUnchecked(*gameObject, kClassIDParticleSystemRenderer, nullptr, nullptr));
        system->GetSettings().moveWithTransform = false;
        cube = MakeDrawableCubeMesh();
        renderer->SetRenderMode(mode);
        renderer->SetMesh(PPtr<Mesh>(cube));
        renderer->AfterLoad(kAfterLoadFromDisk);
        FillParticles(system->GetParticles(), count);
    }
    ~ParticleScene()
    {
        ParticleSystem::GetUpdateList().clear();
        DestroyObjectImmediate(gameObject, false);
        DestroySingleObject(cube);
    }
    ParticleScene(const ParticleScene&) = delete;
    ParticleScene& operator=(const ParticleScene&) = delete;

    Orvex::GameObject* gameObject = nullptr;
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = nullptr;
    Mesh* cube = nullptr;
};

// What a billboard chunk holds, written plainly.
void BareQuadLoop(const ParticleSystemParticles& particles, const Matrix4x4f& view, QuadVertex* out)
{
    const std::size_t count = particles.Count();
    for (std::size_t i = 0; i < count; ++i)
    {
        const Vector3f c = view.MultiplyPoint3(particles.position[i]);
        const float h = particles.size[i] * 0.5F;
        const float s = std::sin(particles.rotation[i]) * h;
        const float k = std::cos(particles.rotation[i]) * h;
        const Vector3f corners[4] = {Vector3f(c.x - k - s, c.y - s + k, c.z), Vector3f(c.x + k - s, c.y + s + k, c.z),
                                     Vector3f(c.x + k + s, c.y + s - k, c.z), Vector3f(c.x - k + s, c.y - s - k, c.z)};
        const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int v = 0; v < 4; ++v)
        {
            QuadVertex& o = out[i * 4 + std::size_t(v)];
            o.position = corners[v];
            o.normal = Vector3f(0.0F, 0.0F, 1.0F);
            o.color = particles.color[i];
            o.uv[0] = uv[v][0];
            o.uv[1] = uv[v][1];
            o.tangent[0] = uv[v][0];
            o.tangent[1] = uv[v][1];
            o.tangent[2] = 0.0F;
            o.tangent[3] = 0.0F;
        }
    }
}

// range(0): render mode, range(1): particles, range(2): job workers.
void BM_ParticleRendererRender(benchmark::State& state)
{
    InitializeOnce();
    const int mode = int(state.range(0));
    const std::size_t count = std::size_t(state.range(1));
    const int workers = int(state.range(2));
    if (workers > 0)
        CreateJobScheduler(workers);
    {
        CameraScene scene;
        ParticleScene particles(mode, count);
        ParticleSystemRenderer* renderer = particles.renderer;
        GetGfxDevice().SetViewMatrix(scene.WorldToCamera().GetPtr());
        const ChannelBinding channels;

        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
            renderer->Render(0, &channels);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        std::vector<QuadVertex> vertices(count * 4);
        const auto baseStart = std::chrono::steady_clock::now();
        for (benchmark::IterationCount pass = 0; pass < state.iterations(); ++pass)
        {
            BareQuadLoop(particles.system->GetParticles(), scene.WorldToCamera(), vertices.data());
            benchmark::DoNotOptimize(vertices.data());
            benchmark::ClobberMemory();
        }
        const double baseline = std::chrono::duration<double>(std::chrono::steady_clock::now() - baseStart).count();
        // Vertices written per draw: four per quad, the cube's eight per mesh
        // particle.
        const double drawn = double(count) * (mode == ParticleSystemRenderer::kMesh ? 8.0 : 4.0);
        const double baseVertices = double(count) * 4.0;
        const double iterations = double(state.iterations());
        state.counters["vertices_per_s"] = seconds > 0.0 ? drawn * iterations / seconds : 0.0;
        state.counters["baseline_vertices_per_s"] = baseline > 0.0 ? baseVertices * iterations / baseline : 0.0;
        state.counters["ratio_to_baseline"] =
            seconds > 0.0 && baseline > 0.0 ? (baseVertices / baseline) / (drawn / seconds) : 0.0;
    }
    if (workers > 0)
        DestroyJobScheduler();
}

void RenderArgs(benchmark::internal::Benchmark* b)
{
    for (int mode : {0, 1, 4})
        for (int count : {1000, 5000, 20000})
            for (int workers : {0, 4})
                b->Args({mode, count, workers});
}

// The distance sort of 20 000 particles, each pass from the same unsorted
// set, beside std::sort of the same keys (the copy of the keys timed too).
void BM_DistanceSort(benchmark::State& state)
{
    InitializeOnce();
    const std::size_t count = std::size_t(state.range(0));
    ParticleSystemParticles source;
    FillParticles(source, count);
    Matrix4x4f toCamera;
    toCamera.SetTranslate(Vector3f(0.0F, 0.0F, 10.0F));
    ParticleSystemParticles work;
    work.Resize(count);

    double seconds = 0.0;
    for (auto _ : state)
    {
        work.CopyFrom(source, 0);
        const auto start = std::chrono::steady_clock::now();
        ParticleSystemRenderer::SortParticles(toCamera, work, 1);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::vector<int> keys(count);
    for (std::size_t i = 0; i < count; ++i)
        keys[i] = int(toCamera.MultiplyPoint3(source.position[i]).z * 40000.0F);
    std::vector<int> sorted(count);
    double baseline = 0.0;
    for (benchmark::IterationCount pass = 0; pass < state.iterations(); ++pass)
    {
        sorted = keys;
        const auto start = std::chrono::steady_clock::now();
        std::sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
        baseline += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["sort_us"] = seconds * 1e6 / double(state.iterations());
    state.counters["std_sort_us"] = baseline * 1e6 / double(state.iterations());
    state.counters["ratio_to_baseline"] = baseline > 0.0 ? seconds / baseline : 0.0;
}

// The ES 2.0 context on Mesa, made once for the process.
struct MesaContext
{
    bool ready = false;
    int width = 0;
    int height = 0;
    MesaContext()
    {
        SetMainScreen(MainScreen());
        GetSurfaceHost() = SurfaceHost();
        int api = 0;
        ready = CreateWindowAndContext(nullptr, &width, &height, &api) && api == 2;
    }
};

MesaContext& GetMesaContext()
{
    static MesaContext context;
    return context;
}

GLuint CompileShader(GLenum kind, const char* text)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

// Position through one matrix, the vertex colour as it is: what the device's
// fixed-function program does for a chunk without texture or lighting.
class RawColourProgram
{
public:
    RawColourProgram()
    {
        const GLuint vertex = CompileShader(GL_VERTEX_SHADER, "attribute vec4 a_position;\n"
                                                              "attribute vec4 a_color;\n"
                                                              "uniform mat4 u_matrix;\n"
                                                              "varying lowp vec4 v_color;\n"
                                                              "void main() {\n"
                                                              "  gl_Position = u_matrix * a_position;\n"
                                                              "  v_color = a_color;\n"
                                                              "}\n");
        const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, "varying lowp vec4 v_color;\n"
                                                                  "void main() { gl_FragColor = v_color; }\n");
        m_Program = glCreateProgram();
        glAttachShader(m_Program, vertex);
        glAttachShader(m_Program, fragment);
        glBindAttribLocation(m_Program, 0, "a_position");
        glBindAttribLocation(m_Program, 1, "a_color");
        glLinkProgram(m_Program);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        GLint linked = 0;
        glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
        m_Linked = linked != 0;
        m_Matrix = glGetUniformLocation(m_Program, "u_matrix");
        glGenBuffers(kVertexBuffers, m_VertexBuffers);
        glGenBuffers(1, &m_IndexBuffer);
        glGenBuffers(1, &m_QuadIndices);
        // Quad q as the triangles (1, 2, 0) and (2, 3, 0) of its vertices.
        std::vector<GLushort> quads(16380 * 6);
        for (std::size_t quad = 0; quad < 16380; ++quad)
        {
            const GLushort order[6] = {1, 2, 0, 2, 3, 0};
            for (std::size_t i = 0; i < 6; ++i)
                quads[quad * 6 + i] = GLushort(quad * 4 + order[i]);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(quads.size() * sizeof(GLushort)), quads.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ~RawColourProgram()
    {
        glDeleteBuffers(kVertexBuffers, m_VertexBuffers);
        glDeleteBuffers(1, &m_IndexBuffer);
        glDeleteBuffers(1, &m_QuadIndices);
        glDeleteProgram(m_Program);
    }
    RawColourProgram(const RawColourProgram&) = delete;
    RawColourProgram& operator=(const RawColourProgram&) = delete;

    bool IsLinked() const { return m_Linked; }

    // Every chunk uploaded into the next buffer of a small ring and drawn:
    // quads through the static quad table, meshes through their indices.
    void Draw(const std::vector<RecordingDynamicVBO::Chunk>& chunks, const Matrix4x4f& projection,
              const Matrix4x4f& cameraView)
    {
        glUseProgram(m_Program);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        for (const RecordingDynamicVBO::Chunk& chunk : chunks)
        {
            const bool quads = chunk.renderMode == DynamicVBO::kDrawQuads;
            // Quads are written in camera space, meshes in world space.
            Matrix4x4f matrix;
            MultiplyMatrices4x4(&projection, quads ? &Matrix4x4f::identity : &cameraView, &matrix);
            glUniformMatrix4fv(m_Matrix, 1, GL_FALSE, matrix.GetPtr());
            glBindBuffer(GL_ARRAY_BUFFER, m_VertexBuffers[m_Next]);
            m_Next = (m_Next + 1) % kVertexBuffers;
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(chunk.bytes.size()), chunk.bytes.data(), GL_STREAM_DRAW);
            const GLsizei stride = GLsizei(chunk.stride);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
            glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                  reinterpret_cast<const void*>(std::uintptr_t(24)));
            if (quads)
            {
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_QuadIndices);
                glDrawElements(GL_TRIANGLES, GLsizei(chunk.vertexCount / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
            }
            else
            {
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_IndexBuffer);
                glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(chunk.indices.size() * sizeof(UInt16)),
                             chunk.indices.data(), GL_STREAM_DRAW);
                glDrawElements(GL_TRIANGLES, GLsizei(chunk.indexCount), GL_UNSIGNED_SHORT, nullptr);
            }
        }
        // Back to what the device believes: nothing bound, no arrays on.
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glUseProgram(0);
    }

private:
    static constexpr int kVertexBuffers = 32;
    GLuint m_Program = 0;
    bool m_Linked = false;
    GLint m_Matrix = -1;
    GLuint m_VertexBuffers[kVertexBuffers] = {};
    GLuint m_IndexBuffer = 0;
    GLuint m_QuadIndices = 0;
    int m_Next = 0;
};

// range(0): render mode, range(1): job workers. 20 000 particles.
void BM_ParticleFrameGLES20(benchmark::State& state)
{
    MesaContext& context = GetMesaContext();
    if (!context.ready)
    {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    InitializeOnce();
    const int mode = int(state.range(0));
    const int workers = int(state.range(1));
    constexpr std::size_t kCount = 20000;
    if (workers > 0)
        CreateJobScheduler(workers);
    {
        CameraScene scene;
        ParticleScene particles(mode, kCount);
        ParticleSystemRenderer* renderer = particles.renderer;
        const Matrix4x4f view = scene.WorldToCamera();
        Matrix4x4f projection;
        projection.SetPerspective(60.0F, float(context.width) / float(context.height), 0.3F, 100.0F);
        ChannelBinding channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        channels.Bind(kShaderChannelColor, kVertexCompColor);

        // The chunks the renderer writes for this camera, captured once.
        std::vector<RecordingDynamicVBO::Chunk> chunks;
        {
            ChunkRecordingDevice recorder;
            GfxDevice* previous = SetGfxDevice(&recorder);
            recorder.SetViewMatrix(view.GetPtr());
            renderer->Render(0, &channels);
            chunks = recorder.Chunks().chunks;
            SetGfxDevice(previous);
        }

        std::unique_ptr<GfxDeviceGLES20> device(CreateGfxDeviceGLES20());
        RawColourProgram raw;
        if (!raw.IsLinked())
            state.SkipWithError("the raw program does not link");
        GfxDevice* previous = SetGfxDevice(device.get());
        auto engineFrame = [&]
        {
            // The raw pass left GL's state under the device's cache.
            SetEnabledVertexAttributes(0);
            device->InvalidateState();
            device->SetViewport(0, 0, context.width, context.height);
            device->SetProjectionMatrix(projection.GetPtr(), false);
            device->SetViewMatrix(view.GetPtr());
            device->SetShaders(nullptr, nullptr, nullptr);
            device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
            renderer->Render(0, &channels);
            glFinish();
        };
        auto rawFrame = [&]
        {
            glViewport(0, 0, context.width, context.height);
            glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
            glClearDepthf(1.0F);
            glDepthMask(GL_TRUE);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            raw.Draw(chunks, projection, view);
            glFinish();
        };
        AlternatingBaseline passes(AlternatingBaseline::kWallTime);
        for (auto _ : state)
            passes.Run(engineFrame, rawFrame);
        // Both passes must cover the same pixels: the share of the target
        // each leaves lit is reported.
        auto litShare = [&](auto& frame)
        {
            frame();
            std::vector<UInt8> pixels(std::size_t(context.width) * std::size_t(context.height) * 4);
            glReadPixels(0, 0, context.width, context.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            std::size_t lit = 0;
            for (std::size_t i = 0; i < pixels.size(); i += 4)
                lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0 ? 1 : 0;
            return double(lit) * 4.0 / double(pixels.size());
        };
        state.counters["lit_frame"] = litShare(engineFrame);
        state.counters["lit_direct_gl"] = litShare(rawFrame);
        SetGfxDevice(previous);
        std::size_t vertices = 0;
        for (const RecordingDynamicVBO::Chunk& chunk : chunks)
            vertices += chunk.vertexCount;
        state.counters["chunks"] = double(chunks.size());
        state.counters["pixels"] = double(context.width) * double(context.height);
        state.counters["vertices"] = double(vertices);
        // Nanoseconds per frame, and the median of the per-frame ratios.
        passes.Report(state, 1, "frame_ns", "direct_gl_ns");
    }
    if (workers > 0)
        DestroyJobScheduler();
}

void FrameArgs(benchmark::internal::Benchmark* b)
{
    for (int mode : {0, 1, 2, 3, 4})
        for (int workers : {0, 4})
            b->Args({mode, workers});
}
} // namespace

BENCHMARK(BM_ParticleRendererRender)->Apply(RenderArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DistanceSort)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticleFrameGLES20)->Apply(FrameArgs)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK_MAIN();
