// Parsing a generated shader text of about 1 MB of passes, beside the bare
// scanner over the same text (the token loop alone) and a memcpy of it. All
// three report bytes per second of shader text.

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Parser/GlimmerParser.h"
#include "External/glimmer/Parser/GlimmerScanner.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/ShaderErrors.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// A pass as shaders commonly write them: state, a material, a vertex and a
// fragment program with two sub-programs each, and two texture stages.
const char* const kPass = R"(
	Pass {
		Name "BASE"
		Tags { "LightMode" = "Vertex" }
		Material { Diffuse [_Color] Ambient [_Color] Shininess [_Shininess] Specular [_SpecularColor] }
		Lighting On
		SeparateSpecular On
		Blend SrcAlpha OneMinusSrcAlpha
		ZWrite Off
		ColorMask RGB
		Program "vp" {
			SubProgram "opengl " { Keywords { "DIRECTIONAL" "LIGHTMAP_OFF" }
				Bind "vertex" Vertex
				Bind "normal" Normal
				Matrix 0 [glstate_matrix_mvp]
				Vector 4 [_MainTex_ST]
				"!!GLSL
#ifdef VERTEX
varying vec2 uv;
void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; uv = gl_MultiTexCoord0.xy; }
#endif"
			}
			SubProgram "gles " { Keywords { "DIRECTIONAL" "LIGHTMAP_OFF" }
				Bind "vertex" Vertex
				Bind "texcoord" TexCoord0
				"!!GLES
#ifdef VERTEX
attribute vec4 _glesVertex;
varying highp vec2 uv;
void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }
#endif"
			}
		}
		Program "fp" {
			SubProgram "opengl " { SetTexture 0 [_MainTex] 2D "!!GLSL" }
			SubProgram "gles " { SetTexture 0 [_MainTex] 2D "!!GLES" }
		}
		// texture stages
		SetTexture [_MainTex] { ConstantColor [_Color] Combine texture * primary Double, texture * constant }
		SetTexture [_Detail] { Combine previous * texture Double }
	}
)";

// "Shader" with properties and subshaders of 16 passes up to about targetSize.
std::string MakeShaderText(size_t targetSize)
{
    std::string text = "Shader \"Bench/Generated\" {\nProperties {\n"
                       "\t_Color (\"Main Color\", Color) = (1,1,1,1)\n"
                       "\t_SpecularColor (\"Specular Color\", Color) = (1,1,1,1)\n"
                       "\t_Shininess (\"Shininess\", Range (0.01, 1)) = 0.7\n"
                       "\t_MainTex (\"Base (RGB)\", 2D) = \"white\" { }\n"
                       "\t_Detail (\"Detail\", 2D) = \"gray\" { }\n}\n";
    while (text.size() < targetSize)
    {
        text += "SubShader {\n\tTags { \"Queue\" = \"Geometry\" }\n\tLOD 200\n";
        for (int pass = 0; pass < 16; ++pass)
            text += kPass;
        text += "}\n";
    }
    return text + "Fallback \"VertexLit\"\n}\n";
}

struct ParseFixture
{
    ParseFixture() : text(MakeShaderText(1 << 20))
    {
        previous = SetGfxDevice(&device);
        Glimmer::InitializeGlimmer();
    }
    ~ParseFixture()
    {
        Glimmer::CleanupGlimmer();
        SetGfxDevice(previous);
    }

    GfxDeviceNull device;
    GfxDevice* previous = nullptr;
    std::string text;
};

void BM_ParseShaderText(benchmark::State& state)
{
    ParseFixture fixture;
    for (auto _ : state)
    {
        ShaderErrors errors;
        std::unique_ptr<Glimmer::ParserShader> shader =
            Glimmer::ParseShaderText(fixture.text.data(), fixture.text.size(), 8, errors);
        if (shader == nullptr || errors.GetCount() != 0)
            state.SkipWithError("the generated shader did not parse cleanly");
        benchmark::DoNotOptimize(shader.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.text.size()));
}
BENCHMARK(BM_ParseShaderText)->Unit(benchmark::kMillisecond);

// Baseline: the scanner alone, every token read and its value freed.
void BM_ScanTokensOnly(benchmark::State& state)
{
    ParseFixture fixture;
    for (auto _ : state)
    {
        ShaderErrors errors;
        Glimmer::TokenScanner scanner(fixture.text.data(), fixture.text.size(), errors);
        int tokens = 0;
        while (scanner.Next() != 0)
            ++tokens;
        benchmark::DoNotOptimize(tokens);
        state.counters["tokens"] = tokens;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture.text.size()));
}
BENCHMARK(BM_ScanTokensOnly)->Unit(benchmark::kMillisecond);

// Baseline: copying the text once, as the scanner does before it starts.
void BM_CopyText(benchmark::State& state)
{
    const std::string text = MakeShaderText(1 << 20);
    std::vector<char> copy(text.size() + 2);
    for (auto _ : state)
    {
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_CopyText)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
