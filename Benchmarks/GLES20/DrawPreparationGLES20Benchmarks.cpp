/*
 * Measures the processor cost the ES 2 device adds to a draw, once for fixed-function state and
 * once for immediate mode, each beside a loop of raw GL calls. The raw versions first run the
 * device, so that they can draw with the program it picks, and then issue the calls by hand. The
 * benchmarks share one fixture and its GL context, with position in attribute 0 and colour in
 * attribute 1. glFinish follows each timed loop and is not part of the measured time.
 */
#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramCacheGLES20.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionStateGLES20.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// The device on Mesa's surfaceless context with a tiny quad (a few pixels,
// so the call cost shows rather than rasterisation) in client arrays.
struct Fixture
{
    // Null when no context could be made; each benchmark tests it and skips before making any GL
    // call.
    std::unique_ptr<GfxDeviceGLES20> device;
    // Corners in triangle-strip order. A side of 0.1 is 3.2 pixels of the 64-pixel viewport when
    // no matrix scales it.
    float positions[12] = {-1.0F, -1.0F, 0.0F, -0.9F, -1.0F, 0.0F, -1.0F, -0.9F, 0.0F, -0.9F, -0.9F, 0.0F};
    uint8_t colors[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};

    Fixture()
    {
        SetMainScreen(MainScreen());
        GetSurfaceHost() = SurfaceHost();
        int width = 0, height = 0, api = 0;
        if (!CreateWindowAndContext(nullptr, &width, &height, &api))
            return;
        // Needs the context created just above, since GL calls have no effect without a current
        // one.
        device.reset(CreateGfxDeviceGLES20());
        SetGfxDevice(device.get());
        device->SetViewport(0, 0, 64, 64);
    }

