/*
 * Compares the GLSL generated for fixed-function state keys with hand-written texts, then compiles
 * and links those texts with GL. MakeCases puts the expected shaders together from the string
 * pieces and helpers above it, in the order the generator writes them, so spaces and tabs count as
 * much as code. The combiner tests go one level lower and feed single packed words to
 * WriteCombinerStatement. Towards the end a whole FixedFunctionProgramGLES20 is built, and its
 * attribute slots, sampler values, registered parameters and calls on use are followed.
 */
#include "GlslMesaFixture.h"

#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionStateGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlslShaderGLES20.h"
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"

#include <functional>
#include <sstream>

namespace
{
// Golden texts, written by hand.

const char kMvp[] = "uniform highp mat4 glstate_matrix_mvp;\n";
// Kept apart from kMvp because only shaders that compute an eye position declare it: those with
// fog, spot lights or a reflected texture coordinate.
const char kModelView[] = "uniform highp mat4 glstate_matrix_modelview0;\n";
// The normal is declared in unlit shaders too. Only the colour attribute depends on the key; see
// the NoVertexColour case.
const char kAttributes[] = "attribute highp vec4 _glesVertex;\n"
                           "attribute mediump vec3 _glesNormal;\n"
                           "attribute lowp vec4 _glesColor;\n"
                           "varying lowp vec4 v_color;\n";
const char kMainStart[] = "\nvoid main()\n"
                          "{\n"
                          "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                          "    vec4 vertexColor = _glesColor;\n";
const char kEyePosition[] = "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n";
const char kUnlitEnd[] = "    v_color = vertexColor;\n}\n";

// The fragment text is cut in three so that a case can insert declarations before main and
// statements after the first colour. Alpha test and fog write their own ending in place of
// kFragmentEnd.
const char kFragmentStart[] = "varying lowp vec4 v_color;\n";
const char kFragmentMain[] = "\nvoid main()\n{\n    lowp vec4 color = v_color;\n";
const char kFragmentEnd[] = "    gl_FragColor = color;\n}\n";
const char kModulate[] = "        color = (texture).rgba * (prev).rgba;\n";

const char kUnit0Vertex[] = "attribute highp vec4 _glesMultiTexCoord0;\n"
                            "varying highp vec2 v_texCoord0;\n"
                            "uniform highp mat4 glstate_matrix_texture0;\n";
// Division by w happens per vertex here, which allows a two-component varying. The object-linear
// case passes all four components on and divides in the fragment shader.
const char kUnit0Coordinates[] = "    vec4 tmpTexCoord0 = (glstate_matrix_texture0 * _glesMultiTexCoord0).xyzw;\n"
                                 "    v_texCoord0 = tmpTexCoord0.xy / tmpTexCoord0.w;\n";
const char kUnit0Fragment[] = "varying highp vec2 v_texCoord0;\n"
                              "uniform sampler2D u_sampler0;\n"
                              "uniform mediump vec4 _glesTextureEnvColor0;\n";

// Builds the block of one texture unit. Unit 0 takes v_color as prev and later units take color,
// the result so far, which is how the stages chain. The braces give each block its own texture and
// prev, so the names can repeat.
std::string Combiner(int unit, const char* sampling, const char* prev, const std::string& statements)
{
    const std::string u = std::to_string(unit);
    return "    {\n        /* Combiner " + u + " */\n        lowp vec4 texture = " + sampling + "(u_sampler" + u +
           ", v_texCoord" + u + ");\n        lowp vec4 prev = " + prev + ";\n" + statements + "    }\n";
}

// Expected in lit shaders even when no light is on, since emission and ambient still use the
// material.
const char kMaterialStructs[] = "struct LightModelParameters {\n"
                                "    vec4 ambient;\n"
                                "};\n"
                                "struct MaterialParameters {\n"
                                "    vec4 emission;\n"
                                "    vec4 ambient;\n"
                                "    vec4 diffuse;\n"
                                "    vec4 specular;\n"
                                "    float shininess;\n"
                                "};\n"
                                "uniform LightModelParameters _glesLightModel;\n"
                                "uniform MaterialParameters _glesFrontMaterial;\n";

// Expected declarations and functions for at least one light. The diffuse argument is the GLSL
// expression for the material's diffuse colour, either the uniform or vertexColor, and the
// specular flag adds the highlight block. Both the directional and the spot function are written,
// whichever one the shader calls.
std::string LightDeclarations(bool specular, const std::string& diffuse)
{
    std::string text = "struct LightSourceParameters {\n"
                       "    vec4 diffuse;\n"
                       "    vec4 position;\n"
                       "    vec3 spotDirection;\n"
                       "    vec4 atten;\n"
                       "};\n"
                       "uniform vec4 glstate_lightmodel_ambient;\n";
    // Uniforms for four lights are declared whatever the light count: a key with one light still
    // gets the set for lights 0 to 3.
    for (const char* n : {"0", "1", "2", "3"})
        text += std::string("uniform vec4 orvex_LightColor") + n + ";\nuniform vec4 orvex_LightPosition" + n +
                ";\nuniform vec4 glstate_light" + n + "_spotDirection;\nuniform vec4 orvex_LightAtten" + n + ";\n";
    text += "uniform mat3 _glesNormalMatrix;\n"
            "\nvec3 direction (vec4 from, vec4 to)\n"
            "{\n"
            "    return (to.xyz * from.w - from.xyz * to.w);\n"
            "}\n"
            "\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 vertexColor)\n"
            "{\n"
            "    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n"
            "    vec3 color = NdotL * " +
            diffuse + ".rgb * light.diffuse.rgb;\n";
    // The highlight is added only where NdotL is positive, so a surface turned away from the light
    // gets none. The HdotN line is indented with tabs, unlike its neighbours, and must stay so to
    // match the generated text.
    if (specular)
        text += "    if (NdotL > 0.0)\n"
                "    {\n"
                "        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n"
                "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n"
                "        color += pow(HdotN, _glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * "
                "light.diffuse.rgb;\n"
                "    }\n";
    text += "    return color;\n"
            "}\n"
            "\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n"
            "{\n"
            "    vec3 dirToLight = light.position.xyz;\n"
            "    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"
            "}\n"
            "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)\n"
            "{\n"
            "    vec3 dirToLight = direction(eyePosition, light.position);\n"
            "    float distSqr = dot(dirToLight, dirToLight);\n"
            "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
            "    dirToLight *= inversesqrt(distSqr);\n"
            "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n"
            "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n"
            "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n"
            "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"
            "}\n";
    return text;
}

// Expected statements for one light: its uniforms are gathered into a local struct, and the result
// is added to color. The spot form reads eyePosition, so kEyePosition has to come earlier in main;
// the directional form does without it.
std::string LightBlock(int light, bool directional)
{
    const std::string n = std::to_string(light);
    return "    LightSourceParameters light" + n + ";\n    light" + n + ".diffuse = orvex_LightColor" + n +
           ";\n    light" + n + ".position = orvex_LightPosition" + n + ";\n    light" + n +
           ".spotDirection = glstate_light" + n + "_spotDirection.xyz;\n    light" + n + ".atten = orvex_LightAtten" +
           n + ";\n" +
           (directional ? "    color += computeDirLight(light" + n + ", eyeNormal, vertexColor);\n"
                        : "    color += computeSpotLight(light" + n + ", eyePosition, eyeNormal, vertexColor);\n");
}

// Expected end of a lit main. The first three arguments are GLSL expressions without a swizzle,
// because .rgb and .a are appended here. Alpha comes from diffuse alone; lights add only to the
// colour.
std::string LitEnd(const std::string& emission, const std::string& ambient, const std::string& diffuse,
                   const std::string& lights)
{
    return "    vec3 color        = " + emission + ".rgb + " + ambient + ".rgb * _glesLightModel.ambient.rgb;\n" +
           lights + "    float alpha = " + diffuse + ".a;\n    v_color = vec4(color, alpha);\n}\n";
}

// Written only if there is at least one light. AllLights puts it in front of the light blocks, and
// the case without lights passes an empty string instead.
const char kEyeNormal[] = "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n";
const char kMaterialDiffuse[] = "_glesFrontMaterial.diffuse";
const char kMaterialAmbient[] = "_glesFrontMaterial.ambient";
const char kMaterialEmission[] = "_glesFrontMaterial.emission";

// Makes a key with one texture unit. The words are packed bits, taken as unsigned and stored in
// the key's int fields.
FixedFunctionStateGLES20 OneUnit(unsigned colour, unsigned alpha)
{
    FixedFunctionStateGLES20 key;
    key.unitCount = 1;
    key.colourCombiner[0] = static_cast<int>(colour);
    key.alphaCombiner[0] = static_cast<int>(alpha);
    return key;
}

FixedFunctionStateGLES20 Lit(int lights, bool directional, bool specular)
{
    FixedFunctionStateGLES20 key;
    key.lighting = 1;
    key.lightCount = static_cast<uint8_t>(lights);
    key.allDirectional = directional ? 1 : 0;
    key.specular = specular ? 1 : 0;
    return key;
}

// One key with its expected texts. Fragment comes before vertex here, while ExpectLinks takes
// vertex first; both are strings, so the compiler would not notice a swap.
struct GeneratorCase
{
    const char* name;
    std::function<FixedFunctionStateGLES20()> key;
    std::string fragment;
    std::string vertex;
};

const std::string kPlainFragment = std::string(kFragmentStart) + kFragmentMain + kFragmentEnd;
const std::string kOneUnitVertex =
    std::string(kMvp) + kAttributes + kUnit0Vertex + kMainStart + kUnit0Coordinates + kUnlitEnd;

// Count is the number of lights expected in the text, which may be lower than the number in the
// key: the SpotLights case asks for eight and expects four.
std::string AllLights(int count, bool directional)
{
    std::string text = kEyeNormal;
    for (int light = 0; light < count; ++light)
        text += LightBlock(light, directional);
    return text;
}

std::vector<GeneratorCase> MakeCases()
{
    std::vector<GeneratorCase> cases;
    cases.push_back({"NoUnitUnlitVertexColour", [] { return FixedFunctionStateGLES20(); }, kPlainFragment,
                     std::string(kMvp) + kAttributes + kMainStart + kUnlitEnd});
    // Equal colour and alpha words need a single statement that writes all four components.
    cases.push_back({"OneUnitSameWords", [] { return OneUnit(0x01010100, 0x01010100); },
                     std::string(kFragmentStart) + kUnit0Fragment + kFragmentMain +
                         Combiner(0, "texture2D", "v_color", kModulate) + kFragmentEnd,
                     kOneUnitVertex});
    // The alpha word differs, so the statement splits in two: colour is texture times prev, while
    // alpha, with operation 0, is the texture's alone.
    cases.push_back({"OneUnitDifferentWords", [] { return OneUnit(0x01010100, 0x01010000); },
                     std::string(kFragmentStart) + kUnit0Fragment + kFragmentMain +
                         Combiner(0, "texture2D", "v_color",
                                  "        color.rgb = (texture).rgb * (prev).rgb;\n        color.a = (texture).a;\n") +
                         kFragmentEnd,
                     kOneUnitVertex});
    // Covers two units that differ in kind. Unit 0 is a cube map with generation mode 4, so its
    // coordinate has three components and is reflected about the normal in eye space. Unit 1 uses
    // mode 2, which hands a four-component coordinate to the fragment shader. Its combiner also
    // starts from color, the result of unit 0.
    cases.push_back(
        {"CubeReflectionThenObjectLinear",
         []
         {
             FixedFunctionStateGLES20 key = OneUnit(0x01010100, 0x01010100);
             key.unitCount = 2;
             key.isCube[0] = 1;
             key.texGen[0] = 4;
             key.texGen[1] = 2;
             key.colourCombiner[1] = key.alphaCombiner[1] = 0x01010100;
             return key;
         },
         std::string(kFragmentStart) +
             "varying highp vec3 v_texCoord0;\nuniform samplerCube u_sampler0;\n"
             "uniform mediump vec4 _glesTextureEnvColor0;\n"
             "varying highp vec4 v_texGenObjCoord1;\nuniform sampler2D u_sampler1;\n"
             "uniform mediump vec4 _glesTextureEnvColor1;\n" +
             kFragmentMain + "\thighp vec2 v_texCoord1 = v_texGenObjCoord1.xy / v_texGenObjCoord1.w;\n" +
             Combiner(0, "textureCube", "v_color", kModulate) + Combiner(1, "texture2D", "color", kModulate) +
             kFragmentEnd,
         std::string(kMvp) + kModelView + kAttributes +
             "attribute highp vec4 _glesMultiTexCoord0;\nvarying highp vec3 v_texCoord0;\n"
             "uniform highp mat4 glstate_matrix_texture0;\n"
             "attribute highp vec4 _glesMultiTexCoord1;\nvarying highp vec4 v_texGenObjCoord1;\n"
             "uniform highp mat4 glstate_matrix_texture1;\n" +
             kMainStart + kEyePosition +
             "    v_texCoord0 = vec3(glstate_matrix_texture0 * _glesMultiTexCoord0);\n"
             "{\n    vec3 n = v_texCoord0.xyz;\n    v_texCoord0 = reflect(eyePosition.xyz * eyePosition.w, n);\n}\n"
             "    v_texGenObjCoord1 = (glstate_matrix_texture1 * _glesMultiTexCoord1).xyzw;\n" +
             kUnlitEnd});

    // The shader discards fragments that fail, so each entry is the opposite of the test it stands
    // for. Entry 2 is >=, which keeps only alphas below the reference. Entries 0 and 1 are
    // placeholders, as neither value writes a comparison.
    const char* const inverted[] = {"", "", ">=", "!=", ">", "<=", "==", "<"};
    // The loop runs one step beyond the valid range 1 to 7 on both sides. Values 0 and 8 must give
    // a shader without an alpha test, and the check on the range also keeps 8 from indexing past
    // the table.
    for (int function = 0; function <= 8; ++function)
    {
        const bool on = function >= 1 && function <= 7;
        std::string tail;
        // Function 1 discards without a condition, yet the reference uniform is still declared.
        if (function == 1)
            tail = "        discard;\n";
        else if (on)
            tail =
                std::string("    if (color.a ") + inverted[function] + "_glesAlphaTestReference)\n        discard;\n";
        // GeneratorCase keeps only a pointer to its name, so the names are literals, which outlive
        // the returned vector. A string built in the loop would leave the pointer dangling.
        static const char* const names[] = {"AlphaTest0", "AlphaTest1", "AlphaTest2", "AlphaTest3", "AlphaTest4",
                                            "AlphaTest5", "AlphaTest6", "AlphaTest7", "AlphaTest8"};
        cases.push_back({names[function],
                         [function]
                         {
                             FixedFunctionStateGLES20 key;
                             key.alphaTest = static_cast<uint8_t>(function);
                             return key;
                         },
                         std::string(kFragmentStart) + (on ? "uniform lowp float _glesAlphaTestReference;\n" : "") +
                             kFragmentMain + "    gl_FragColor = color;\n" + tail + "}\n",
                         std::string(kMvp) + kAttributes + kMainStart + kUnlitEnd});
    }

    // Factor 1 keeps the fragment's colour and 0 gives pure fog. Linear fog computes z * distance
    // + w: with z = -0.02 and w = 1.2, distance 10 gives 1 and distance 60 gives 0. The
    // exponential forms use y and x, and an argument of 1 gives 0.5 in both. The empty first entry
    // makes the index equal the mode.
    const char* const fogLines[] = {
        "",
        "\t_glesFogFactor = clamp(_glesFogParams.z * fogFragCoord + _glesFogParams.w, 0.0, 1.0);\n",
        "\tfloat _fogArg = _glesFogParams.y * fogFragCoord;\n\t_glesFogFactor = clamp(exp2(-_fogArg), 0.0, 1.0);\n",
        "\tfloat _fogArg = _glesFogParams.x * fogFragCoord;\n"
        "\t_glesFogFactor = clamp(exp2(-_fogArg*_fogArg), 0.0, 1.0);\n",
    };
    for (int mode = 1; mode <= 3; ++mode)
    {
        static const char* const names[] = {"", "FogLinear", "FogExp", "FogExp2"};
        cases.push_back(
            {names[mode],
             [mode]
             {
                 FixedFunctionStateGLES20 key;
                 key.fogMode = static_cast<uint8_t>(mode);
                 return key;
             },
             std::string(kFragmentStart) + "uniform lowp vec4 _glesFogColor;\nvarying lowp float _glesFogFactor;\n" +
                 kFragmentMain +
                 "    gl_FragColor = vec4 (mix(_glesFogColor.rgb, color.rgb, _glesFogFactor), color.a);\n}\n",
             std::string(kMvp) + kModelView + kAttributes +
                 "uniform highp vec4 _glesFogParams;\nvarying lowp float _glesFogFactor;\n" + kMainStart +
                 kEyePosition + "\tfloat fogFragCoord = length(eyePosition.xyz);\n" + fogLines[mode] + kUnlitEnd});
    }

    // The shared beginning of lit vertex shaders without an eye position. The spot-light case
    // cannot use it, since kModelView has to stand between kMvp and kAttributes.
    const std::string litHead = std::string(kMvp) + kAttributes + kMaterialStructs;
    const std::string material = LitEnd(kMaterialEmission, kMaterialAmbient, kMaterialDiffuse, "");
    // Specular is set but there are no lights, so neither the light declarations nor the normal
    // appear, only emission and ambient.
    cases.push_back(
        {"LightingWithoutLights", [] { return Lit(0, false, true); }, kPlainFragment, litHead + kMainStart + material});
    cases.push_back({"DirectionalLightsWithSpecular", [] { return Lit(2, true, true); }, kPlainFragment,
                     litHead + LightDeclarations(true, kMaterialDiffuse) + kMainStart +
                         LitEnd(kMaterialEmission, kMaterialAmbient, kMaterialDiffuse, AllLights(2, true))});
    cases.push_back({"DirectionalLightsWithoutSpecular", [] { return Lit(2, true, false); }, kPlainFragment,
                     litHead + LightDeclarations(false, kMaterialDiffuse) + kMainStart +
                         LitEnd(kMaterialEmission, kMaterialAmbient, kMaterialDiffuse, AllLights(2, true))});
    // Eight spot lights: only the first four are generated.
    cases.push_back({"SpotLights", [] { return Lit(8, false, true); }, kPlainFragment,
                     std::string(kMvp) + kModelView + kAttributes + kMaterialStructs +
                         LightDeclarations(true, kMaterialDiffuse) + kMainStart + kEyePosition +
                         LitEnd(kMaterialEmission, kMaterialAmbient, kMaterialDiffuse, AllLights(4, false))});
    // The vertex colour replaces both ambient and diffuse. Diffuse occurs in two places, inside
    // computeLighting and as the source of alpha, so both helpers are given vertexColor.
    cases.push_back({"ColourMaterialAmbientDiffuse",
                     []
                     {
                         FixedFunctionStateGLES20 key = Lit(1, true, false);
                         key.colourMaterialAmbientDiffuse = 1;
                         return key;
                     },
                     kPlainFragment,
                     litHead + LightDeclarations(false, "vertexColor") + kMainStart +
                         LitEnd(kMaterialEmission, "vertexColor", "vertexColor", AllLights(1, true))});
    // Only the emission term changes to the vertex colour; alpha still comes from the material's
    // diffuse.
    cases.push_back({"ColourMaterialEmission",
                     []
                     {
                         FixedFunctionStateGLES20 key = Lit(1, true, false);
                         key.colourMaterialEmission = 1;
                         return key;
                     },
                     kPlainFragment,
                     litHead + LightDeclarations(false, kMaterialDiffuse) + kMainStart +
                         LitEnd("vertexColor", kMaterialAmbient, kMaterialDiffuse, AllLights(1, true))});
    // The colour comes from the uniform _glesFFColor, and the colour attribute disappears from the
    // declarations. The text is written out because kAttributes and kMainStart both contain
    // _glesColor.
    cases.push_back({"NoVertexColour",
                     []
                     {
                         FixedFunctionStateGLES20 key;
                         key.useFixedColour = 1;
                         return key;
                     },
                     kPlainFragment,
                     std::string(kMvp) +
                         "attribute highp vec4 _glesVertex;\nattribute mediump vec3 _glesNormal;\n"
                         "uniform lowp vec4 _glesFFColor;\nvarying lowp vec4 v_color;\n"
                         "\nvoid main()\n{\n    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                         "    vec4 vertexColor = _glesFFColor;\n" +
                         kUnlitEnd});
    return cases;
}

class ShaderGeneratorTest : public GlslMesaTest
{
protected:
    // Compiles both texts and links them as a fixed-function program.
    void ExpectLinks(const std::string& vertexText, const std::string& fragmentText, const std::string& what)
    {
        // A failed compile does not end the check: linking is still tried, and the captured output
        // is shown if it gives no program. Since stdout can be captured only once at a time,
        // callers must have ended their own capture before calling this.
        const uint32_t vertex = glCreateShader(GL_VERTEX_SHADER);
        const uint32_t fragment = glCreateShader(GL_FRAGMENT_SHADER);
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(CompileGlslShader(vertex, vertexText.c_str())) << what;
        EXPECT_TRUE(CompileGlslShader(fragment, fragmentText.c_str())) << what;
        const uint32_t program = LinkFixedFunctionProgram(vertex, fragment);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(program, 0u) << what << "\n" << printed;
        if (program != 0)
            glDeleteProgram(program);
        glDeleteShader(vertex);
        glDeleteShader(fragment);
    }
};

TEST_F(ShaderGeneratorTest, KeysGiveTheirGoldenTextsWhichCompileAndLink)
{
    for (const GeneratorCase& c : MakeCases())
    {
        const FixedFunctionStateGLES20 key = c.key();
        const std::string fragment = GenerateFragmentShaderGLES20(key);
        const std::string vertex = GenerateVertexShaderGLES20(key);
        EXPECT_EQ(fragment, c.fragment) << c.name;
        EXPECT_EQ(vertex, c.vertex) << c.name;
        // Compiles the hand-written texts rather than the generated ones, so a mistake in a golden
        // text is found even if the generator makes the same one.
        ExpectLinks(c.vertex, c.fragment, c.name);
    }
    EXPECT_TRUE(Errors().empty());
}

// Packs a two-argument combiner word. Source B is in bits 0-1 with its operand from bit 2, the
// operation starts at bit 8, source A is in bits 16-17 with its operand from bit 18, and the scale
// is the top byte. Word(1, 1, 0, 0, 0) gives 0x01010100, texture times prev. Nothing is masked, so
// an argument too large for its field spills into the next.
unsigned Word(unsigned operation, unsigned sourceA, unsigned operandA, unsigned sourceB, unsigned operandB,
              unsigned scale = 1)
{
    return sourceB | (operandB << 2) | (operation << 8) | (sourceA << 16) | (operandA << 18) | (scale << 24);
}

// One word with the statement expected for a channel and the text expected on stdout. The unit
// matters only where the constant colour is read, as its uniform name ends in the unit number.
struct CombinerCase
{
    int unit;
    unsigned word;
    int channel;
    const char* statement;
    const char* printed;
    // False for an operand without a swizzle, which has four components and
    // fits only a statement that writes all four.
    bool fitsEveryChannel = true;
};

// Sources 0 to 3 are prev, texture, the unit's constant and v_color. Operands 0 to 3 are colour,
// alpha, one minus colour and one minus alpha. Bit 15 marks three arguments, with the form in bits
// 13-14. In 0x01018B00 the form is 0, a lerp; C has source 3 and operand 2, giving one minus
// v_color. Operations 6 and 7 expect no alpha statement, because their colour statement already
// writes all four components.
const CombinerCase kCombinerCases[] = {
    {0, 0x01010100, kCombinerRGBA, "        color = (texture).rgba * (prev).rgba;\n", ""},
    {0, Word(0, 1, 1, 0, 0), kCombinerAlpha, "        color.a = (texture).a;\n", ""},
    {0, Word(2, 1, 0, 3, 2), kCombinerRGB, "        color.rgb = ((texture).rgb + (vec4(1.0) - v_color).rgb);\n", ""},
    {3, Word(3, 0, 0, 2, 1), kCombinerRGBA,
     "        color = ((prev).rgba + (_glesTextureEnvColor3).aaaa - vec4(0.5));\n", ""},
    {0, Word(3, 0, 0, 2, 1), kCombinerRGB,
     "        color.rgb = ((prev).rgb + (_glesTextureEnvColor0).aaa - vec3(0.5));\n", ""},
    {0, Word(4, 1, 3, 0, 0), kCombinerAlpha, "        color.a = ((vec4(1.0) - texture).a - (prev).a);\n", ""},
    // A lerp without bit 15 takes the texture's alpha as its third argument.
    {0, Word(5, 1, 0, 0, 0), kCombinerRGB, "        color.rgb = mix((prev).rgb, (texture).rgb, (texture).a);\n", ""},
    {0, Word(6, 1, 0, 0, 0), kCombinerAlpha, "", ""},
    {0, Word(6, 1, 0, 0, 0), kCombinerRGB,
     "        color = vec4(vec3(4.0 * dot((texture).rgb - vec3(0.5), (prev).rgb - vec3(0.5))), (texture).a);\n", ""},
    {0, Word(7, 1, 0, 0, 0), kCombinerAlpha, "", ""},
    {0, Word(7, 1, 0, 0, 0), kCombinerRGBA,
     "        color = vec4(4.0 * dot((texture).rgb - vec3(0.5), (prev).rgb - vec3(0.5)));\n", ""},
    // Three-argument forms: C from bits 8-9 and 10-12, always an alpha.
    {0, 0x01018B00, kCombinerRGBA, "        color = mix((prev).rgba, (texture).rgba, (vec4(1.0) - v_color).a);\n", ""},
    {1, 0x0103A102, kCombinerRGB, "        color.rgb = ((v_color).rgb * (texture).a + (_glesTextureEnvColor1).rgb);\n",
     ""},
    {0, 0x0109E604, kCombinerAlpha,
     "        color.a = ((vec4(1.0) - texture).a * (_glesTextureEnvColor0).a - (prev).a);\n", ""},
    {0, 0x02010100, kCombinerRGBA, "        color = (texture).rgba * (prev).rgba * float(2.0);\n", ""},
    {0, 0x04010100, kCombinerRGB, "        color.rgb = (texture).rgb * (prev).rgb * float(4.0);\n", ""},
    {0, 0x01010900, kCombinerRGB, "        color.rgb = vec3(1.0);\n", "Error: Unsupported combiner operation 9\n"},
    {0, 0x01010900, kCombinerAlpha, "        color.a = float(1.0);\n", "Error: Unsupported combiner operation 9\n"},
    {0, 0x01110000, kCombinerRGBA, "        color = (texture);\n", "", false},
};

TEST_F(ShaderGeneratorTest, CombinerWordsGiveTheirStatementsWhichCompile)
{
    for (const CombinerCase& c : kCombinerCases)
    {
        std::ostringstream out;
        ::testing::internal::CaptureStdout();
        WriteCombinerStatement(out, c.unit, c.word, c.channel);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed) << std::hex << c.word;
        EXPECT_EQ(out.str(), c.statement) << std::hex << c.word << " " << c.channel;

        // In a program: the word in both channels, and beside a plain word.
        FixedFunctionStateGLES20 key = OneUnit(0x01010100, 0x01010100);
        // Units below the tested one get the plain modulate word, so a case for unit 3 yields a
        // program with four stages.
        key.unitCount = c.unit + 1;
        for (int unit = 0; unit <= c.unit; ++unit)
            key.colourCombiner[unit] = key.alphaCombiner[unit] = 0x01010100;
        key.colourCombiner[c.unit] = static_cast<int>(c.word);
        // The first pass puts the word in both channels, giving one four-component statement. The
        // second pairs it with a plain alpha word, which forces separate rgb and alpha statements.
        for (int alpha : {static_cast<int>(c.word), 0x01010100})
        {
            // An operand without a swizzle is a vec4 and cannot be assigned to color.rgb, so the
            // split pass would not compile for that case.
            if (alpha != static_cast<int>(c.word) && !c.fitsEveryChannel)
                continue;
            key.alphaCombiner[c.unit] = alpha;
            ::testing::internal::CaptureStdout();
            // Generation prints the same message again for an unsupported operation. It was
            // checked above, so this capture only keeps it out of the test output.
            const std::string fragment = GenerateFragmentShaderGLES20(key);
            const std::string vertex = GenerateVertexShaderGLES20(key);
            ::testing::internal::GetCapturedStdout();
            ExpectLinks(vertex, fragment, out.str());
        }
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ShaderGeneratorTest, UnsupportedThreeArgumentFormWarnsAndLerps)
{
    std::ostringstream out;
    // Bits 13-14 hold 2, the one value without a form of its own. The expected text is the lerp of
    // form 0, with prev's alpha as the third argument. The warning arrives through Errors, not on
    // stdout as for an unsupported operation.
    WriteCombinerStatement(out, 0, 0x0101C000, kCombinerRGBA);
    EXPECT_EQ(out.str(), "        color = mix((prev).rgba, (texture).rgba, (prev).a);\n");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("Combiner function not supported by OpenGLES, defaulting to LERP!"), std::string::npos);
}

