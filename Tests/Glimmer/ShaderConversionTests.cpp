/*
 * Checks what conversion of parsed shader text leaves in the finished shader: state descriptors,
 * default properties, fallback name, referenced properties, and programs with their parameters and
 * channels. Tests build whole shader sources through the fixture and read the result back. A null
 * shader is an outcome of its own, for a source with errors or one with no sub shader the device
 * can run. Capability limits and grab seams affect the build, so they must be set before it.
 */
#include "External/glimmer/Library/Pass.h"
#include "External/glimmer/Library/Program.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/SubShader.h"
#include "Runtime/GfxDevice/GlimmerGpuProgram.h"
#include "Tests/Glimmer/RuntimeShaderTestSupport.h"

#include <algorithm>

using Glimmer::GetGlimmerSeams;
using Glimmer::kTexGenEyeLinear;
using Glimmer::Pass;
using Glimmer::Program;
using Glimmer::PropertySheet;
using Glimmer::ShaderState;

namespace
{
// Lets two ID lists compare equal whatever order they were gathered in. Duplicates are kept, so an
// ID reported twice would still show.
std::vector<int> Sorted(std::vector<int> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}
} // namespace

// Both passes, the empty one included, get a blend, depth and raster descriptor, which makes two
// creations of each. Neither pass mentions stencil, and no stencil descriptor is made.
TEST_F(RuntimeShaderTest, StateDescriptorsAreMadeOncePerPass)
{
    std::vector<std::string> calls;
    // Attached before Build, because the descriptors are made there and not when a pass is
    // applied.
    m_Device.SetCallLog(&calls);
    const auto shader = Build("Shader \"S\" { SubShader { Pass { Blend SrcAlpha OneMinusSrcAlpha ZWrite Off ZTest "
                              "Always Cull Front ColorMask RGB AlphaTest Greater 0.5 Offset -1.7, -1.7 } Pass { } } }");
    m_Device.SetCallLog(nullptr);
    ASSERT_NE(shader, nullptr);
    for (const char* create :
         {"GfxDevice::CreateBlendState", "GfxDevice::CreateDepthState", "GfxDevice::CreateRasterState"})
        EXPECT_EQ(std::count(calls.begin(), calls.end(), create), 2) << create;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "GfxDevice::CreateStencilState"), 0);

    const ShaderState& state = shader->GetSubShader(0).GetPass(0)->GetState();
    const GfxBlendState& blend = state.blendState->sourceState;
    EXPECT_EQ(blend.srcBlend, kBlendSrcAlpha);
    EXPECT_EQ(blend.dstBlend, kBlendOneMinusSrcAlpha);
    // ColorMask RGB gives 14, or 8 + 4 + 2, with the lowest bit clear.
    EXPECT_EQ(blend.renderTargetWriteMask, 14);
    EXPECT_EQ(blend.alphaTest, kFuncGreater);
    // The comparison function is part of the blend descriptor, but the reference value is kept in
    // the shader state.
    EXPECT_FLOAT_EQ(state.alphaRef.val, 0.5F);
    EXPECT_EQ(state.depthState->sourceState.depthWrite, 0);
    EXPECT_EQ(state.depthState->sourceState.depthFunc, kFuncAlways);
    EXPECT_EQ(state.rasterState->sourceState.cullMode, kCullFront);
    // The same -1.7 ends up in two forms: the constant bias is an integer cut towards zero, so -1
    // and not -2, while the slope bias keeps its fraction.
    EXPECT_EQ(state.rasterState->sourceState.depthBias, -1);
    EXPECT_FLOAT_EQ(state.rasterState->sourceState.slopeScaledDepthBias, -1.7F);
}

