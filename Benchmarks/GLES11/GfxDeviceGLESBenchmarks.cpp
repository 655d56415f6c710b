/*
 * Times the engine's OpenGL ES 1.1 device against plain GL calls doing comparable work, in pairs:
 * small indexed draws, immediate-mode quads and the upload of a texture chain. The benchmarks
 * share one fixture built on first use, so GL state left by one is what the next starts from; the
 * raw ones that change bindings behind the device therefore end with InvalidateState. Each gets
 * the fixture through ReadyFixture and returns early on null. Finish comes after the timed loop,
 * so it drains queued work before the next benchmark without being timed itself.
 */
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Benchmarks/Support/AlternatingBaseline.h"
#include "Benchmarks/Support/MesaGLES11Device.h"
#include "Runtime/GfxDevice/opengles11/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/Graphics/TextureSettings.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kDraws = 1000;

// The device on Mesa's ES 1.1 context, with one small mesh (a quad over a
// few pixels, so that the call cost shows rather than rasterisation) in
// client memory and a GL buffer.
struct Fixture
{
    // Stays null when no device could be created. The constructor then stops early, vbo stays null
    // too, and Draws must not be called.
    std::unique_ptr<GfxDeviceGLES> device;
    // Three floats and four colour bytes make a 16-byte stride without padding, with the colour at
    // byte 12.
    struct Vertex
    {
        float position[3];
        uint8_t color[4];
    };
    std::vector<Vertex> vertices = {
        {{-0.1F, -0.1F, 0}, {255, 0, 0, 255}},
        {{0.1F, -0.1F, 0}, {255, 0, 0, 255}},
        {{0.1F, 0.1F, 0}, {255, 0, 0, 255}},
        {{-0.1F, 0.1F, 0}, {255, 0, 0, 255}},
    };
    // Two triangles sharing the diagonal 0-2. The engine's VBO is filled from this array, and the
    // raw draws pass it to GL directly.
    uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    VBO* vbo = nullptr;
    ChannelBinding binding;

    Fixture()
    {
        device.reset(CreateMesaGLES11Device());
        if (device == nullptr)
            return;
        device->SetViewport(0, 0, 64, 64);
        // With identity matrices the positions are already clip coordinates: -0.1 to 0.1 is a
        // tenth of the -1 to 1 range, so the quad covers about 6.4 of the 64 pixels each way.
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        device->SetProjectionMatrix(identity, true);
        device->SetViewMatrix(identity);
        VertexBufferData data;
        // Both channels point into the first vertex, and the shared stride steps each of them to
        // the next one.
        data.channels[kShaderChannelVertex].data = reinterpret_cast<UInt8*>(&vertices[0].position);
        data.channels[kShaderChannelVertex].stride = sizeof(Vertex);
        data.channels[kShaderChannelColor].data = reinterpret_cast<UInt8*>(&vertices[0].color);
        data.channels[kShaderChannelColor].stride = sizeof(Vertex);
        data.vertexSize = sizeof(Vertex);
        data.vertexCount = 4;
        vbo = device->CreateVBO();
        vbo->SetStreamMode(1);
        vbo->UpdateVertexData(data);
        IndexBufferData indexData;
        indexData.indices = indices;
        indexData.count = 6;
        vbo->UpdateIndexData(indexData);
        binding.Bind(kShaderChannelVertex, kVertexCompVertex);
        binding.Bind(kShaderChannelColor, kVertexCompColor);
        device->SetDepthState(device->CreateDepthState(GfxDepthState()));
        device->SetBlendState(device->CreateBlendState(GfxBlendState()), 0.0F);
        device->SetRasterState(device->CreateRasterState(GfxRasterState()));
    }

    // Repeats one identical draw of the whole quad (6 indices, 2 triangles, 4 vertices). Nothing
    // changes between the draws, so further GL calls seen here are the device's own per-draw
    // overhead.
    void Draws()
    {
        for (int draw = 0; draw < kDraws; ++draw)
            vbo->DrawVBO(binding, 0, 6, false, 2, 0, 4, 0);
    }
};

Fixture& GetFixture()
{
    // Constructed once, on the first call. A failed device creation is therefore not retried, and
    // later benchmarks see the same null device.
    static Fixture fixture;
    return fixture;
}

Fixture* ReadyFixture(benchmark::State& state)
{
    return ReadyMesaGLES11Fixture(GetFixture(), state);
}

bool StartsWith(const std::string& call, const char* prefix)
{
    // Searching backwards from position 0 can match only at the start, so the rest of the string
    // is not scanned.
    return call.rfind(prefix, 0) == 0;
}

