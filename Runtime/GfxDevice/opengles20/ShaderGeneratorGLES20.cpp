/*
 * Builds GLSL text from a fixed-function state by appending to a stream in the order GLSL needs,
 * declarations first and then main. The fragment side turns each unit's combiner words into
 * assignments to a running color: WriteCombinerStatement decodes a word and WriteCombinerOperand
 * writes its arguments. The vertex side writes position, texture coordinates, fog factor and a lit
 * or plain colour. Both generators share the unit clamp and the coordinate varyings, so the two
 * shaders made from one state agree on them. Nothing is kept between calls.
 */
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"

#include "Runtime/GfxDevice/opengles20/FixedFunctionStateGLES20.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <sstream>

namespace
{
// Both tables are indexed by CombinerChannelGLES20: the swizzle selects the components of color
// that are assigned, the type is the width the right-hand side must have.
const char* const kChannelSwizzles[] = {"", ".rgb", ".a"};
const char* const kChannelTypes[] = {"vec4", "vec3", "float"};

enum
{
    kOpReplace = 0,
    kOpModulate = 1,
    kOpAdd = 2,
    kOpAddSigned = 3,
    kOpSubtract = 4,
    kOpLerp = 5,
    kOpDot3 = 6,
    kOpDot3RGBA = 7,
    // Three-argument forms, decoded from bits 13-14 under bit 15.
    kOpThreeArgLerp = 0x100,
    kOpMultiplyAdd = 0x101,
    kOpMultiplySubtract = 0x103,
};

struct Argument
{
    int source;
    int operand;
};

bool IsAlphaTestOn(int function)
{
    // The range also guards InvertedComparison, which indexes its table without a check of its
    // own.
    return function >= 1 && function <= 7;
}

// The comparison that discards: the test's function inverted.
const char* InvertedComparison(int function)
{
    // Function 5 passes when alpha is greater, so its entry is "<=". Entries 0 and 1 are blank
    // because 0 is no test and 1 discards without comparing.
    static const char* const kInverted[] = {"", "", ">=", "!=", ">", "<=", "==", "<"};
    return kInverted[function];
}

void WriteCoordinateVarying(std::ostream& out, const FixedFunctionStateGLES20& state, int unit)
{
    // Used by both generators, since a varying needs the same name and type on both sides to link.
    // A cube map takes precedence over texGen 2.
    if (state.isCube[unit])
        out << "varying highp vec3 v_texCoord" << unit << ";\n";
    else if (state.texGen[unit] == 2)
        out << "varying highp vec4 v_texGenObjCoord" << unit << ";\n";
    else
        out << "varying highp vec2 v_texCoord" << unit << ";\n";
}

int UnitCount(const FixedFunctionStateGLES20& state)
{
    return state.unitCount < 0 ? 0 : (state.unitCount > 8 ? 8 : state.unitCount);
}
} // namespace

void WriteCombinerOperand(std::ostream& out, int source, int operand, int channel, int unit)
{
    // The brackets make the swizzle apply to the whole difference: source 1 with operand 2 in the
    // RGB channel gives "(vec4(1.0) - texture).rgb".
    out << "(";
    if (operand == 2 || operand == 3)
        out << "vec4(1.0) - ";
    switch (source)
    {
    case 0:
        out << "prev";
        break;
    case 1:
        out << "texture";
        break;
    case 2:
        out << "_glesTextureEnvColor" << unit;
        break;
    case 3:
        out << "v_color";
        break;
    // WriteCombinerStatement masks sources to two bits, so only a direct call with a source
    // outside 0 to 3 gets here.
    default:
        PrintConsole("Error: Unsupported combiner source %d\n", source);
        out << "vec4(1.0)";
        break;
    }
    out << ")";
    if (operand > 3)
        return;
    // An alpha operand is repeated to the channel's width, so that it combines component by
    // component with a colour argument.
    const bool alpha = operand == 1 || operand == 3;
    switch (channel)
    {
    case kCombinerRGBA:
        out << (alpha ? ".aaaa" : ".rgba");
        break;
    case kCombinerRGB:
        out << (alpha ? ".aaa" : ".rgb");
        break;
    default:
        out << ".a";
        break;
    }
}

