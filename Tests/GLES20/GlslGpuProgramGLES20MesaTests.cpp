/*
 * Builds small GLSL ES texts into GL programs and checks the result against what GL reports:
 * attribute locations, uniforms, sampler units, failure logs, fog variants, uploads and finally
 * pixels. A typical test wraps two shader texts with Program, builds a variant with Make and
 * reaches the GLSL program behind it through Glsl; that reference is good only while the variant
 * lives. Capability limits are set before Make, because they decide whether the program is
 * supported. Fog is set on the device before ApplyGlslProgram, which returns the fog mode it used.
 * Where calls are counted, recording starts after Make, so building the program is left out.
 */
#include "GlslMesaFixture.h"

#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GlimmerGpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ShaderErrors.h"
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"

#include <algorithm>
#include <set>

namespace
{
// Joins both stages into one text, in which the VERTEX and FRAGMENT macros pick the block to
// compile. The exact line ends matter: the compile failure test searches the printed source for
// them, so adding or dropping one here breaks its expected strings.
std::string Program(const std::string& vertex, const std::string& fragment)
{
    return "#ifdef VERTEX\n" + vertex + "\n#endif\n#ifdef FRAGMENT\n" + fragment + "\n#endif\n";
}

const char kWhiteFragment[] = "void main() { gl_FragColor = vec4(1.0); }\n";

std::string Name(int id)
{
    FastPropertyName name;
    name.index = id;
    return name.GetName();
}

// Returns a set because the order in which GL lists active uniforms is up to the driver.
// Duplicates collapse in it, so a test that cares about the number of parameters has to check the
// size of GetValueParams itself.
std::set<std::string> ValueNames(GpuProgramParameters& params)
{
    std::set<std::string> names;
    for (const GpuProgramParameters::ValueParameter& param : params.GetValueParams())
        names.insert(Name(param.m_Name));
    return names;
}

class GlslProgramTest : public GlslMesaTest
{
protected:
    // The program of a "!!GLES" text through the device's factory.
    std::unique_ptr<Glimmer::GpuProgram> Make(const std::string& text)
    {
        ShaderErrors errors;
        auto variant = std::make_unique<Glimmer::GpuProgram>("!!GLES" + text, errors);
        // This holds even for texts that do not compile or link, which some tests pass through
        // here on purpose. Such failures show up in IsSupported and in the printed log, not in the
        // error list.
        EXPECT_EQ(errors.GetCount(), 0);
        return variant;
    }