    void BindQuad()
    {
        // With no buffer bound, the pointers below are client addresses that GL reads at each
        // draw, so the arrays must outlive the draws; as members of the static fixture they do.
        // Colour bytes are normalised, 255 becoming 1.0.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, positions);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// Unchanged fixed-function state: every BeforeDrawCall finds its program in
// the cache and uploads the built-in values and matrices.
void BM_FixedFunctionDraw(benchmark::State& state)
{
    Fixture& f = GetFixture();
    if (f.device == nullptr)
        return state.SkipWithError("no OpenGL ES 2.0 context");
    // Bound once outside the loop, so the timing covers only BeforeDrawCall and the draw itself.
    f.BindQuad();
    for (auto _ : state)
    {
        f.device->BeforeDrawCall(false);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glFinish();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FixedFunctionDraw);

// Baseline: the same program bound and the same uniforms uploaded directly.
void BM_FixedFunctionDrawRawGL(benchmark::State& state)
{
    Fixture& f = GetFixture();
    if (f.device == nullptr)
        return state.SkipWithError("no OpenGL ES 2.0 context");
    f.BindQuad();
    // Lets the device prepare its state first; the key is then built from that state and the fog
    // mode, and looks up the matching program.
    f.device->BeforeDrawCall(false);
    FixedFunctionStateGLES20 key;
    BuildFixedFunctionState(f.device->GetState(), f.device->GetFogParams().mode, key);
    FixedFunctionProgramGLES20& program = GetFixedFunctionProgram(key);
    // Uniform locations are gathered up front, so that the timed loop makes GL calls without
    // walking the parameter tables.
    std::vector<int> vectors;
    for (const GpuProgramParameters::ValueParameter& param : program.GetParams().GetValueParams())
        vectors.push_back(param.m_Index);
    std::vector<std::pair<int, int>> matrices;
    const BuiltinMatrixParam* table = program.GetParams().GetBuiltinMatrixParams();
    // A negative location means there is nothing to upload for that matrix. The entry at index 15
    // is sent as 3 × 3 and the others as 4 × 4.
    for (int index = 0; index < kShaderInstanceMatCount; ++index)
        if (table[index].location >= 0)
            matrices.emplace_back(table[index].location, index == 15 ? 3 : 4);
    // One array serves every upload: a vec4 reads its first 4 floats, a 3 × 3 matrix the first 9
    // and a 4 × 4 matrix all 16, so none reads past the end.
    const float values[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const GLuint name = program.GetGLProgram();
    for (auto _ : state)
    {
        glUseProgram(name);
        for (int location : vectors)
            glUniform4fv(location, 1, values);
        for (auto [location, size] : matrices)
            if (size == 4)
                glUniformMatrix4fv(location, 1, GL_FALSE, values);
            else
                glUniformMatrix3fv(location, 1, GL_FALSE, values);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glFinish();
    // Unbinds through the device, because the loop called glUseProgram without it.
    f.device->UseProgram(0);
    state.SetItemsProcessed(state.iterations());
    // The number of glUniform calls per iteration, which helps to explain the time of one draw.
    state.counters["uniforms"] = static_cast<double>(vectors.size() + matrices.size());
}
BENCHMARK(BM_FixedFunctionDrawRawGL);

constexpr int kQuads = 64;

// A batch of 64 small quads, vertex by vertex.
void BM_ImmediateQuads(benchmark::State& state)
{
    Fixture& f = GetFixture();
    if (f.device == nullptr)
        return state.SkipWithError("no OpenGL ES 2.0 context");
    for (auto _ : state)
    {
        f.device->ImmediateBegin(kPrimitiveQuads);
        f.device->ImmediateColor(1.0F, 0.0F, 0.0F, 1.0F);
        for (int quad = 0; quad < kQuads; ++quad)
        {
            // Lays the quads out as an 8 × 8 grid from the lower left corner: quad 10 is column 2,
            // row 1, at about (-0.98, -0.99).
            const float x = -1.0F + 0.01F * static_cast<float>(quad % 8);
            const float y = -1.0F + 0.01F * static_cast<float>(quad / 8);
            f.device->ImmediateVertex(x, y, 0.0F);
            f.device->ImmediateVertex(x + 0.01F, y, 0.0F);
            f.device->ImmediateVertex(x + 0.01F, y + 0.01F, 0.0F);
            f.device->ImmediateVertex(x, y + 0.01F, 0.0F);
        }
        f.device->ImmediateEnd();
    }
    glFinish();
    // Items are quads here, not draws, so the rate compares directly with the raw version's.
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_ImmediateQuads);

// Baseline: the same vertices (124-byte layout) already in a client array,
// drawn with glDrawElements and client indices under the same program.
void BM_ImmediateQuadsRawGL(benchmark::State& state)
{
    Fixture& f = GetFixture();
    if (f.device == nullptr)
        return state.SkipWithError("no OpenGL ES 2.0 context");
    std::vector<ImmediateVertexGLES20> vertices;
    for (int quad = 0; quad < kQuads; ++quad)
    {
        const float x = -1.0F + 0.01F * static_cast<float>(quad % 8);
        const float y = -1.0F + 0.01F * static_cast<float>(quad / 8);
        const float corners[4][2] = {{x, y}, {x + 0.01F, y}, {x + 0.01F, y + 0.01F}, {x, y + 0.01F}};
        for (const auto& corner : corners)
        {
            // Zeroed first, so z, green, blue and the remaining fields are 0; red and alpha at 255
            // then match the ImmediateColor of the engine version.
            ImmediateVertexGLES20 v = {};
            v.position[0] = corner[0];
            v.position[1] = corner[1];
            v.color[0] = v.color[3] = 255;
            vertices.push_back(v);
        }
    }
    std::vector<uint16_t> indices;
    for (int quad = 0; quad < kQuads; ++quad)
        for (int corner : {1, 2, 0, 2, 3, 0})
            indices.push_back(static_cast<uint16_t>(quad * 4 + corner));
    // The program immediate mode draws with, chosen once by the device.
    f.device->ImmediateBegin(kPrimitiveQuads);
    // A single vertex is no full quad; this short batch is run for the program it leaves current,
    // which must be read back before anything else binds another.
    f.device->ImmediateVertex(0.0F, 0.0F, 0.0F);
    f.device->ImmediateEnd();
    int program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    const int stride = static_cast<int>(sizeof(ImmediateVertexGLES20));
    for (auto _ : state)
    {
        glUseProgram(static_cast<GLuint>(program));
        // Both bindings are cleared because the vertex pointers and the index pointer below are
        // client addresses, which GL would take as offsets if a buffer were bound.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, vertices.data()->position);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, vertices.data()->color);
        // 64 quads of 6 indices make 384, with 255 as the highest index.
        glDrawElements(GL_TRIANGLES, kQuads * 6, GL_UNSIGNED_SHORT, indices.data());
        // Turned off again so that later draws do not read these local vectors after they are
        // gone; BindQuad enables both attributes and sets its own pointers.
        glDisableVertexAttribArray(0);
        glDisableVertexAttribArray(1);
    }
    glFinish();
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_ImmediateQuadsRawGL);
} // namespace

BENCHMARK_MAIN();