// Settles the operation and the channel, then writes one assignment. The word 0x01010100 has scale
// 1, A from the texture, operation 1 and B from the previous result, so in the RGB channel it
// gives "color.rgb = (texture).rgb * (prev).rgb;".
void WriteCombinerStatement(std::ostream& out, int unit, unsigned int word, int channel)
{
    const Argument b = {static_cast<int>(word & 3U), static_cast<int>((word >> 2) & 0x3FU)};
    const Argument a = {static_cast<int>((word >> 16) & 3U), static_cast<int>((word >> 18) & 0x3FU)};
    // C overlaps the operation code in bits 8 to 12, so it means something only to the lerp and
    // three-argument forms that read it.
    const Argument c = {static_cast<int>((word >> 8) & 3U), static_cast<int>(((word >> 10) & 7U) | 1U)};
    const int scale = static_cast<int>((word >> 24) & 0xFFU);
    int operation = static_cast<int>((word >> 8) & 0xFFU);
    // Bit 15 lies inside the operation's own bits, so it has to be tested before the operation is
    // used as a plain code.
    if ((word & 0x8000U) != 0)
    {
        const int form = static_cast<int>((word >> 13) & 3U);
        if (form == 2)
            WarningString("Combiner function not supported by OpenGLES, defaulting to LERP!");
        operation = form == 1 ? kOpMultiplyAdd : (form == 3 ? kOpMultiplySubtract : kOpThreeArgLerp);
    }
    else if (operation == kOpDot3 || operation == kOpDot3RGBA)
    {
        if (channel == kCombinerAlpha)
            return;
        // Both dot3 expressions are vec4, so the target must be the whole of color even when only
        // RGB was asked for.
        channel = kCombinerRGBA;
    }

    const auto write = [&out, unit](const Argument& argument, int argumentChannel)
    { WriteCombinerOperand(out, argument.source, argument.operand, argumentChannel, unit); };
    const char* type = kChannelTypes[channel];
    out << "        color" << kChannelSwizzles[channel] << " = ";
    switch (operation)
    {
    case kOpReplace:
        write(a, channel);
        break;
    case kOpModulate:
        write(a, channel);
        out << " * ";
        write(b, channel);
        break;
    case kOpAdd:
        out << "(";
        write(a, channel);
        out << " + ";
        write(b, channel);
        out << ")";
        break;
    case kOpAddSigned:
        out << "(";
        write(a, channel);
        out << " + ";
        write(b, channel);
        out << " - " << type << "(0.5))";
        break;
    case kOpSubtract:
        out << "(";
        write(a, channel);
        out << " - ";
        write(b, channel);
        out << ")";
        break;
    case kOpLerp:
    // mix(B, A, C) is B * (1 - C) + A * C, which is why B is written first: a C of 1 gives A and a
    // C of 0 gives B.
    case kOpThreeArgLerp:
        out << "mix(";
        write(b, channel);
        out << ", ";
        write(a, channel);
        out << ", ";
        write(c, kCombinerAlpha);
        out << ")";
        break;
    // Subtracting 0.5 makes the arguments signed and the factor 4 restores the range: two vectors
    // of (1.0, 0.5, 0.5) give 4 * 0.5 * 0.5 = 1. Alpha comes from A here, from the dot product in
    // the next case.
    case kOpDot3:
        out << "vec4(vec3(4.0 * dot(";
        write(a, kCombinerRGB);
        out << " - vec3(0.5), ";
        write(b, kCombinerRGB);
        out << " - vec3(0.5))), ";
        write(a, kCombinerAlpha);
        out << ")";
        break;
    case kOpDot3RGBA:
        out << "vec4(4.0 * dot(";
        write(a, kCombinerRGB);
        out << " - vec3(0.5), ";
        write(b, kCombinerRGB);
        out << " - vec3(0.5)))";
        break;
    case kOpMultiplyAdd:
    case kOpMultiplySubtract:
        out << "(";
        write(a, channel);
        out << " * ";
        write(c, kCombinerAlpha);
        out << (operation == kOpMultiplyAdd ? " + " : " - ");
        write(b, channel);
        out << ")";
        break;
    default:
        PrintConsole("Error: Unsupported combiner operation %d\n", operation);
        out << type << "(1.0)";
        break;
    }
    // The sums above are bracketed so that the factor covers all of them, as in "(A + B) *
    // float(2.0)". A scale of 0 is not taken as none: it multiplies by zero.
    if (scale != 1)
        out << " * float(" << scale << ".0)";
    out << ";\n";
}

