/*
 * Measures how fast a program and its uniforms are applied, and how long it takes to generate and
 * compile fixed-function shader texts. One vertex text with 24 uniforms is built twice, as a GLSL
 * program variant and as a fixed-function program, so both apply paths can be set against bare
 * glUniform calls for the same uniforms. The shared fixture replaces the property sheet lookups
 * with constant functions, which leaves mainly the upload path in the figures. The two text
 * benchmarks use one common key instead, so the generator's time can be compared with the driver's
 * compile time for the same output.
 */
#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/GfxDevice/GlimmerGpuProgram.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionStateGLES20.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlslShaderGLES20.h"
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A program with 20 vectors and 4 matrices, every one of them read.
constexpr int kVectors = 20;
constexpr int kMatrices = 4;
constexpr int kUploadsPerApply = kVectors + kMatrices;

// Builds gl_Position = _M0 * _M1 * _M2 * _M3 * (_glesVertex + _V0 + ... + _V19). Each uniform must
// affect the result: the linker may drop an unused one, its location would then be -1, and GL
// silently ignores uploads to -1, so fewer than 24 would really happen. The uniforms take 20 + 4 *
// 4 = 36 vectors, well under the 128 that ES 2 guarantees a vertex shader.
std::string VertexText()
{
    std::string text = "attribute vec4 _glesVertex;\n";
    std::string sum = "_glesVertex";
    for (int i = 0; i < kVectors; ++i)
    {
        text += "uniform vec4 _V" + std::to_string(i) + ";\n";
        sum += " + _V" + std::to_string(i);
    }
    std::string product = "_M0";
    text += "uniform mat4 _M0;\n";
    for (int i = 1; i < kMatrices; ++i)
    {
        text += "uniform mat4 _M" + std::to_string(i) + ";\n";
        product += " * _M" + std::to_string(i);
    }
    return text + "void main() { gl_Position = " + product + " * (" + sum + "); }\n";
}

const char kFragmentText[] = "void main() { gl_FragColor = vec4(1.0); }\n";

// Describes a costly case: two texture units, four lights, fog and alpha test. Both text
// benchmarks start from this key, so a change here moves both figures together.
FixedFunctionStateGLES20 LitTexturedFoggedKey()
{
    FixedFunctionStateGLES20 key;
    key.unitCount = 2;
    key.colourCombiner[0] = key.alphaCombiner[0] = 0x01010100;
    key.colourCombiner[1] = 0x01010100;
    key.alphaCombiner[1] = 0x01010000;
    key.lighting = 1;
    key.lightCount = 4;
    key.fogMode = 1;
    key.alphaTest = 4;
    return key;
}

// Holds both programs and the locations for the raw baseline. If no context can be made, the
// constructor returns early and leaves the pointers null and the location lists empty.
struct ProgramFixture
{
    std::unique_ptr<GfxDeviceGLES20> device;
    std::unique_ptr<Glimmer::GpuProgram> variant;
    std::unique_ptr<FixedFunctionProgramGLES20> fixedFunction;
    uint32_t shaders[2] = {};
    // The raw baseline: the same program's locations.
    std::vector<int> vectorLocations;
    std::vector<int> matrixLocations;

    ProgramFixture()
    {
        // Mesa's disk cache of compiled shaders would time the file system
        // instead of the compiler.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        SetMainScreen(MainScreen());
        GetSurfaceHost() = SurfaceHost();
        int width = 0, height = 0, api = 0;
        if (!CreateWindowAndContext(nullptr, &width, &height, &api))
            return;
        device.reset(CreateGfxDeviceGLES20());
        SetGfxDevice(device.get());
        // Both functions ignore the sheet they are given and return a constant. The vector is the
        // one BM_RawUniformCalls sends, and the matrix is default-constructed there too, so the
        // uploads carry equal data.
        GetGfxDeviceSeams().getSheetVector = [](const Glimmer::PropertySheet*, int)
        { return Vector4f(0.25F, 0.5F, 0.75F, 1.0F); };
        GetGfxDeviceSeams().getSheetMatrix = [](const Glimmer::PropertySheet*, int) { return Matrix4x4f(); };

        ShaderErrors errors;
        const std::string vertex = VertexText();
        // One text carries both stages, each inside its own #ifdef, while the fixed-function
        // program below gets two separately compiled shaders.
        variant = std::make_unique<Glimmer::GpuProgram>(
            "!!GLES#ifdef VERTEX\n" + vertex + "\n#endif\n#ifdef FRAGMENT\n" + kFragmentText + "\n#endif\n", errors);

        shaders[0] = glCreateShader(GL_VERTEX_SHADER);
        shaders[1] = glCreateShader(GL_FRAGMENT_SHADER);
        CompileGlslShader(shaders[0], vertex.c_str());
        // ES 2 defines no default float precision for fragment shaders, hence the line put in
        // front of the text.
        CompileGlslShader(shaders[1], (std::string("precision mediump float;\n") + kFragmentText).c_str());
        fixedFunction = std::make_unique<FixedFunctionProgramGLES20>(shaders[0], shaders[1]);

        // Uniform locations hold only for the program they were queried from, so the raw loop must
        // use this same program and not the fixed-function one.
        const uint32_t program = Program();
        for (int i = 0; i < kVectors; ++i)
            vectorLocations.push_back(glGetUniformLocation(program, ("_V" + std::to_string(i)).c_str()));
        for (int i = 0; i < kMatrices; ++i)
            matrixLocations.push_back(glGetUniformLocation(program, ("_M" + std::to_string(i)).c_str()));
    }