// The buffer binding and the array pointers, which the buffer sets at every
// draw without a vertex-array object.
bool IsArrayCall(const std::string& call)
{
    return StartsWith(call, "glBindBuffer") || StartsWith(call, "glVertexPointer") ||
           StartsWith(call, "glColorPointer") || StartsWith(call, "glNormalPointer") ||
           StartsWith(call, "glTexCoordPointer");
}

void BM_DrawsWithUnchangedState(benchmark::State& state)
{
    Fixture* ready = ReadyFixture(state);
    if (ready == nullptr)
        return;
    Fixture& fixture = *ready;
    fixture.Draws();
    // GL calls other than the draws, counted once through the forwarding
    // layer after a first pass has set every array: state calls (enables,
    // blend, depth, texture, matrices ...) apart from the array set-up.
    GlesRecording& recording = InstallGlesRecording(true);
    fixture.Draws();
    int stateCalls = 0;
    int arrayCalls = 0;
    for (const std::string& call : recording.calls)
    {
        // Draw calls fall through both tests and are counted in neither total; the prefix glDraw
        // covers glDrawArrays as well as glDrawElements.
        if (IsArrayCall(call))
            ++arrayCalls;
        else if (!StartsWith(call, "glDraw"))
            ++stateCalls;
    }
    // Removed before the timed loop, so that recording each call as a string adds nothing to the
    // figures. The totals are already held in plain integers.
    RemoveGlesRecording();
    // Beside the raw baseline of BM_RawDrawElements (the same arrays, set
    // once), timed alternately in the same iterations on this thread's CPU
    // time: Mesa rasterises on threads of its own.
    const GlesApi& gl = GetGlesApi();
    AlternatingBaseline timing;
    for (auto _ : state)
        timing.Run([&] { fixture.Draws(); },
                   [&]
                   {
                       // Sets no arrays of its own: it draws with whatever the preceding
                       // fixture.Draws left enabled and bound.
                       for (int draw = 0; draw < kDraws; ++draw)
                           gl.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, fixture.indices);
                   });
    gl.Finish();
    // The recorded pass holds exactly kDraws draws, so a call made once per draw reads as 1 and a
    // call made once in the whole pass as 0.001.
    state.counters["state_calls_per_draw"] = static_cast<double>(stateCalls) / kDraws;
    state.counters["array_calls_per_draw"] = static_cast<double>(arrayCalls) / kDraws;
    timing.Report(state, kDraws, "engine_draw_ns", "raw_draw_ns");
}
BENCHMARK(BM_DrawsWithUnchangedState)->Unit(benchmark::kMicrosecond);

// Baseline: glDrawElements from the same client arrays, nothing else.
void BM_RawDrawElements(benchmark::State& state)
{
    Fixture* ready = ReadyFixture(state);
    if (ready == nullptr)
        return;
    Fixture& fixture = *ready;
    // One engine pass sets up the arrays and state, which the raw loop then reuses without
    // touching them.
    fixture.Draws();
    const GlesApi& gl = GetGlesApi();
    for (auto _ : state)
        for (int draw = 0; draw < kDraws; ++draw)
            gl.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, fixture.indices);
    gl.Finish();
    // Rate divides the total by the elapsed time and invert turns that into seconds per draw,
    // despite the counter's name. For example, 50 iterations make 50 000 draws; in 0.1 s that is
    // 500 000 per second, shown as 2 microseconds.
    state.counters["draws"] = benchmark::Counter(static_cast<double>(kDraws) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RawDrawElements)->Unit(benchmark::kMicrosecond);

constexpr int kQuads = 10000;

void BM_ImmediateQuads(benchmark::State& state)
{
    Fixture* ready = ReadyFixture(state);
    if (ready == nullptr)
        return;
    Fixture& fixture = *ready;
    GfxDeviceGLES& device = *fixture.device;
    for (auto _ : state)
    {
        // Begin and End sit inside the timed loop, so an iteration covers a whole batch: 40 000
        // ImmediateVertex calls under a colour set once.
        device.ImmediateBegin(kPrimitiveQuads);
        device.ImmediateColor(1, 0, 0, 1);
        for (int quad = 0; quad < kQuads; ++quad)
        {
            // The quads all land on the same spot and are 0.02 wide, about 0.64 of a pixel in the
            // 64-pixel viewport, which keeps the fill cost small.
            device.ImmediateVertex(-0.01F, -0.01F, 0);
            device.ImmediateVertex(0.01F, -0.01F, 0);
            device.ImmediateVertex(0.01F, 0.01F, 0);
            device.ImmediateVertex(-0.01F, 0.01F, 0);
        }
        device.ImmediateEnd();
    }
    GetGlesApi().Finish();
}
BENCHMARK(BM_ImmediateQuads)->Unit(benchmark::kMicrosecond);

