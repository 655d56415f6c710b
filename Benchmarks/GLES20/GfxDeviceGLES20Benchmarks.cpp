/*
 * Measures what the ES 2 device costs per frame of state changes and per indexed draw, each beside
 * the same work done with direct GL calls. Fixture builds one context and device on first use, and
 * Mesh adds a program and a small quad on top of it. The benchmarks share both, so GL state and
 * the device's cached view of it carry over from one to the next. Raw calls change GL behind that
 * cache, and InvalidateState makes the device forget it. Without a context the fixtures stay empty
 * and the benchmarks skip with an error.
 */
#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Tests/GLES20/ColorProgram.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <memory>
#include <vector>

namespace
{
// A generated frame: 1,000 draws over five materials, each with its depth,
// blend, raster and stencil state, two textures and the viewport.
constexpr int kDraws = 1000;
constexpr int kMaterials = 5;

// Plain descriptions are kept beside the device objects made from them, because RawFrame
// translates the descriptions into GL itself while Frame passes the objects.
struct Material
{
    GfxDepthState depth;
    GfxBlendState blend;
    GfxRasterState raster;
    GfxStencilState stencil;
    int textures[2];
};

// Varies the state by index so that neighbouring runs differ: 0 to 2 write depth, 3 and 4 blend
// without writing it, 2 turns the stencil on and 4 turns culling off. Material 3, for example,
// gets kFuncLess, alpha blending, back-face culling and textures 4 and 11. Whatever is not set
// here keeps its default.
Material MakeMaterial(int index)
{
    Material m;
    m.depth.depthFunc = index % 2 == 0 ? kFuncLEqual : kFuncLess;
    m.depth.depthWrite = index < 3 ? 1 : 0;
    if (index >= 3)
    {
        m.blend.srcBlend = m.blend.srcBlendAlpha = kBlendSrcAlpha;
        m.blend.dstBlend = m.blend.dstBlendAlpha = kBlendOneMinusSrcAlpha;
    }
    m.raster.cullMode = index == 4 ? kCullOff : kCullBack;
    m.stencil.stencilEnable = index == 2 ? 1 : 0;
    m.textures[0] = 1 + index;
    m.textures[1] = 10 + index % 2;
    return m;
}

// The draw order of the frame: materials in runs, as a sorted queue gives.
int MaterialOfDraw(int draw)
{
    // Draws 0 to 49 use material 0, 50 to 99 material 1, and draw 250 is back at 0, so a frame has
    // 20 runs, four of each material. Within a run, 49 of the 50 draws ask for state that is
    // already set.
    return (draw / 50) % kMaterials;
}

struct DeviceFixture
{
    std::unique_ptr<GfxDeviceGLES20> device;
    // The four state vectors run parallel to materials: entry i of each was created from
    // materials[i], so they must be filled together and in the same order.
    std::vector<const DeviceDepthState*> depth;
    std::vector<const DeviceBlendState*> blend;
    std::vector<const DeviceRasterState*> raster;
    std::vector<const DeviceStencilState*> stencil;
    std::vector<Material> materials;

    DeviceFixture()
    {
        SetMainScreen(MainScreen());
        GetSurfaceHost() = SurfaceHost();
        int width = 0, height = 0, api = 0;
        // On failure device stays null and the vectors stay empty; callers test device before they
        // use anything else here.
        if (!CreateWindowAndContext(nullptr, &width, &height, &api))
            return;
        device.reset(CreateGfxDeviceGLES20());
        SetGfxDevice(device.get());
        for (int i = 0; i < kMaterials; ++i)
        {
            materials.push_back(MakeMaterial(i));
            depth.push_back(device->CreateDepthState(materials.back().depth));
            blend.push_back(device->CreateBlendState(materials.back().blend));
            raster.push_back(device->CreateRasterState(materials.back().raster));
            stencil.push_back(device->CreateStencilState(materials.back().stencil));
        }
    }