    static GlslGpuProgramGLES20& Glsl(Glimmer::GpuProgram& variant)
    {
        GpuProgram* program = variant.GetGpuProgram();
        EXPECT_NE(program, nullptr);
        // The cast is not checked at run time. It relies on the "!!GLES" prefix added by Make, so
        // do not use this helper on a variant built from another kind of text.
        return *static_cast<GlslGpuProgramGLES20*>(program);
    }
};

// One vertex text and the bindings expected of it. The declarations go in front of main and the
// uses are appended to the gl_Position sum, so that a declared attribute stays active and GL
// reports a location for it.
struct AttributeCase
{
    // Becomes the suffix of the test's name, so GoogleTest needs it to be unique and made of
    // letters, digits and underscores.
    const char* name;
    const char* declarations;
    const char* uses;
    int maxAttributes;
    bool supported;
    // Both maps are bit masks with one bit per vertex component or shader channel. They can differ
    // for the same attribute, as in the tangent row, where the tangent channel feeds the TexCoord2
    // component.
    UInt32 targetMap;
    UInt32 sourceMap;
    // Attribute and its expected location (-1: not bound), when supported.
    const char* attribute;
    int location;
};

const UInt32 kVertexTarget = 1u << kVertexCompVertex;
const UInt32 kVertexSource = 1u << kShaderChannelVertex;

// Location 10 for _glesMultiTexCoord7 does not fit into 8 attributes but fits into 16, and it adds
// no channel to the maps. _gles_unused__ is refused even with 16, although its text declares just
// two attributes, so the limit is not a plain count of them. One TANGENT in the text, here in a
// comment, adds no channel; two, a declaration and a use, do. _glesMultiTexCoord2 and _glesTANGENT
// both expect location 5, yet only the tangent brings a channel with it.
const AttributeCase kAttributeCases[] = {
    {"TexCoord7WithEightAttributes", "attribute vec4 _glesMultiTexCoord7;\n", " + _glesMultiTexCoord7", 8, false, 0, 0,
     nullptr, 0},
    {"TexCoord7WithMesasSixteen", "attribute vec4 _glesMultiTexCoord7;\n", " + _glesMultiTexCoord7", 16, true,
     kVertexTarget, kVertexSource, "_glesMultiTexCoord7", 10},
    {"UnusedName", "attribute vec4 _gles_unused__;\n", " + _gles_unused__", 16, false, 0, 0, nullptr, 0},
    {"TangentOnce", "// TANGENT\n", "", 16, true, kVertexTarget, kVertexSource, "_glesTANGENT", -1},
    {"TangentTwice", "attribute vec4 _glesTANGENT;\n", " + _glesTANGENT", 16, true,
     kVertexTarget | (1u << kVertexCompTexCoord2), kVertexSource | (1u << kShaderChannelTangent), "_glesTANGENT", 5},
    {"ChannelsOfTheFirstFive",
     "attribute vec4 _glesColor;\nattribute vec3 _glesNormal;\nattribute vec4 _glesMultiTexCoord0;\n"
     "attribute vec4 _glesMultiTexCoord1;\nattribute vec4 _glesMultiTexCoord2;\n",
     " + _glesColor + vec4(_glesNormal, 0.0) + _glesMultiTexCoord0 + _glesMultiTexCoord1 + _glesMultiTexCoord2", 16,
     true,
     kVertexTarget | (1u << kVertexCompColor) | (1u << kVertexCompNormal) | (1u << kVertexCompTexCoord0) |
         (1u << kVertexCompTexCoord1),
     kVertexSource | (1u << kShaderChannelColor) | (1u << kShaderChannelNormal) | (1u << kShaderChannelTexCoord0) |
         (1u << kShaderChannelTexCoord1),
     "_glesMultiTexCoord2", 5},
};

class AttributeBindingTest : public GlslProgramTest, public ::testing::WithParamInterface<AttributeCase>
{
};

TEST_P(AttributeBindingTest, BindsFixedLocationsAndChannels)
{
    const AttributeCase& c = GetParam();
    // Has to come before Make, so that the limit is in place when the attributes are bound.
    GetGraphicsCaps().gles2.maxAttributes = c.maxAttributes;
    const std::string vertex = std::string("attribute vec4 _glesVertex;\n") + c.declarations +
                               "void main() { gl_Position = _glesVertex" + c.uses + "; }\n";
    auto variant = Make(Program(vertex, kWhiteFragment));
    GlslGpuProgramGLES20& program = Glsl(*variant);
    EXPECT_EQ(program.IsSupported(), c.supported);
    // Compares two booleans, so the test also fails if a supported program logs the message.
    EXPECT_EQ(Logged("Shader uses too many vertex attributes for this platform"), !c.supported);
    if (!c.supported)
    {
        // A refused program has no GL object, and the checks further down would have nothing to
        // query.
        EXPECT_EQ(program.GetGLProgram(0), 0u);
        return;
    }
    EXPECT_EQ(program.GetKind(), GpuProgram::kKindGLSL);
    EXPECT_EQ(variant->GetChannels().GetTargetMap(), c.targetMap);
    EXPECT_EQ(variant->GetChannels().GetSourceMap(), c.sourceMap);
    EXPECT_EQ(glGetAttribLocation(program.GetGLProgram(0), "_glesVertex"), 0);
    // GL returns -1 for a name that is not an active attribute. That is the expected answer for
    // TangentOnce, whose text names the tangent only in a comment.
    EXPECT_EQ(glGetAttribLocation(program.GetGLProgram(0), c.attribute), c.location);
}

INSTANTIATE_TEST_SUITE_P(VertexTexts, AttributeBindingTest, ::testing::ValuesIn(kAttributeCases),
                         [](const ::testing::TestParamInfo<AttributeCase>& info)
                         { return std::string(info.param.name); });

// Each uniform in the vertex text covers one rule: an array, a built-in matrix, light structs, a
// 3x3 matrix, a short vector and a gl_ name that must be skipped. Reading
// _glesLightSource[1].position makes Mesa list elements 0 and 1 with four members each. Those 8
// names, 3 colours, the ambient term and offset make the 13 expected values.
TEST_F(GlslProgramTest, UniformsAreRegisteredUnderBuiltinNamesAndSamplersGetUnitsInOrder)
{
    const char* vertex = "struct LS { vec4 diffuse; vec4 position; vec3 spotDirection; vec4 atten; };\n"
                         "struct LM { vec4 ambient; };\n"
                         "attribute vec4 _glesVertex;\n"
                         "uniform vec4 colors[3];\n"
                         "uniform mat4 glstate_matrix_mvp;\n"
                         "uniform LS _glesLightSource[4];\n"
                         "uniform LM _glesLightModel;\n"
                         "uniform mat3 _glesNormalMatrix;\n"
                         "uniform vec2 offset;\n"
                         "void main()\n{\n"
                         "    gl_Position = glstate_matrix_mvp * _glesVertex + colors[0] + colors[1] + colors[2]\n"
                         "        + _glesLightSource[1].position + _glesLightModel.ambient\n"
                         "        + vec4(_glesNormalMatrix * vec3(offset, gl_DepthRange.far), 0.0);\n"
                         "}\n";
    const char* fragment = "uniform sampler2D _MainTex;\n"
                           "uniform samplerCube _Cube;\n"
                           "uniform sampler2D _Detail;\n"
                           "void main()\n{\n"
                           "    gl_FragColor = texture2D(_MainTex, vec2(0.0)) + textureCube(_Cube, vec3(1.0))\n"
                           "        + texture2D(_Detail, vec2(0.5));\n"
                           "}\n";
    auto variant = Make(Program(vertex, fragment));
    GlslGpuProgramGLES20& program = Glsl(*variant);
    ASSERT_TRUE(program.IsSupported());
    const uint32_t gl = program.GetGLProgram(0);
    ASSERT_NE(gl, 0u);
    GpuProgramParameters& params = variant->GetParams(0);

    // gl_DepthRange (listed by Mesa) and the GL-state matrices add no value;
    // Mesa lists every member of the light elements up to the one read.
    EXPECT_EQ(ValueNames(params),
              (std::set<std::string>{"colors0", "colors1", "colors2", "orvex_LightColor0", "orvex_LightColor1",
                                     "orvex_LightPosition0", "orvex_LightPosition1", "glstate_light0_spotDirection",
                                     "glstate_light1_spotDirection", "orvex_LightAtten0", "orvex_LightAtten1",
                                     "glstate_lightmodel_ambient", "offset"}));
    for (int i = 0; i < 3; ++i)
    {
        // An array is registered as one parameter per element, with the index appended to the
        // name: colors[1] in GL is colors1 here. Each one keeps the location of its own element.
        const std::string element = "colors[" + std::to_string(i) + "]";
        const auto* param = params.FindVectorParam(FastPropertyName(("colors" + std::to_string(i)).c_str()));
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(param->m_Index, glGetUniformLocation(gl, element.c_str()));
        EXPECT_EQ(param->m_ColCount, 4);
    }
    const auto* light = params.FindVectorParam(FastPropertyName("orvex_LightPosition1"));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->m_Index, glGetUniformLocation(gl, "_glesLightSource[1].position"));
    const auto* ambient = params.FindVectorParam(FastPropertyName("glstate_lightmodel_ambient"));
    ASSERT_NE(ambient, nullptr);
    EXPECT_EQ(ambient->m_Index, glGetUniformLocation(gl, "_glesLightModel.ambient"));
    EXPECT_EQ(params.FindVectorParam(FastPropertyName("offset"))->m_ColCount, 2);