// Range and Float properties both read back as floats. Color and Vector both hold four numbers, so
// a flag has to tell them apart.
TEST_F(RuntimeShaderTest, DefaultPropertiesFromTheProperties)
{
    const auto shader = Build("Shader \"P\" { Properties { _R (\"R\", Range(0, 1)) = 0.5 _F (\"F\", Float) = 2 _C "
                              "(\"C\", Color) = (1, 0.5, 0, 1) _V (\"V\", Vector) = (1, 2, 3, 4) _T (\"T\", 2D) = "
                              "\"white\" { TexGen EyeLinear } } SubShader { Pass { } } }");
    ASSERT_NE(shader, nullptr);
    const PropertySheet& sheet = *shader->GetDefaultProperties();
    EXPECT_FLOAT_EQ(sheet.GetFloatValue(FastPropertyName("_R")), 0.5F);
    EXPECT_FLOAT_EQ(sheet.GetFloatValue(FastPropertyName("_F")), 2.0F);
    EXPECT_TRUE(sheet.IsColorProperty(FastPropertyName("_C")));
    EXPECT_FALSE(sheet.IsColorProperty(FastPropertyName("_V")));
    EXPECT_FLOAT_EQ(sheet.GetVectorValue(FastPropertyName("_V")).z, 3.0F);
    const PropertySheet::TexEnvProperty* texture = sheet.FindTexEnvEntry(FastPropertyName("_T"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->texEnv->GetTexGen(), kTexGenEyeLinear);
    // The texture entry comes with scale-offset and texel-size values that the source does not
    // mention.
    EXPECT_NE(texture->scaleOffsetValue, nullptr);
    EXPECT_NE(texture->texelSizeValue, nullptr);

    // The caller owns the single reference of the sheet it gets here and has to release it.
    PropertySheet* copy = shader->MakeProperties();
    EXPECT_FLOAT_EQ(copy->GetFloatValue(FastPropertyName("_R")), 0.5F);
    EXPECT_EQ(copy->GetRefCount(), 1);
    copy->Release();
}

// The names are compared exactly, case included. "Self" falling back to "Self" is cleared with a
// warning, while "self" counts as another shader and is kept.
TEST_F(RuntimeShaderTest, FallbackToItsOwnName)
{
    const auto self = Build("Shader \"Self\" { SubShader { Pass { } } Fallback \"Self\" }");
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->GetFallbackName(), "");
    EXPECT_EQ(Messages(), std::vector<std::string>{"0:W:can't fallback to the same shader name 'Self'"});

    const auto other = Build("Shader \"Self\" { SubShader { Pass { } } Fallback \"self\" }");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetFallbackName(), "self");
    // The warning of the first build is gone, so the list covers the last build only.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(RuntimeShaderTest, NothingLeftToRun)
{
    GetGraphicsCaps().flagShaderLibraryA = false;
    // Without colour blend factors the only pass cannot run, its sub shader is dropped and no
    // shader comes back. The warning carries -1 in place of a source line.
    EXPECT_EQ(Build("Shader \"N\" { SubShader { Pass { Blend SrcColor Zero } } }"), nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>{"-1:W:No subshaders can run on this graphics card"});
    // With Fallback Off the result is still null, but the warning is not given.
    EXPECT_EQ(Build("Shader \"N\" { SubShader { Pass { Blend SrcColor Zero } } Fallback Off }"), nullptr);
    EXPECT_TRUE(Messages().empty());
    // Errors refuse the build; a parse that fails gives nothing either.
    EXPECT_EQ(Build("Shader \"N\" { SubShader { Pass { Program \"xp\" { SubProgram { \"a\" } } } } }"), nullptr);
    EXPECT_EQ(Build("Shader \"N\" {"), nullptr);
}

TEST_F(RuntimeShaderTest, ReferencedPropertiesOfSubShaders)
{
    const auto shader = Build("Shader \"R\" { SubShader { Pass { Color [_Tint] Material { Diffuse [_Tint] Ambient "
                              "(0, [_A], 0, 1) } SetTexture [_MainTex] { Matrix [_M] ConstantColor [_K] combine "
                              "texture } } } SubShader { GrabPass { } } SubShader { Pass { Fog { Color (0,0,0,0) "
                              "Range 1, 2 Density 3 } } } }");
    ASSERT_NE(shader, nullptr);
    // Three sub shaders are written, but the grab one is dropped because the default seams offer
    // no render textures. Index 1 is therefore the one with the Fog block.
    ASSERT_EQ(shader->GetSubShaderCount(), 2);
    // The first pass has no Fog block, so it depends on all four global fog properties.
    const std::vector<int> fog = {PropertyIndex("orvex_FogStart"), PropertyIndex("orvex_FogEnd"),
                                  PropertyIndex("orvex_FogDensity"), PropertyIndex("orvex_FogColor")};
    std::vector<int> expected = fog;
    // _Tint is used by both Color and Material but expected once. The texture name _MainTex is not
    // among the referenced properties.
    for (const char* name : {"_Tint", "_A", "_M", "_K"})
        expected.push_back(PropertyIndex(name));
    EXPECT_EQ(Sorted(shader->GetSubShader(0).GetReferencedProperties()), Sorted(expected));
    // Colour, range and density of this fog are constants, so none of the global fog properties is
    // referenced.
    EXPECT_TRUE(shader->GetSubShader(1).GetReferencedProperties().empty());
}

