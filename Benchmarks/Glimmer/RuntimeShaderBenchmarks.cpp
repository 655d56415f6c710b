// Applying one pass on the recording null device (calls not logged), for a
// fixed-function pass and a programmed pass, each beside the same device
// calls made directly with the same arguments; and building a ten-pass
// shader with ParseShader beside ParseShaderText alone on the same text.

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/IntShader.h"
#include "External/glimmer/Library/Pass.h"
#include "External/glimmer/Library/Program.h"
#include "External/glimmer/Library/ShaderConversion.h"
#include "External/glimmer/Library/SubShader.h"
#include "External/glimmer/Parser/GlimmerParser.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/ShaderErrors.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
// Builds a shader from text on a null device and times either applying its first pass or making a
// shader from text. ShaderFixture owns the device, the library's start-up and the built shader; it
// sets the device before starting the library and undoes both in reverse. ApplyPassLoop and
// DirectCallsLoop each build a fixture from the text they are given, so a pass benchmark and its
// baseline differ only in the loop. The ten-pass benchmarks need the fixture just to keep the
// device and library up while they parse a text of their own.
const char* const kFixedFunction = "Shader \"Bench/FF\" { Properties { _Color (\"c\", Color) = (1,1,1,1) _MainTex "
                                   "(\"m\", 2D) = \"white\" { } } SubShader { Pass { Lighting On Material { Diffuse "
                                   "[_Color] Ambient [_Color] } Fog { Mode Linear } SetTexture [_MainTex] { combine "
                                   "texture * primary } } } }";
// One sub-program per stage, with "v" and "f" as the program text. The pass sets no lighting, fog
// or material itself.
const char* const kProgrammed = "Shader \"Bench/Prog\" { SubShader { Pass { Program \"vp\" { SubProgram { \"v\" Bind "
                                "\"vertex\" vertex Bind \"texcoord\" texcoord0 } } Program \"fp\" { SubProgram { "
                                "\"f\" SetTexture 0 [_MainTex] 2D } } } } }";

// shader stays null when the text does not build, so code that goes on to use it must test it
// first.
struct ShaderFixture
{
    explicit ShaderFixture(const char* text)
    {
        // The call hands back the device that was current, kept so that the destructor can restore
        // it.
        previous = SetGfxDevice(&device);
        Glimmer::InitializeGlimmer();
        // Whatever ParseShader leaves in parsed is freed when the constructor returns; only the
        // shader lives on in the fixture.
        std::unique_ptr<Glimmer::ParserShader> parsed;
        ShaderErrors errors;
        const std::string source(text);
        shader.reset(Glimmer::ParseShader(source.data(), source.size(), parsed, errors, 4));
        if (shader != nullptr)
            shader->PostLoad();
    }
    ~ShaderFixture()
    {
        // Reset by hand because members are destroyed only after this body has run: left to
        // itself, the shader would be freed after the library's cleanup and the device switch.
        shader.reset();
        Glimmer::CleanupGlimmer();
        SetGfxDevice(previous);
    }
    // Needs a non-null shader with at least one pass in its first subshader; nothing is checked
    // here.
    Glimmer::Pass* GetPass() const { return shader->GetSubShader(0).GetPass(0); }

    GfxDeviceNull device;
    GfxDevice* previous = nullptr;
    std::unique_ptr<Glimmer::IntShader> shader;
};

// Building the shader and fetching its pass and default sheet happen before the loop, so that
// ApplyPass is the only work timed.
void ApplyPassLoop(benchmark::State& state, const char* text)
{
    ShaderFixture fixture(text);
    // Returning here matters: GetPass would go through the null shader.
    if (fixture.shader == nullptr)
    {
        state.SkipWithError("the shader did not build");
        return;
    }
    Glimmer::Pass* pass = fixture.GetPass();
    const Glimmer::PropertySheet* sheet = fixture.shader->GetDefaultProperties();
    for (auto _ : state)
        benchmark::DoNotOptimize(pass->ApplyPass(sheet));
    state.SetItemsProcessed(state.iterations());
}