    // Needs a created device, since with empty vectors depth[m] would read past the end. Each draw
    // sets everything, changed or not, and leaves it to the device to decide what reaches GL.
    void Frame()
    {
        for (int draw = 0; draw < kDraws; ++draw)
        {
            const int m = MaterialOfDraw(draw);
            device->SetDepthState(depth[m]);
            device->SetBlendState(blend[m], 0.0F);
            device->SetRasterState(raster[m]);
            device->SetStencilState(stencil[m], 0);
            device->SetTexture(0, materials[m].textures[0], kTexDim2D);
            device->SetTexture(1, materials[m].textures[1], kTexDim2D);
            device->SetViewport(0, 0, 64, 64);
        }
    }
};

DeviceFixture& Fixture()
{
    // Built on the first call, which the benchmarks make before their timed loops, so creating the
    // context is not part of any figure.
    static DeviceFixture fixture;
    return fixture;
}

// The same frame as raw GL with no cache: every state of every draw sent.
int RawFrame(const std::vector<Material>& materials)
{
    int calls = 0;
    for (int draw = 0; draw < kDraws; ++draw)
    {
        const Material& m = materials[MaterialOfDraw(draw)];
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(m.depth.depthFunc == kFuncLess ? GL_LESS : GL_LEQUAL);
        glDepthMask(m.depth.depthWrite);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        if (m.blend.srcBlend == kBlendOne)
            glDisable(GL_BLEND);
        else
        {
            // These factors repeat what MakeMaterial gives materials 3 and 4. A different blend
            // there needs the same change here, or the two frames no longer set the same state.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            glEnable(GL_BLEND);
            calls += 2;
        }
        if (m.raster.cullMode == kCullOff)
            glDisable(GL_CULL_FACE);
        else
        {
            glCullFace(GL_BACK);
            glEnable(GL_CULL_FACE);
            ++calls;
        }
        glPolygonOffset(0.0F, 0.0F);
        glDisable(GL_POLYGON_OFFSET_FILL);
        if (m.stencil.stencilEnable)
            glEnable(GL_STENCIL_TEST);
        else
            glDisable(GL_STENCIL_TEST);
        glStencilFuncSeparate(GL_FRONT, GL_ALWAYS, 0, 255);
        glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilFuncSeparate(GL_BACK, GL_ALWAYS, 0, 255);
        glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilMask(255);
        glActiveTexture(GL_TEXTURE0);
        // The texture numbers serve directly as GL names. ES 2 creates a texture object when an
        // unused name is first bound, so no glGenTextures is needed.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m.textures[0]));
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m.textures[1]));
        glViewport(0, 0, 64, 64);
        calls += 20;
    }
    return calls;
}