    // Built-in matrices are kept out of the value list and sit at fixed places in this array, slot
    // 0 for glstate_matrix_mvp and slot 15 for _glesNormalMatrix. The row count tells a mat4 from
    // a mat3.
    const BuiltinMatrixParam* matrices = params.GetBuiltinMatrixParams();
    EXPECT_EQ(matrices[0].location, glGetUniformLocation(gl, "glstate_matrix_mvp"));
    EXPECT_EQ(matrices[0].rows, 4);
    EXPECT_EQ(matrices[15].location, glGetUniformLocation(gl, "_glesNormalMatrix"));
    EXPECT_EQ(matrices[15].rows, 3);

    const auto& textures = params.GetTextureParams();
    ASSERT_EQ(textures.size(), 3u);
    std::set<std::string> textureNames;
    // The texture unit is the parameter's position in the list. The names are collected in a set
    // because GL may list the samplers in another order than the text declares them.
    for (UInt32 unit = 0; unit < textures.size(); ++unit)
    {
        textureNames.insert(Name(textures[unit].m_Name));
        // GL never holds -1 for these samplers, so a query that writes nothing cannot pass as unit
        // 0.
        int value = -1;
        glGetUniformiv(gl, textures[unit].m_Index, &value);
        EXPECT_EQ(value, static_cast<int>(unit));
        EXPECT_EQ(textures[unit].m_Dim, Name(textures[unit].m_Name) == "_Cube" ? kTexDimCUBE : kTexDim2D);
    }
    EXPECT_EQ(textureNames, (std::set<std::string>{"_MainTex", "_Cube", "_Detail"}));
    // Sampler units can be set only on the current program, so building one changes GL's binding.
    // The device's record of the bound program must follow, or a later bind could be skipped by
    // mistake.
    EXPECT_EQ(m_Device->GetState().boundProgram, CurrentProgram());
}