std::string GenerateFragmentShaderGLES20(const FixedFunctionStateGLES20& state)
{
    std::ostringstream out;
    const int units = UnitCount(state);
    const bool alphaTest = IsAlphaTestOn(state.alphaTest);
    out << "varying lowp vec4 v_color;\n";
    if (alphaTest)
        out << "uniform lowp float _glesAlphaTestReference;\n";
    if (state.fogMode > 0)
        out << "uniform lowp vec4 _glesFogColor;\n"
            << "varying lowp float _glesFogFactor;\n";
    for (int unit = 0; unit < units; ++unit)
    {
        WriteCoordinateVarying(out, state, unit);
        out << (state.isCube[unit] ? "uniform samplerCube u_sampler" : "uniform sampler2D u_sampler") << unit << ";\n";
        out << "uniform mediump vec4 _glesTextureEnvColor" << unit << ";\n";
    }
    out << "\nvoid main()\n"
        << "{\n"
        << "    lowp vec4 color = v_color;\n";
    // The divide by w is done per fragment, because a projected coordinate does not interpolate
    // correctly once divided. The local takes the name of the varying that such a unit does not
    // declare, so the sampling code below needs no special case.
    for (int unit = 0; unit < units; ++unit)
        if (!state.isCube[unit] && state.texGen[unit] == 2)
            out << "\thighp vec2 v_texCoord" << unit << " = v_texGenObjCoord" << unit << ".xy / v_texGenObjCoord"
                << unit << ".w;\n";
    for (int unit = 0; unit < units; ++unit)
    {
        out << "    {\n        /* Combiner " << unit << " */\n";
        out << "        lowp vec4 texture = " << (state.isCube[unit] ? "textureCube" : "texture2D") << "(u_sampler"
            << unit << ", v_texCoord" << unit << ");\n";
        // prev is a copy taken before color is assigned. With two separate words, the alpha
        // statement runs after color.rgb has changed and must still see the previous unit's
        // result.
        out << "        lowp vec4 prev = " << (unit == 0 ? "v_color" : "color") << ";\n";
        const unsigned int colour = static_cast<unsigned int>(state.colourCombiner[unit]);
        const unsigned int alpha = static_cast<unsigned int>(state.alphaCombiner[unit]);
        if (colour != alpha)
        {
            // The colour statement has to come first: a dot3 there also writes alpha, and a
            // following alpha statement must be able to replace it.
            WriteCombinerStatement(out, unit, colour, kCombinerRGB);
            WriteCombinerStatement(out, unit, alpha, kCombinerAlpha);
        }
        else
            WriteCombinerStatement(out, unit, alpha, kCombinerRGBA);
        out << "    }\n";
    }
    // A fog factor of 1 keeps the combined colour and 0 gives pure fog colour. Alpha is not
    // fogged, so the alpha test below sees the combiners' value.
    if (state.fogMode > 0)
        out << "    gl_FragColor = vec4 (mix(_glesFogColor.rgb, color.rgb, _glesFogFactor), color.a);\n";
    else
        out << "    gl_FragColor = color;\n";
    if (alphaTest)
    {
        // Function 1 gets no condition, so the discard stands alone and drops every fragment.
        if (state.alphaTest != 1)
            out << "    if (color.a " << InvertedComparison(state.alphaTest) << "_glesAlphaTestReference)\n";
        out << "        discard;\n";
    }
    out << "}\n";
    return out.str();
}