// Baseline: the device calls ApplyPass makes, made directly.
void DirectCallsLoop(benchmark::State& state, const char* text)
{
    ShaderFixture fixture(text);
    if (fixture.shader == nullptr)
    {
        state.SkipWithError("the shader did not build");
        return;
    }
    Glimmer::Pass* pass = fixture.GetPass();
    const Glimmer::ShaderState& s = pass->GetState();
    const Glimmer::PropertySheet* sheet = fixture.shader->GetDefaultProperties();
    GfxDevice& device = fixture.device;
    // Slot 1 supplies the vertex program and slot 2 the fragment program. Both variants are chosen
    // once, ahead of the loop, so the baseline's time holds no selection work. An empty slot gives
    // a null program, which SetShaders still receives.
    Glimmer::GpuProgram* vertex = s.programs[1] != nullptr ? s.programs[1]->FindBestVariant() : nullptr;
    Glimmer::GpuProgram* fragment = s.programs[2] != nullptr ? s.programs[2]->FindBestVariant() : nullptr;
    for (auto _ : state)
    {
        // One fog call is made per iteration either way; a mode of 0 or below turns fog off.
        if (s.fogMode > 0)
            device.EnableFogFromSheet(FogMode(s.fogMode), s.fogStart, s.fogEnd, s.fogDensity, s.fogColor, sheet);
        else
            device.DisableFog();
        device.SetShaders(vertex, fragment, sheet);
        device.SetFFLighting(s.lighting != 0, s.separateSpecular != 0, s.colorMaterial);
        // The material is sent for lit passes and for passes with a vertex program. The
        // fixed-function text asks for it with Lighting On, the programmed one through its "vp"
        // block.
        if (s.lighting || vertex != nullptr)
            device.SetMaterialFromSheet(s.ambient, s.diffuse, s.specular, s.emission, s.shininess, sheet);
        device.SetColorFromSheet(s.color, sheet);
        device.SetBlendStateFromSheet(s.blendState, s.alphaRef, sheet);
        device.SetDepthState(s.depthState);
        device.SetRasterState(s.rasterState);
        device.SetTextureCombiners(pass->GetCombiners(), sheet);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ApplyPassFixedFunction(benchmark::State& state)
{
    ApplyPassLoop(state, kFixedFunction);
}
BENCHMARK(BM_ApplyPassFixedFunction);

void BM_DirectDeviceCallsFixedFunction(benchmark::State& state)
{
    DirectCallsLoop(state, kFixedFunction);
}
BENCHMARK(BM_DirectDeviceCallsFixedFunction);

void BM_ApplyPassProgrammed(benchmark::State& state)
{
    ApplyPassLoop(state, kProgrammed);
}
BENCHMARK(BM_ApplyPassProgrammed);

void BM_DirectDeviceCallsProgrammed(benchmark::State& state)
{
    DirectCallsLoop(state, kProgrammed);
}
BENCHMARK(BM_DirectDeviceCallsProgrammed);

// Joins ten passes, named P0 to P9 and otherwise alike, into one subshader. Each mixes tags, a
// material, blending, a vertex program and a texture stage, so the parser meets many kinds of
// block.
std::string TenPassShader()
{
    std::string text = "Shader \"Bench/Ten\" { Properties { _Color (\"c\", Color) = (1,1,1,1) _MainTex (\"m\", 2D) "
                       "= \"white\" { } } SubShader { Tags { \"Queue\" = \"Transparent+1\" } ";
    for (int pass = 0; pass < 10; ++pass)
        text += "Pass { Name \"P" + std::to_string(pass) +
                "\" Tags { \"LightMode\" = \"ForwardBase\" } Lighting On Material { Diffuse [_Color] } Blend "
                "SrcAlpha OneMinusSrcAlpha ZWrite Off Program \"vp\" { SubProgram { \"v\" Bind \"vertex\" vertex "
                "Matrix 0 [_M] Vector 4 [_MainTex_ST] } } SetTexture [_MainTex] { combine texture * primary } } ";
    // Each pass closes itself, so these two braces end the subshader and the shader.
    return text + "} }";
}

// Times the whole life of a shader: parsing, building, PostLoad, and freeing the shader and its
// parse tree at the end of each iteration.
void BM_ParseShaderTenPasses(benchmark::State& state)
{
    // This tiny shader is never measured. It is built before the loop to bring up the device and
    // the library.
    ShaderFixture fixture("Shader \"x\" { SubShader { Pass { } } }");
    const std::string text = TenPassShader();
    for (auto _ : state)
    {
        // Declared before the shader, so the shader is destroyed first, then the errors, then the
        // parse tree.
        std::unique_ptr<Glimmer::ParserShader> parsed;
        ShaderErrors errors;
        std::unique_ptr<Glimmer::IntShader> shader(Glimmer::ParseShader(text.data(), text.size(), parsed, errors, 4));
        if (shader == nullptr)
            state.SkipWithError("the ten-pass shader did not build");
        else
            shader->PostLoad();
        benchmark::DoNotOptimize(shader.get());
    }
    // One item is a whole ten-pass shader, not a pass.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseShaderTenPasses)->Unit(benchmark::kMicrosecond);

// Baseline: the parse alone on the same text.
void BM_ParseShaderTextTenPasses(benchmark::State& state)
{
    // The same set-up as the full build, so the gap between the two figures is the cost of making,
    // loading and freeing the shader itself.
    ShaderFixture fixture("Shader \"x\" { SubShader { Pass { } } }");
    const std::string text = TenPassShader();
    for (auto _ : state)
    {
        ShaderErrors errors;
        std::unique_ptr<Glimmer::ParserShader> parsed = Glimmer::ParseShaderText(text.data(), text.size(), 4, errors);
        benchmark::DoNotOptimize(parsed.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseShaderTextTenPasses)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