TEST_F(GlslProgramTest, ArraysBeyondNinetyNineKeepTheirFirstNinetyNine)
{
    // The index is computed at run time, so the compiler cannot drop unused elements and GL
    // reports the full size of 100.
    auto variant = Make(Program("attribute vec4 _glesVertex;\nuniform vec4 big[100];\n"
                                "void main() { gl_Position = _glesVertex + big[int(_glesVertex.x)]; }\n",
                                kWhiteFragment));
    GlslGpuProgramGLES20& program = Glsl(*variant);
    ASSERT_TRUE(program.IsSupported());
    EXPECT_TRUE(Logged("GLSL: array sizes larger than 99 not supported"));
    GpuProgramParameters& params = variant->GetParams(0);
    // Elements 0 to 98 are registered, which makes 99 parameters. big99 gets none, but the program
    // stays supported.
    EXPECT_EQ(params.GetValueParams().size(), 99u);
    const auto* last = params.FindVectorParam(FastPropertyName("big98"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->m_Index, glGetUniformLocation(program.GetGLProgram(0), "big[98]"));
    EXPECT_EQ(params.FindVectorParam(FastPropertyName("big99")), nullptr);
}

TEST_F(GlslProgramTest, MoreSamplersThanProgramTextureUnitsAreNotSupported)
{
    GetGraphicsCaps().maxTexImageUnits = 2;
    auto variant = Make(Program("attribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n",
                                "uniform sampler2D a;\nuniform sampler2D b;\nuniform sampler2D c;\n"
                                "void main() { gl_FragColor = texture2D(a, vec2(0.0)) + texture2D(b, vec2(0.0))"
                                " + texture2D(c, vec2(0.0)); }\n"));
    EXPECT_FALSE(Glsl(*variant).IsSupported());
    // The samplers are registered even though the program is refused, so the list holds all 3 and
    // is not cut to the limit of 2.
    EXPECT_EQ(variant->GetParams(0).GetTextureParams().size(), 3u);
}

// Covers a vertex compile error, a fragment compile error and a link error. In the last case each
// shader compiles alone, but the varying v is a vec2 in one and a vec3 in the other, so the log
// has to show both texts.
TEST_F(GlslProgramTest, CompileAndLinkFailuresPrintTheirTexts)
{
    struct Case
    {
        const char* vertex;
        const char* fragment;
        std::vector<std::string> printed;
    };
    const char* goodVertex = "attribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n";
    // Program() leaves the two line ends around the blocks as the common
    // text, and each block starts with the line end behind its directive.
    const Case cases[] = {
        {"void main() { gl_Position = nonsense; }\n",
         kWhiteFragment,
         {"-------- GLSL source: \n\n\n\nvoid main() { gl_Position = nonsense; }\n-------- GLSL error: ",
          "GLES20: failed to compile vertex shader:\n\n\n\nvoid main() { gl_Position = nonsense; }\n\n"}},
        {goodVertex,
         "void main() { gl_FragColor = nonsense; }\n",
         {"GLES20: failed to compile fragment shader:\nprecision mediump float;\n\n\n\nvoid main() { gl_FragColor = "
          "nonsense; }\n\n"}},
        {"attribute vec4 _glesVertex;\nvarying vec2 v;\nvoid main() { v = vec2(0.0); gl_Position = _glesVertex; }\n",
         "varying vec3 v;\nvoid main() { gl_FragColor = vec4(v, 1.0); }\n",
         {"-------- GLSL error: ", "Vertex Shader:\n\n\n\nattribute vec4 _glesVertex;\nvarying vec2 v;",
          "Fragment Shader:\nprecision mediump float;\n\n\n\nvarying vec3 v;"}},
    };
    for (const Case& c : cases)
    {
        ::testing::internal::CaptureStdout();
        // The texts are printed while the program is built, so the capture has to enclose this
        // call.
        auto variant = Make(Program(c.vertex, c.fragment));
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(Glsl(*variant).IsSupported());
        EXPECT_EQ(Glsl(*variant).GetGLProgram(0), 0u);
        for (const std::string& text : c.printed)
            EXPECT_NE(printed.find(text), std::string::npos) << text << "\nin\n" << printed;
    }
}

TEST_F(GlslProgramTest, NullDeviceOfTheOpenGLES11KindMakesNoProgram)
{
    GfxDeviceNull null;
    null.SetRendererForTests(kGfxRendererOpenGLES);
    SetGfxDevice(&null);
    ShaderErrors errors;
    Glimmer::GpuProgram variant("!!GLES" + Program("void main() { gl_Position = vec4(0.0); }", kWhiteFragment), errors);
    // The null device is a local object, so the real one must be put back before this function
    // ends. This also makes it current again before the variant is destroyed.
    SetGfxDevice(m_Device.get());
    EXPECT_EQ(variant.GetGpuProgram(), nullptr);
}

// Fog variants.

const char kFogVertex[] = "attribute vec4 _glesVertex;\nvoid main()\n{\n    gl_Position = _glesVertex;\n}\n";
const char kFogFragment[] = "uniform lowp vec4 _Color;\nvoid main()\n{\n    gl_FragColor = _Color;\n}\n";

// Counts recorded calls that start with the prefix; rfind with position 0 looks nowhere else in
// the string. A prefix may include arguments to narrow the match. A recording must be installed,
// since its call list is read without a check.
int CountPrefix(const std::string& prefix)
{
    const std::vector<std::string>& calls = GetGlesRecording()->calls;
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&prefix](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
}

TEST_F(GlslProgramTest, AFailedFogVariantIsNeverAttemptedAgainAndModeZeroDraws)
{
    struct Case
    {
        const char* vertex;
        const char* fragment;
        // Whether the patch works and the variant fails in GL instead.
        int createdPrograms;
    };
    // The first two vertex texts never write gl_Position, and naming it in a comment does not
    // help. The third case lacks gl_FragColor. These fail before GL is asked for a program, so
    // none is created. The last case creates one and deletes it again.
    const Case cases[] = {
        {"attribute vec4 _glesVertex;\nvoid main() { }\n", kFogFragment, 0},
        {"attribute vec4 _glesVertex;\nvoid main() { }\n// no gl_Position", kFogFragment, 0},
        {kFogVertex, "void main() { }\n", 0},
        // Patched, but the vertex text declares the fog uniform itself.
        {"uniform vec2 _orvex_FogParams;\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n",
         kFogFragment, 1},
    };
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.start = 0.0F;
    fog.end = 10.0F;
    m_Device->EnableFog(fog);
    for (const Case& c : cases)
    {
        auto variant = Make(Program(c.vertex, c.fragment));
        GlslGpuProgramGLES20& program = Glsl(*variant);
        ASSERT_TRUE(program.IsSupported()) << c.vertex;
        ::testing::internal::CaptureStdout();
        // Starts after Make, so that the glCreateProgram of the mode zero program is not counted.
        InstallGlesRecording(true);
        // The first apply tries the variant and the other two must not. If each of them tried
        // again, the last case would count 3 created programs instead of 1.
        for (int apply = 0; apply < 3; ++apply)
        {
            EXPECT_EQ(ApplyGlslProgram(program, nullptr), 0);
            EXPECT_EQ(CurrentProgram(), static_cast<int>(program.GetGLProgram(0)));
        }
        EXPECT_EQ(CountPrefix("glCreateProgram"), c.createdPrograms) << c.vertex << c.fragment;
        EXPECT_EQ(CountPrefix("glDeleteProgram"), c.createdPrograms);
        RemoveGlesRecording();
        ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(program.HasFogVariantFailed(kFogLinear));
        EXPECT_EQ(program.GetGLProgram(kFogLinear), 0u);
    }
}

TEST_F(GlslProgramTest, FogVariantsSetTheFogColourAndParameters)
{
    auto variant = Make(Program(kFogVertex, kFogFragment));
    GlslGpuProgramGLES20& program = Glsl(*variant);
    ASSERT_TRUE(program.IsSupported());
    struct Case
    {
        int mode;
        float density, start, end;
        float expected[4];
    };
    // The first two numbers are the density divided by the square root of ln 2 and by ln 2: 0.5
    // gives 0.6005612 and 0.7213475. For linear fog the other two are -1 / (end - start) and end /
    // (end - start), so 2 to 6 gives -0.25 and 1.5. A range of zero, or one as small as 0.00005,
    // gives zeros instead of a huge quotient. The exponential modes leave both at zero whatever
    // the range.
    const Case cases[] = {
        {kFogLinear, 0.5F, 2.0F, 6.0F, {0.6005612F, 0.7213475F, -0.25F, 1.5F}},
        {kFogLinear, 1.0F, 10.0F, 10.0F, {1.2011224F, 1.442695F, 0.0F, 0.0F}},
        {kFogLinear, 1.0F, 10.0F, 10.00005F, {1.2011224F, 1.442695F, 0.0F, 0.0F}},
        {kFogExp, 2.0F, 2.0F, 6.0F, {2.4022448F, 2.88539F, 0.0F, 0.0F}},
        {kFogExp2, 0.25F, 2.0F, 6.0F, {0.3002806F, 0.36067375F, 0.0F, 0.0F}},
    };
    for (const Case& c : cases)
    {
        GfxFogParams fog;
        fog.mode = c.mode;
        fog.color = ColorRGBAf(0.25F, 0.5F, 0.75F, 1.0F);
        fog.density = c.density;
        fog.start = c.start;
        fog.end = c.end;
        m_Device->EnableFog(fog);
        ASSERT_EQ(ApplyGlslProgram(program, nullptr), c.mode);
        const uint32_t gl = program.GetGLProgram(c.mode);
        EXPECT_EQ(CurrentProgram(), static_cast<int>(gl));
        float params[4] = {};
        float color[4] = {};
        // Reads the values back from GL, so the test sees what the shader would get and not what
        // the code meant to send.
        glGetUniformfv(gl, program.GetFogParamsLocation(c.mode), params);
        glGetUniformfv(gl, program.GetFogColorLocation(c.mode), color);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(params[i], c.expected[i]) << c.mode << " " << i;
        EXPECT_FLOAT_EQ(color[2], 0.75F);
        // The variant lists the program's uniforms but not the fog ones.
        EXPECT_EQ(ValueNames(variant->GetParams(c.mode)), (std::set<std::string>{"_Color"}));
    }
    m_Device->DisableFog();
    EXPECT_EQ(ApplyGlslProgram(program, nullptr), 0);

    // Every mode's program and both its shaders go with the program.
    InstallGlesRecording(true);
    variant.reset();
    // Mode zero and the three fog modes make 4 programs with 2 shaders each, hence 8 shaders. The
    // three linear rows share one variant; a new program per apply would raise these counts.
    EXPECT_EQ(CountPrefix("glDeleteProgram"), 4);
    EXPECT_EQ(CountPrefix("glDeleteShader"), 8);
}

// Uploads.

Vector4f SheetVector(const Glimmer::PropertySheet*, int nameID)
{
    // Derives the value from the name, so that a value sent to the wrong uniform can be noticed.
    // Names whose ids differ by a multiple of 7 get the same vector.
    const float base = static_cast<float>(nameID % 7);
    return Vector4f(base + 0.5F, base + 1.5F, base + 2.5F, base + 3.5F);
}

// Numbers the elements 1 to 16 in storage order, so that a transposed or wrongly cut matrix shows
// in the values read back.
Matrix4x4f SheetMatrix(const Glimmer::PropertySheet*, int)
{
    Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i + 1);
    return matrix;
}