namespace
{
// Must be written before main, which calls these functions. The diffuse string is pasted into
// computeLighting, so it has to name something visible there: the vertexColor parameter or the
// material uniform.
void WriteLightingDeclarations(std::ostream& out, const FixedFunctionStateGLES20& state, const char* diffuse)
{
    out << "struct LightModelParameters {\n"
        << "    vec4 ambient;\n"
        << "};\n"
        << "struct MaterialParameters {\n"
        << "    vec4 emission;\n"
        << "    vec4 ambient;\n"
        << "    vec4 diffuse;\n"
        << "    vec4 specular;\n"
        << "    float shininess;\n"
        << "};\n"
        << "uniform LightModelParameters _glesLightModel;\n"
        << "uniform MaterialParameters _glesFrontMaterial;\n";
    if (state.lightCount == 0)
        return;
    out << "struct LightSourceParameters {\n"
        << "    vec4 diffuse;\n"
        << "    vec4 position;\n"
        << "    vec3 spotDirection;\n"
        << "    vec4 atten;\n"
        << "};\n"
        << "uniform vec4 glstate_lightmodel_ambient;\n";
    // Four lights are declared whatever lightCount is, which is why main stops at four.
    for (int light = 0; light < 4; ++light)
        out << "uniform vec4 orvex_LightColor" << light << ";\n"
            << "uniform vec4 orvex_LightPosition" << light << ";\n"
            << "uniform vec4 glstate_light" << light << "_spotDirection;\n"
            << "uniform vec4 orvex_LightAtten" << light << ";\n";
    // direction takes homogeneous points: with from.w at 1, a target with w 1 gives the plain
    // difference, and one with w 0 gives its own xyz.
    out << "uniform mat3 _glesNormalMatrix;\n"
        << "\nvec3 direction (vec4 from, vec4 to)\n"
        << "{\n"
        << "    return (to.xyz * from.w - from.xyz * to.w);\n"
        << "}\n"
        << "\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 vertexColor)\n"
        << "{\n"
        << "    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n"
        << "    vec3 color = NdotL * " << diffuse << ".rgb * light.diffuse.rgb;\n";
    // The half vector assumes a viewer along +z in eye space, so no eye position is needed. The
    // NdotL condition keeps highlights off surfaces turned away from the light.
    if (state.specular)
        out << "    if (NdotL > 0.0)\n"
            << "    {\n"
            << "        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n"
            << "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n"
            << "        color += pow(HdotN, _glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * "
               "light.diffuse.rgb;\n"
            << "    }\n";
    // A directional light's position is used as the direction without normalising, so it must
    // arrive at unit length. A spot light fades with squared distance: atten.z of 0.25 at distance
    // 2 gives 1 / (1 + 0.25 * 4) = 0.5. Its cone reaches zero where the cosine rho falls to
    // atten.x, and atten.y sets how steeply. distSqr is taken before dirToLight is normalised,
    // since it would be 1 afterwards.
    out << "    return color;\n"
        << "}\n"
        << "\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n"
        << "{\n"
        << "    vec3 dirToLight = light.position.xyz;\n"
        << "    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"
        << "}\n"
        << "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 vertexColor)\n"
        << "{\n"
        << "    vec3 dirToLight = direction(eyePosition, light.position);\n"
        << "    float distSqr = dot(dirToLight, dirToLight);\n"
        << "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
        << "    dirToLight *= inversesqrt(distSqr);\n"
        << "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n"
        << "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n"
        << "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n"
        << "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n"
        << "}\n";
}
} // namespace