    // The static_cast checks nothing at run time: the variant must hold a non-null
    // GlslGpuProgramGLES20.
    GlslGpuProgramGLES20& Glsl() const { return *static_cast<GlslGpuProgramGLES20*>(variant->GetGpuProgram()); }
    uint32_t Program() const { return Glsl().GetGLProgram(0); }
    // The order of the tests matters. Without a device variant is null too, and Program()
    // dereferences the GPU program, so each test guards the ones after it.
    bool Ready() const
    {
        return device != nullptr && variant->GetGpuProgram() != nullptr && Program() != 0 &&
               fixedFunction->GetGLProgram() != 0;
    }
};

ProgramFixture& Fixture()
{
    static ProgramFixture fixture;
    return fixture;
}

// Returns true when the caller must return at once. Being called first, it also builds the
// fixture, which keeps compiling and linking out of the timed loops.
bool Skip(benchmark::State& state)
{
    if (Fixture().Ready())
        return false;
    state.SkipWithError("no OpenGL ES 2.0 context or the program did not link");
    return true;
}

void BM_ApplyGlslProgram(benchmark::State& state)
{
    if (Skip(state))
        return;
    GlslGpuProgramGLES20& program = Fixture().Glsl();
    for (auto _ : state)
        benchmark::DoNotOptimize(ApplyGlslProgram(program, nullptr));
    glFinish();
    // Counts uploads rather than applies, so 1,000 iterations report 24,000 items and the three
    // uniform benchmarks can be compared by items per second.
    state.SetItemsProcessed(state.iterations() * kUploadsPerApply);
}
BENCHMARK(BM_ApplyGlslProgram);

void BM_ApplyFixedFunctionProgram(benchmark::State& state)
{
    if (Skip(state))
        return;
    FixedFunctionProgramGLES20& program = *Fixture().fixedFunction;
    for (auto _ : state)
        ApplyFixedFunctionProgram(program, nullptr);
    glFinish();
    state.SetItemsProcessed(state.iterations() * kUploadsPerApply);
}
BENCHMARK(BM_ApplyFixedFunctionProgram);

// Baseline: the same glUseProgram and glUniform calls issued directly with
// values at hand.
void BM_RawUniformCalls(benchmark::State& state)
{
    if (Skip(state))
        return;
    const ProgramFixture& fixture = Fixture();
    const float vector[4] = {0.25F, 0.5F, 0.75F, 1.0F};
    const Matrix4x4f matrix;
    for (auto _ : state)
    {
        glUseProgram(fixture.Program());
        for (int location : fixture.vectorLocations)
            glUniform4fv(location, 1, vector);
        for (int location : fixture.matrixLocations)
            glUniformMatrix4fv(location, 1, GL_FALSE, matrix.GetPtr());
    }
    glFinish();
    // The loop bound a program and set uniforms without the device, so what it has cached may no
    // longer be true.
    fixture.device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * kUploadsPerApply);
}
BENCHMARK(BM_RawUniformCalls);

// Works on strings alone and needs no GL context, hence no call to Skip. Both strings are built
// and freed inside the iteration, so their allocations are part of the time.
void BM_GenerateShaderTexts(benchmark::State& state)
{
    const FixedFunctionStateGLES20 key = LitTexturedFoggedKey();
    size_t bytes = 0;
    for (auto _ : state)
    {
        const std::string vertex = GenerateVertexShaderGLES20(key);
        const std::string fragment = GenerateFragmentShaderGLES20(key);
        bytes = vertex.size() + fragment.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["text_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_GenerateShaderTexts)->Unit(benchmark::kMicrosecond);

// Baseline: Mesa compiling the same two texts.
void BM_MesaCompileGeneratedTexts(benchmark::State& state)
{
    if (Skip(state))
        return;
    const FixedFunctionStateGLES20 key = LitTexturedFoggedKey();
    const std::string vertex = GenerateVertexShaderGLES20(key);
    const std::string fragment = GenerateFragmentShaderGLES20(key);
    int compiled = 0;
    long serial = 0;
    for (auto _ : state)
    {
        // A fresh comment per iteration, so that Mesa's shader cache never
        // answers instead of the compiler.
        state.PauseTiming();
        // The line break ends the comment; without it the first line of the shader would be
        // swallowed. The tagged copies must live until glShaderSource has read them through the
        // two pointers.
        const std::string tag = "// " + std::to_string(++serial) + "\n";
        const std::string vertexCopy = tag + vertex;
        const std::string fragmentCopy = tag + fragment;
        const char* vertexText = vertexCopy.c_str();
        const char* fragmentText = fragmentCopy.c_str();
        state.ResumeTiming();
        const GLuint shaders[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
        glShaderSource(shaders[0], 1, &vertexText, nullptr);
        glShaderSource(shaders[1], 1, &fragmentText, nullptr);
        compiled = 0;
        for (GLuint shader : shaders)
        {
            glCompileShader(shader);
            // Asking for the status makes the driver finish the compile, so work it might have put
            // off still falls inside the timing.
            GLint status = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
            // GL_TRUE is 1, so the sum is 2 when both shaders compile. It restarts at 0 in each
            // iteration, and the counter shows the last one.
            compiled += status;
            glDeleteShader(shader);
        }
    }
    state.counters["compiled"] = compiled;
}
BENCHMARK(BM_MesaCompileGeneratedTexts)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