// Filled by the applyTexEnvData hook in order of the calls. It is a global because that lambda
// captures nothing, and it has to be cleared before use.
std::vector<std::pair<int, int>> gAppliedUnits;

TEST_F(GlslProgramTest, UploadsTakeOneCallPerColumnCountTheUpperLeftThreeByThreeAndTexturesByUnit)
{
    GfxDeviceSeams& seams = GetGfxDeviceSeams();
    seams.getSheetVector = &SheetVector;
    seams.getSheetMatrix = &SheetMatrix;
    // Only the address is used, as a texture environment that is not null. Being static, it can be
    // used in the lambda without a capture.
    static int env = 0;
    seams.getSheetTexEnv = [](const Glimmer::PropertySheet*, int, TextureDimension)
    { return reinterpret_cast<Glimmer::TexEnv*>(&env); };
    // Stores the name id in the first bytes of the data block. The apply hook reads it back from
    // there, which links each unit to the texture name prepared for it.
    seams.prepareTexEnvData = [](Glimmer::TexEnv*, int nameID, const Glimmer::PropertySheet*, Glimmer::TexEnvData& data)
    { *reinterpret_cast<int*>(&data) = nameID; };
    seams.applyTexEnvData = [](int unit, const Glimmer::TexEnvData& data)
    { gAppliedUnits.emplace_back(unit, *reinterpret_cast<const int*>(&data)); };
    gAppliedUnits.clear();

    auto variant = Make(Program("attribute vec4 _glesVertex;\nuniform float f;\nuniform vec2 v2;\nuniform vec3 v3;\n"
                                "uniform vec4 v4;\nuniform mat3 m3;\nuniform mat4 m4;\n"
                                "void main() { gl_Position = m4 * _glesVertex + vec4(m3 * v3, f) + v4 + v2.xyxy; }\n",
                                "uniform sampler2D a;\nuniform sampler2D b;\n"
                                "void main() { gl_FragColor = texture2D(a, vec2(0.0)) + texture2D(b, vec2(0.0)); }\n"));
    GlslGpuProgramGLES20& program = Glsl(*variant);
    ASSERT_TRUE(program.IsSupported());
    const uint32_t gl = program.GetGLProgram(0);
    // With no program current, the apply has to bind this one itself, and the count of one
    // glUseProgram shows that it did.
    GLES2UseProgram(0);
    InstallGlesRecording(true);
    EXPECT_EQ(ApplyGlslProgram(program, nullptr), 0);
    for (const char* call : {"glUseProgram", "glUniform1fv", "glUniform2fv", "glUniform3fv", "glUniform4fv",
                             "glUniformMatrix3fv", "glUniformMatrix4fv"})
        EXPECT_EQ(CountPrefix(call), 1) << call;
    // The third argument is the transpose flag, which OpenGL ES 2.0 requires to be GL_FALSE. The
    // count of 1 means a single matrix is sent.
    EXPECT_EQ(CountPrefix("glUniformMatrix3fv(" + std::to_string(glGetUniformLocation(gl, "m3")) + ", 1, 0x0000, ptr)"),
              1);
    EXPECT_EQ(CountPrefix("glUniformMatrix4fv(" + std::to_string(glGetUniformLocation(gl, "m4")) + ", 1, 0x0000, ptr)"),
              1);
    RemoveGlesRecording();

    float value[16] = {};
    glGetUniformfv(gl, glGetUniformLocation(gl, "m3"), value);
    // Takes the first three elements of each of the first three columns of four, so 4, 8 and
    // everything from 12 on are left out.
    const float upperLeft[9] = {1, 2, 3, 5, 6, 7, 9, 10, 11};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(value[i], upperLeft[i]) << i;
    glGetUniformfv(gl, glGetUniformLocation(gl, "m4"), value);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(value[i], static_cast<float>(i + 1)) << i;
    glGetUniformfv(gl, glGetUniformLocation(gl, "v3"), value);
    EXPECT_EQ(value[2], SheetVector(nullptr, FastPropertyName("v3").index).z);
    glGetUniformfv(gl, glGetUniformLocation(gl, "f"), value);
    EXPECT_EQ(value[0], SheetVector(nullptr, FastPropertyName("f").index).x);

    const auto& textures = variant->GetParams(0).GetTextureParams();
    // Two calls are expected, unit 0 first, each carrying the name found at the same index of the
    // texture list.
    ASSERT_EQ(gAppliedUnits.size(), 2u);
    for (int unit = 0; unit < 2; ++unit)
        EXPECT_EQ(gAppliedUnits[size_t(unit)], std::make_pair(unit, textures[UInt32(unit)].m_Name));
}