void BM_FrameThroughDevice(benchmark::State& state)
{
    DeviceFixture& fixture = Fixture();
    if (fixture.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    // GL calls of one frame, counted once through the forwarding layer.
    GlesRecording& recording = InstallGlesRecording(true);
    // Makes the count start from a cold cache; otherwise it would depend on what ran before. The
    // clear that follows drops anything recorded during the invalidation.
    fixture.device->InvalidateState();
    recording.calls.clear();
    fixture.Frame();
    const double deviceCalls = static_cast<double>(recording.calls.size());
    // Recording stores a string per call, so it has to be off before the timed loop starts.
    RemoveGlesRecording();
    for (auto _ : state)
        fixture.Frame();
    glFinish();
    state.counters["gl_calls_per_frame"] = deviceCalls;
    state.counters["raw_gl_calls_per_frame"] = static_cast<double>(RawFrame(fixture.materials));
}
BENCHMARK(BM_FrameThroughDevice)->Unit(benchmark::kMicrosecond);

// Baseline: the same frame as uncached raw GL calls on Mesa.
void BM_FrameRawGL(benchmark::State& state)
{
    DeviceFixture& fixture = Fixture();
    if (fixture.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    int calls = 0;
    for (auto _ : state)
        calls = RawFrame(fixture.materials);
    glFinish();
    // The raw frames changed GL without the device knowing, so its cache no longer matches and
    // must be dropped before the device is used again.
    fixture.device->InvalidateState();
    state.counters["raw_gl_calls_per_frame"] = calls;
}
BENCHMARK(BM_FrameRawGL)->Unit(benchmark::kMicrosecond);

// A small mesh (one quad over a few pixels, so the driver's call cost shows
// rather than rasterisation) drawn with a program of position and colour.
struct MeshFixture
{
    std::unique_ptr<ColorProgram> program;
    std::unique_ptr<GLES2VBO> vbo;
    ChannelBinding binding;

    MeshFixture()
    {
        // Calling Fixture here also fixes the order of destruction: the device fixture is complete
        // before this one, so at exit the program and buffers go first, while the device still
        // exists.
        if (Fixture().device == nullptr)
            return;
        program = std::make_unique<ColorProgram>();
        // Stays current from here on: neither draw benchmark binds a program of its own.
        program->Use();

        // The quad spans 0.1 of clip space in x and y, which in the 64-pixel viewport is 0.1 / 2 *
        // 64 = 3.2 pixels a side.
        static float positions[12] = {-1.0F, -1.0F, 0.0F, -0.9F, -1.0F, 0.0F, -0.9F, -0.9F, 0.0F, -1.0F, -0.9F, 0.0F};
        static UInt8 colors[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
        static const UInt16 indices[6] = {0, 1, 2, 2, 3, 0};
        VertexBufferData data;
        data.channels[kShaderChannelVertex].data = reinterpret_cast<UInt8*>(positions);
        data.channels[kShaderChannelColor].data = colors;
        data.vertexCount = 4;
        vbo = std::make_unique<GLES2VBO>();
        vbo->UpdateVertexData(data);
        IndexBufferData indexData;
        indexData.indices = indices;
        indexData.count = 6;
        vbo->UpdateIndexData(indexData);
        binding.Bind(kShaderChannelVertex, kVertexCompVertex);
        binding.Bind(kShaderChannelColor, kVertexCompColor);
        Fixture().device->SetViewport(0, 0, 64, 64);
    }

    // The counts must fit the mesh built above: 6 indices forming 2 triangles over 4 vertices.
    void Draw() { vbo->DrawVBO(binding, 0, 6, false, 2, 0, 4, 0); }
};

MeshFixture& Mesh()
{
    static MeshFixture fixture;
    return fixture;
}

// Draws through the device: the vertex-array object is cached after the
// first draw, so each draw is a bind, the index buffer, the draw, the
// statistics and the unbind.
void BM_DrawVBO(benchmark::State& state)
{
    MeshFixture& mesh = Mesh();
    if (mesh.vbo == nullptr)
    {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    // An untimed draw, so that building the vertex array is not counted in the loop.
    mesh.Draw();
    for (auto _ : state)
        mesh.Draw();
    glFinish();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawVBO);

// Baseline: the same GL calls issued directly on the cached vertex array.
void BM_DrawVBORawGL(benchmark::State& state)
{
    MeshFixture& mesh = Mesh();
    if (mesh.vbo == nullptr)
    {
        state.SkipWithError("no OpenGL ES 2.0 context");
        return;
    }
    // The vertex array the device cached for this binding, made by the
    // device's first draw.
    mesh.Draw();
    GlesRecording& recording = InstallGlesRecording(true);
    mesh.Draw();
    GLuint vertexArray = 0;
    // Takes the first non-zero array bound during the recorded draw. The text before the number is
    // 18 characters long, so "glBindVertexArray(0x3)" leaves "0x3)", which stoul reads as 3,
    // stopping at the bracket. The closing unbind parses as 0 and changes nothing. The search
    // depends on this exact text form of the recording.
    for (const std::string& call : recording.calls)
        if (call.rfind("glBindVertexArray(0x", 0) == 0 && vertexArray == 0)
            vertexArray = static_cast<GLuint>(std::stoul(call.substr(18), nullptr, 16));
    RemoveGlesRecording();
    const GLuint indexBuffer = mesh.vbo->GetIndexBuffer();
    const GlesApi& gl = GetGlesApi();
    for (auto _ : state)
    {
        gl.BindVertexArray(vertexArray);
        // The index buffer binding belongs to the bound vertex array, so this must follow
        // BindVertexArray. The null pointer in the draw is then offset 0 into this buffer.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        // Unbinding keeps later buffer and attribute calls from altering the array the device has
        // cached.
        gl.BindVertexArray(0);
    }
    glFinish();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawVBORawGL);
} // namespace

BENCHMARK_MAIN();