TEST_F(ShaderGeneratorTest, UnsupportedSourceIsLoggedAndNeutral)
{
    std::ostringstream out;
    ::testing::internal::CaptureStdout();
    // Source 5 is outside the known 0 to 3. The operand becomes a constant one, which leaves a
    // product unchanged, and the swizzle is still written.
    WriteCombinerOperand(out, 5, 0, kCombinerRGBA, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error: Unsupported combiner source 5\n");
    EXPECT_EQ(out.str(), "(vec4(1.0)).rgba");
    // The writer appends to the stream, so the first result is removed before the next operand is
    // written.
    out.str("");
    WriteCombinerOperand(out, 2, 3, kCombinerRGB, 6);
    EXPECT_EQ(out.str(), "(vec4(1.0) - _glesTextureEnvColor6).aaa");
}

TEST_F(ShaderGeneratorTest, FixedFunctionProgramBindsAttributesBelowTheLimitAndSetsItsSamplers)
{
    // Eight slots are fewer than the key needs. Position, colour and normal take 0 to 2, which
    // leaves 3 to 7 for texture coordinates 0 to 4; coordinates 5 to 7 must get no bind call.
    GetGraphicsCaps().gles2.maxAttributes = 8;
    FixedFunctionStateGLES20 key;
    key.unitCount = 8;
    // Colour: texture times the previous stage; alpha: the unit's constant
    // times the previous stage. Every sampler and constant is read.
    for (int unit = 0; unit < 8; ++unit)
    {
        // A linker may drop uniforms that do not affect the output, and their locations would then
        // be -1. Reading each one keeps the checks on samplers and constants below meaningful.
        key.colourCombiner[unit] = static_cast<int>(Word(1, 1, 0, 0, 0));
        key.alphaCombiner[unit] = static_cast<int>(Word(1, 2, 0, 0, 0));
    }
    const uint32_t vertex = glCreateShader(GL_VERTEX_SHADER);
    const uint32_t fragment = glCreateShader(GL_FRAGMENT_SHADER);
    ASSERT_TRUE(CompileGlslShader(vertex, GenerateVertexShaderGLES20(key).c_str()));
    ASSERT_TRUE(CompileGlslShader(fragment, GenerateFragmentShaderGLES20(key).c_str()));

    // Installed after the shaders are compiled, so the list starts with the program's
    // construction. The calls still reach GL, as the sampler values read back further down show.
    GlesRecording& recording = InstallGlesRecording(true);
    auto program = std::make_unique<FixedFunctionProgramGLES20>(vertex, fragment);
    const uint32_t gl = program->GetGLProgram();
    ASSERT_NE(gl, 0u);
    std::vector<std::string> binds;
    for (const std::string& call : recording.calls)
        if (call.rfind("glBindAttribLocation(", 0) == 0)
            binds.push_back(call.substr(call.find(", ") + 2));
    EXPECT_EQ(binds,
              (std::vector<std::string>{"0x0000, \"_glesVertex\")", "0x0001, \"_glesColor\")",
                                        "0x0002, \"_glesNormal\")", "0x0003, \"_glesMultiTexCoord0\")",
                                        "0x0004, \"_glesMultiTexCoord1\")", "0x0005, \"_glesMultiTexCoord2\")",
                                        "0x0006, \"_glesMultiTexCoord3\")", "0x0007, \"_glesMultiTexCoord4\")"}));
    RemoveGlesRecording();
    for (int unit = 0; unit < 8; ++unit)
    {
        int value = -1;
        // Construction must have set each sampler to its own unit number, so that u_sampler3 reads
        // from unit 3.
        glGetUniformiv(gl, glGetUniformLocation(gl, ("u_sampler" + std::to_string(unit)).c_str()), &value);
        EXPECT_EQ(value, unit);
    }
    // Setting samplers requires the program to be in use, so the device's cached binding has to
    // agree with GL afterwards.
    EXPECT_EQ(m_Device->GetState().boundProgram, CurrentProgram());

    // Vectors and matrices registered, samplers not.
    GpuProgramParameters& params = program->GetParams();
    EXPECT_TRUE(params.GetTextureParams().empty());
    // The eight value parameters are the constant colours of the eight units.
    EXPECT_EQ(params.GetValueParams().size(), 8u);
    EXPECT_NE(params.FindVectorParam(FastPropertyName("_glesTextureEnvColor7")), nullptr);
    EXPECT_EQ(params.GetBuiltinMatrixParams()[0].location, glGetUniformLocation(gl, "glstate_matrix_mvp"));
    // Texture matrices begin at index 7 of the built-in matrices, so unit 5 is found at index 12.
    EXPECT_EQ(params.GetBuiltinMatrixParams()[7 + 5].location, glGetUniformLocation(gl, "glstate_matrix_texture5"));

    // Unbinding first ensures that applying the program has to bind it again, and the new
    // recording starts with an empty list.
    GLES2UseProgram(0);
    InstallGlesRecording(true);
    ApplyFixedFunctionProgram(*program, nullptr);
    EXPECT_EQ(GetGlesRecording()->calls.size(), 9u);
    EXPECT_EQ(
        GetGlesRecording()->calls[0], "glUseProgram(" +
                                          [gl]
                                          {
                                              char text[16];
                                              // Writes the name as the recording does, in at least
                                              // four hex digits: program 3 becomes 0x0003.
                                              std::snprintf(text, sizeof text, "0x%04X", gl);
                                              return std::string(text);
                                          }() +
                                          ")");
    RemoveGlesRecording();
    program.reset();
    glDeleteShader(vertex);
    glDeleteShader(fragment);
}

TEST_F(ShaderGeneratorTest, NoGlslMeansNoFixedFunctionProgram)
{
    GetGraphicsCaps().gles2.hasGLSL = false;
    // The result is 0 before the shader names matter: 1 and 2 are not created in this test.
    EXPECT_EQ(LinkFixedFunctionProgram(1, 2), 0u);
}
} // namespace