// Pixels.

TEST_F(GlslProgramTest, ProgramAndItsFogVariantDrawTheirGoldenImages)
{
    GetGfxDeviceSeams().getSheetVector = [](const Glimmer::PropertySheet*, int)
    { return Vector4f(1.0F, 0.0F, 0.0F, 1.0F); };
    auto variant = Make(Program(kFogVertex, kFogFragment));
    GlslGpuProgramGLES20& program = Glsl(*variant);
    ASSERT_TRUE(program.IsSupported());

    // Four corners with x, y, z and w, in triangle strip order. In a 64 pixel viewport -0.5 maps
    // to pixel 16 and 0.5 to 48, which gives the rectangle passed to Golden.
    const float quad[] = {-0.5F, -0.5F, 0.0F, 1.0F, 0.5F, -0.5F, 0.0F, 1.0F,
                          -0.5F, 0.5F,  0.0F, 1.0F, 0.5F, 0.5F,  0.0F, 1.0F};
    // Used with fog off and on without any change; ApplyGlslProgram picks the program from the
    // device's fog state.
    const auto draw = [&]()
    {
        m_Device->SetViewport(0, 0, 64, 64);
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
        ApplyGlslProgram(program, nullptr);
        // With no buffer bound, GL takes the pointer given below as an address in client memory
        // and not as an offset into a buffer.
        GetGlesApi().BindBuffer(GL_ARRAY_BUFFER, 0);
        // Attribute 0 is the fixed location of _glesVertex. The fog variant has to keep it, as the
        // same setup draws both images.
        GetGlesApi().EnableVertexAttribArray(0);
        GetGlesApi().VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, quad);
        GetGlesApi().DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        GetGlesApi().DisableVertexAttribArray(0);
        return Read();
    };
    const uint8_t red[4] = {255, 0, 0, 255};
    const uint8_t green[4] = {0, 255, 0, 255};
    const uint8_t black[4] = {0, 0, 0, 255};
    EXPECT_EQ(draw(), Golden(red, black, 16, 16, 48, 48));

    // Linear fog from 5 to 0 puts the quad (depth 0) entirely in the fog.
    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.color = ColorRGBAf(0.0F, 1.0F, 0.0F, 1.0F);
    // By the linear formula the offset is 0 / (0 - 5), which is zero, so at depth 0 nothing of the
    // red is left. The black background is only cleared, not drawn by the program, and keeps its
    // colour.
    fog.start = 5.0F;
    fog.end = 0.0F;
    m_Device->EnableFog(fog);
    EXPECT_EQ(draw(), Golden(green, black, 16, 16, 48, 48));
    // Confirms that the green image came from the linear variant and not from a fallback to mode
    // zero.
    EXPECT_EQ(ApplyGlslProgram(program, nullptr), kFogLinear);
}
} // namespace