std::string GenerateVertexShaderGLES20(const FixedFunctionStateGLES20& state)
{
    std::ostringstream out;
    const int units = UnitCount(state);
    bool anyReflection = false;
    for (int unit = 0; unit < units; ++unit)
        anyReflection = anyReflection || state.texGen[unit] == 4;
    // Has to cover every later use of eyePosition: spot lighting, fog and reflection. A use it
    // misses would leave the shader naming an undeclared variable; without any use, the uniform
    // and the transform are saved.
    const bool eyePosition =
        (state.lighting && state.lightCount > 0 && !state.allDirectional) || state.fogMode > 0 || anyReflection;
    // vertexColor is a local in main and a parameter in computeLighting, so the same string is
    // valid in both places.
    const char* ambientDiffuseSource = state.colourMaterialAmbientDiffuse ? "vertexColor" : nullptr;
    const char* ambient = ambientDiffuseSource != nullptr ? ambientDiffuseSource : "_glesFrontMaterial.ambient";
    const char* diffuse = ambientDiffuseSource != nullptr ? ambientDiffuseSource : "_glesFrontMaterial.diffuse";
    const char* emission = state.colourMaterialEmission ? "vertexColor" : "_glesFrontMaterial.emission";

    out << "uniform highp mat4 glstate_matrix_mvp;\n";
    if (eyePosition)
        out << "uniform highp mat4 glstate_matrix_modelview0;\n";
    out << "attribute highp vec4 _glesVertex;\n"
        << "attribute mediump vec3 _glesNormal;\n"
        << (state.useFixedColour ? "uniform lowp vec4 _glesFFColor;\n" : "attribute lowp vec4 _glesColor;\n")
        << "varying lowp vec4 v_color;\n";
    if (state.fogMode > 0)
        out << "uniform highp vec4 _glesFogParams;\n"
            << "varying lowp float _glesFogFactor;\n";
    for (int unit = 0; unit < units; ++unit)
    {
        out << "attribute highp vec4 _glesMultiTexCoord" << unit << ";\n";
        WriteCoordinateVarying(out, state, unit);
        out << "uniform highp mat4 glstate_matrix_texture" << unit << ";\n";
    }
    if (state.lighting)
        WriteLightingDeclarations(out, state, diffuse);

    out << "\nvoid main()\n"
        << "{\n"
        << "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
        << (state.useFixedColour ? "    vec4 vertexColor = _glesFFColor;\n" : "    vec4 vertexColor = _glesColor;\n");
    if (eyePosition)
        out << "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n";

    // A plain 2D coordinate is divided by w here: (0.5, 1, 0, 2) becomes (0.25, 0.5). With texGen
    // 2 all four components go on to the fragment shader undivided. A cube lookup depends only on
    // the vector's direction, so its w is dropped.
    for (int unit = 0; unit < units; ++unit)
    {
        if (state.isCube[unit])
        {
            out << "    v_texCoord" << unit << " = vec3(glstate_matrix_texture" << unit << " * _glesMultiTexCoord"
                << unit << ");\n";
            // The transformed coordinate serves as the normal, and is copied to n because the
            // reflected vector then overwrites the varying.
            if (state.texGen[unit] == 4)
                out << "{\n"
                    << "    vec3 n = v_texCoord" << unit << ".xyz;\n"
                    << "    v_texCoord" << unit << " = reflect(eyePosition.xyz * eyePosition.w, n);\n"
                    << "}\n";
        }
        else if (state.texGen[unit] == 2)
            out << "    v_texGenObjCoord" << unit << " = (glstate_matrix_texture" << unit << " * _glesMultiTexCoord"
                << unit << ").xyzw;\n";
        else
            out << "    vec4 tmpTexCoord" << unit << " = (glstate_matrix_texture" << unit << " * _glesMultiTexCoord"
                << unit << ").xyzw;\n"
                << "    v_texCoord" << unit << " = tmpTexCoord" << unit << ".xy / tmpTexCoord" << unit << ".w;\n";
    }

    if (state.fogMode > 0)
    {
        out << "\tfloat fogFragCoord = length(eyePosition.xyz);\n";
        // Mode 1 is linear: with z at -0.1 and w at 2, distance 10 gives 1 (no fog) and distance
        // 20 gives 0. The other modes use powers of two: an argument of 1 gives 0.5 in mode 2, and
        // in the squared form an argument of 2 gives 1/16.
        if (state.fogMode == 1)
            out << "\t_glesFogFactor = clamp(_glesFogParams.z * fogFragCoord + _glesFogParams.w, 0.0, 1.0);\n";
        else if (state.fogMode == 2)
            out << "\tfloat _fogArg = _glesFogParams.y * fogFragCoord;\n"
                << "\t_glesFogFactor = clamp(exp2(-_fogArg), 0.0, 1.0);\n";
        else
            out << "\tfloat _fogArg = _glesFogParams.x * fogFragCoord;\n"
                << "\t_glesFogFactor = clamp(exp2(-_fogArg*_fogArg), 0.0, 1.0);\n";
    }

    if (!state.lighting)
        out << "    v_color = vertexColor;\n";
    else
    {
        out << "    vec3 color        = " << emission << ".rgb + " << ambient
            << ".rgb * _glesLightModel.ambient.rgb;\n";
        if (state.lightCount > 0)
        {
            out << "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n";
            for (int light = 0; light < state.lightCount && light < 4; ++light)
            {
                out << "    LightSourceParameters light" << light << ";\n"
                    << "    light" << light << ".diffuse = orvex_LightColor" << light << ";\n"
                    << "    light" << light << ".position = orvex_LightPosition" << light << ";\n"
                    << "    light" << light << ".spotDirection = glstate_light" << light << "_spotDirection.xyz;\n"
                    << "    light" << light << ".atten = orvex_LightAtten" << light << ";\n";
                // One light that is not directional sends all of them down the spot path. A
                // position with w 0 still works there, since direction then returns its xyz scaled
                // by eyePosition.w.
                if (state.allDirectional)
                    out << "    color += computeDirLight(light" << light << ", eyeNormal, vertexColor);\n";
                else
                    out << "    color += computeSpotLight(light" << light
                        << ", eyePosition, eyeNormal, vertexColor);\n";
            }
        }
        // Alpha comes from the diffuse source alone; the lights add to rgb only.
        out << "    float alpha = " << diffuse << ".a;\n"
            << "    v_color = vec4(color, alpha);\n";
    }
    out << "}\n";
    return out.str();
}