// Baseline: the same quads prepared once, drawn with one glDrawElements.
void BM_RawQuadsOneDraw(benchmark::State& state)
{
    Fixture* ready = ReadyFixture(state);
    if (ready == nullptr)
        return;
    Fixture& fixture = *ready;
    // 16-bit indices reach 16 384 quads; 10 000 fit.
    std::vector<float> positions;
    std::vector<uint16_t> indices;
    for (int quad = 0; quad < kQuads; ++quad)
    {
        for (float corner : {-0.01F, -0.01F, 0.0F, 0.01F, -0.01F, 0.0F, 0.01F, 0.01F, 0.0F, -0.01F, 0.01F, 0.0F})
            positions.push_back(corner);
        // The last quad starts at 39 996, so the highest index is 39 999 and the cast to 16 bits
        // loses nothing.
        const uint16_t first = static_cast<uint16_t>(quad * 4);
        // Splits the quad along its 0-2 diagonal: quad 3 starts at 12 and gives 13, 14, 12 and 14,
        // 15, 12.
        for (int offset : {1, 2, 0, 2, 3, 0})
            indices.push_back(static_cast<uint16_t>(first + offset));
    }
    const GlesApi& gl = GetGlesApi();
    // Must come before VertexPointer, which takes its pointer as an offset into the bound array
    // buffer and as a client address only when none is bound.
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    // GL keeps this address and reads it at each draw, so positions must not grow or move from
    // here on. Stride 0 means tightly packed, 12 bytes a vertex.
    gl.VertexPointer(3, GL_FLOAT, 0, positions.data());
    for (auto _ : state)
        gl.DrawElements(GL_TRIANGLES, static_cast<int>(indices.size()), GL_UNSIGNED_SHORT, indices.data());
    gl.Finish();
    // The binding and vertex pointer were changed without the device knowing, so its cached state
    // must be dropped before the shared fixture is used again.
    fixture.device->InvalidateState();
}
BENCHMARK(BM_RawQuadsOneDraw)->Unit(benchmark::kMicrosecond);

// The 11 levels of a 1024 × 1024 RGBA chain, laid out as textures store them.
std::vector<uint8_t> MakeChain(std::vector<int>& offsets)
{
    std::vector<uint8_t> data;
    for (int size = 1024; size >= 1; size /= 2)
    {
        // Taken before the resize, so it is the start of this level: 0, then 4 194 304, then 5 242
        // 880. Offsets are appended, so the caller must pass an empty vector for level numbers to
        // index it.
        offsets.push_back(static_cast<int>(data.size()));
        data.resize(data.size() + size_t(size) * size_t(size) * 4, 0x5A);
    }
    return data;
}

void BM_UploadRGBAChain(benchmark::State& state)
{
    Fixture* ready = ReadyFixture(state);
    if (ready == nullptr)
        return;
    Fixture& fixture = *ready;
    std::vector<int> offsets;
    const std::vector<uint8_t> chain = MakeChain(offsets);
    // One texture is reused by every iteration, so creating and deleting it stays outside the
    // timing.
    const TextureID texture = fixture.device->CreateTextureID();
    for (auto _ : state)
        fixture.device->UploadTexture2D(texture, kTexDim2D, chain.data(), static_cast<int>(chain.size()), 1024, 1024,
                                        kTexFormatRGBA32, 11, 0, 0, 0, 0);
    GetGlesApi().Finish();
    fixture.device->DeleteTexture(texture);
    // The chain is 5 592 404 bytes, a third more than its top level, and each iteration uploads
    // all of it.
    state.SetBytesProcessed(static_cast<int64_t>(chain.size()) * state.iterations());
}
BENCHMARK(BM_UploadRGBAChain)->Unit(benchmark::kMillisecond);

// Baseline: glTexImage2D of the same levels.
void BM_RawTexImageChain(benchmark::State& state)
{
    Fixture* ready = ReadyFixture(state);
    if (ready == nullptr)
        return;
    Fixture& fixture = *ready;
    std::vector<int> offsets;
    const std::vector<uint8_t> chain = MakeChain(offsets);
    const GlesApi& gl = GetGlesApi();
    uint32_t texture = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    // Rows are read without padding, as MakeChain packs them. This is context state, one more
    // reason for the InvalidateState below.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (auto _ : state)
        for (int level = 0, size = 1024; size >= 1; ++level, size /= 2)
            gl.TexImage2D(GL_TEXTURE_2D, level, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                          chain.data() + offsets[size_t(level)]);
    gl.Finish();
    gl.DeleteTextures(1, &texture);
    // Comes after the raw texture is deleted, so the device does not go on relying on a binding
    // that this code replaced.
    fixture.device->InvalidateState();
    state.SetBytesProcessed(static_cast<int64_t>(chain.size()) * state.iterations());
}
BENCHMARK(BM_RawTexImageChain)->Unit(benchmark::kMillisecond);
} // namespace
BENCHMARK_MAIN();
