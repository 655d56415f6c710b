// A material's setters beside the property sheet's own setters on the same
// names (what a setter adds: the saved entry and, for colours, the colour
// space), and rebuilding a material's runtime sheet for a shader of ten
// properties beside the copy of the shader's defaults alone.

#include "External/glimmer/Library/PropertySheet.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <benchmark/benchmark.h>

namespace
{
using Orvex::Material;

const char kTenProperties[] =
    "Shader \"Bench/Ten\" { Properties {"
    " _Color (\"c\", Color) = (1,1,1,1) _SpecColor (\"s\", Color) = (0.5,0.5,0.5,1)"
    " _Emission (\"e\", Color) = (0,0,0,0) _ReflectColor (\"r\", Color) = (1,1,1,0.5)"
    " _Shininess (\"h\", Range (0.01, 1)) = 0.7 _Cutoff (\"a\", Range (0, 1)) = 0.5 _Parallax (\"p\", Float) = 0.02"
    " _MainTex (\"m\", 2D) = \"white\" {} _BumpMap (\"b\", 2D) = \"bump\" {} _Illum (\"i\", 2D) = \"white\" {} }"
    " SubShader { Pass { SetTexture [_MainTex] { combine texture } } } }";

// The device, the script mapper and the ten-property shader, and a material
// on it.
struct MaterialFixture
{
    MaterialFixture()
    {
        InitializeObjectModelForTests();
        previous = SetGfxDevice(&device);
        mapper =
            static_cast<ScriptMapper*>(Object::Produce(kClassIDScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        SetGameManager(ManagerContext::kScriptMapper, mapper);
        shader = static_cast<Shader*>(Object::Produce(kClassIDShader, 0, kMemBaseObject, kCreateObjectDefault));
        shader->SetScript(kTenProperties);
        material = Material::CreateMaterial(shader, 0);
    }
    ~MaterialFixture()
    {
        DestroySingleObject(material);
        DestroySingleObject(shader);
        if (Shader* fallback = Shader::GetDefault())
            DestroySingleObject(fallback);
        SetGameManager(ManagerContext::kScriptMapper, nullptr);
        DestroySingleObject(mapper);
        Shader::Cleanup();
        SetGfxDevice(previous);
    }

    GfxDeviceNull device;
    GfxDevice* previous = nullptr;
    ScriptMapper* mapper = nullptr;
    Shader* shader = nullptr;
    Material* material = nullptr;
};

void BM_MaterialSetFloat(benchmark::State& state)
{
    MaterialFixture fixture;
    const FastPropertyName name("_Shininess");
    float value = 0.0F;
    for (auto _ : state)
    {
        fixture.material->SetFloat(name, value);
        value += 0.001F;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MaterialSetFloat);

// Baseline: the runtime sheet's own setter on the same name.
void BM_SheetSetFloat(benchmark::State& state)
{
    MaterialFixture fixture;
    Glimmer::PropertySheet& sheet = fixture.material->GetProperties();
    const FastPropertyName name("_Shininess");
    float value = 0.0F;
    for (auto _ : state)
    {
        sheet.SetFloat(name, value);
        value += 0.001F;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SheetSetFloat);

// Arg: 0 gamma, 1 linear colour space (the conversion on the way in).
void BM_MaterialSetColor(benchmark::State& state)
{
    MaterialFixture fixture;
    SetActiveColorSpace(state.range(0) != 0 ? kLinearColorSpace : kGammaColorSpace);
    const FastPropertyName name("_Color");
    ColorRGBAf color(0.5F, 0.25F, 0.75F, 1.0F);
    for (auto _ : state)
    {
        fixture.material->SetColor(name, color);
        color.r += 0.001F;
    }
    SetActiveColorSpace(kGammaColorSpace);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MaterialSetColor)->Arg(0)->Arg(1);

// Baseline: the runtime sheet's SetVector on the same name.
void BM_SheetSetVector(benchmark::State& state)
{
    MaterialFixture fixture;
    Glimmer::PropertySheet& sheet = fixture.material->GetProperties();
    const FastPropertyName name("_Color");
    Vector4f vector(0.5F, 0.25F, 0.75F, 1.0F);
    for (auto _ : state)
    {
        sheet.SetVector(name, vector);
        vector.x += 0.001F;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SheetSetVector);

void BM_MaterialBuildProperties(benchmark::State& state)
{
    MaterialFixture fixture;
    for (auto _ : state)
        fixture.material->BuildProperties();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MaterialBuildProperties);

// Baseline: the copy of the shader's defaults alone.
void BM_ShaderMakeProperties(benchmark::State& state)
{
    MaterialFixture fixture;
    for (auto _ : state)
    {
        Glimmer::PropertySheet* sheet = fixture.shader->MakeProperties();
        benchmark::DoNotOptimize(sheet);
        sheet->Release();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShaderMakeProperties);
} // namespace

BENCHMARK_MAIN();