// A grab pass does not even bring in the global fog properties, and the name it grabs into is not
// counted as a reference.
TEST_F(RuntimeShaderTest, GrabPassOnlySubShaderReferencesNothing)
{
    GetGlimmerSeams().isRenderTextureEnabled = [] { return true; };
    GetGlimmerSeams().getRenderTextureCount = [] { return 1; };
    const auto shader = Build("Shader \"G\" { SubShader { GrabPass { \"_Named\" } } }");
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->GetSubShader(0).GetReferencedProperties().empty());
    EXPECT_EQ(shader->GetSubShader(0).GetPass(0)->GetGrabTextureName(), PropertyIndex("_Named"));
}

// With API code 8 the "opengl " sub-program leaves its pass nothing to run, so that pass and its
// sub shader are pruned and the plain one remains.
TEST_F(RuntimeShaderTest, ProgramsTheDeviceCannotRunPruneTheirPass)
{
    const std::string glOnly = "SubShader { Pass { Program \"vp\" { SubProgram \"opengl \" { \"gl\" } } } } ";
    const auto shader = Build("Shader \"P\" { " + glOnly + "SubShader { Pass { } } }", 8);
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(shader->GetSubShaderCount(), 1);
    // The missing vertex program shows that the survivor is the plain sub shader.
    EXPECT_EQ(shader->GetSubShader(0).GetPass(0)->GetState().programs[kShaderVertex], nullptr);

    // With API code 7 the sub-program is kept and the no-op device runs it.
    const auto kept = Build("Shader \"P\" { " + glOnly + "}", 7);
    ASSERT_NE(kept, nullptr);
    const Program* program = kept->GetSubShader(0).GetPass(0)->GetState().programs[kShaderVertex];
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->GetVariantCount(), 1);
}

// Two texture parameters fit into two units. With one unit the variant fails, its pass and sub
// shader go with it, and nothing is left to return.
TEST_F(RuntimeShaderTest, MoreTextureParametersThanUnitsFailTheVariant)
{
    // The device now returns a program for any text, so the number of textures is what decides the
    // outcome.
    m_Device.m_MakePrograms = true;
    m_Device.SetRendererForTests(kGfxRendererOpenGLES20Mobile);
    const std::string text = "Shader \"T\" { SubShader { Pass { Program \"fp\" { SubProgram \"gles \" { \"!!GLES "
                             "f\" SetTexture [_A] 2D SetTexture [_B] 2D } } } } Fallback Off }";
    GetGraphicsCaps().maxTexImageUnits = 2;
    const auto fits = Build(text, 8);
    ASSERT_NE(fits, nullptr);
    const Program* program = fits->GetSubShader(0).GetPass(0)->GetState().programs[kShaderFragment];
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->IsSupported());
    EXPECT_EQ(program->GetVariant(0)->GetParams(0).GetTextureParams().size(), 2u);

    GetGraphicsCaps().maxTexImageUnits = 1;
    EXPECT_EQ(Build(text, 8), nullptr);
    m_Device.SetRendererForTests(kGfxRendererNull);
}

// Parameters listed in a sub-program can be found by name in the parameter set of its variant.
TEST_F(RuntimeShaderTest, ProgramParametersAndChannelsOfAVariant)
{
    const auto shader = Build("Shader \"V\" { SubShader { Pass { Program \"vp\" { SubProgram { \"v\" Vector 0 [_V] "
                              "Float 1 [_F] Matrix 2 [_Mat] } } Program \"fp\" { SubProgram { \"f\" } } } } }");
    ASSERT_NE(shader, nullptr);
    Pass& pass = *shader->GetSubShader(0).GetPass(0);
    const Program* vertex = pass.GetState().programs[kShaderVertex];
    ASSERT_NE(vertex, nullptr);
    Glimmer::GpuProgram& variant = *vertex->GetVariant(0);
    // Nothing bound by the program: vertex goes to position.
    EXPECT_EQ(variant.GetChannels().GetSourceForTarget(kVertexCompVertex), kShaderChannelVertex);
    EXPECT_NE(variant.GetParams(0).FindVectorParam(FastPropertyName("_V")), nullptr);
    EXPECT_NE(variant.GetParams(0).FindMatrixParam(FastPropertyName("_Mat")), nullptr);
    // The conversion gave its own references back: the state holds one each.
    EXPECT_EQ(vertex->GetRefCount(), 1);
    // The mask has one bit for each source channel the programs read. The fragment program adds
    // none, so the vertex bit stands alone.
    EXPECT_EQ(pass.GetProgramChannels(), 1u << kShaderChannelVertex);
}
