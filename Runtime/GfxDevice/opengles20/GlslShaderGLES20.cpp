/*
 * Turns GLSL ES texts into compiled shaders and connects the uniforms of a linked program to
 * values in a property sheet. The vertex path requests attribute locations while it prepares the
 * shader, so the program has to be linked after that for them to take effect. Once linked,
 * FillGlslParameters walks the active uniforms and records the location, shape and registered name
 * of those it supports. UploadGlslValueParameters later reads that record, looks each name up in
 * the sheet and sends the value to whichever program is bound at that moment.
 */
#include "Runtime/GfxDevice/opengles20/GlslShaderGLES20.h"

#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// The row at index 3 has no location, so from index 4 on the location is the index minus one:
// index 4 has location 3 and index 11 has location 10. BindAttribute refuses the row at index 3 if
// a text contains its name.
const GlslAttribute kAttributes[kGlslAttributeCount] = {
    {"_glesVertex", 0, "Vertex", kVertexCompVertex},
    {"_glesColor", 1, "Color", kVertexCompColor},
    {"_glesNormal", 2, "Normal", kVertexCompNormal},
    {"_gles_unused__", kGlslNoAttributeLocation, "", kVertexCompTexCoord},
    {"_glesMultiTexCoord0", 3, "TexCoord", kVertexCompTexCoord0},
    {"_glesMultiTexCoord1", 4, "TexCoord1", kVertexCompTexCoord1},
    {"_glesMultiTexCoord2", 5, "TexCoord2", kVertexCompTexCoord2},
    {"_glesMultiTexCoord3", 6, "TexCoord3", kVertexCompTexCoord3},
    {"_glesMultiTexCoord4", 7, "TexCoord4", kVertexCompTexCoord4},
    {"_glesMultiTexCoord5", 8, "TexCoord5", kVertexCompTexCoord5},
    {"_glesMultiTexCoord6", 9, "TexCoord6", kVertexCompTexCoord6},
    {"_glesMultiTexCoord7", 10, "TexCoord7", kVertexCompTexCoord7},
};

// Pairs a name used in shader text with the name its parameter is registered under. The lookup
// accepts either column and answers with the second.
struct BuiltinUniformName
{
    const char* glslName;
    const char* builtinName;
};

// GL reports the members of a struct array as separate uniforms, so each light and member has its
// own row: "_glesLightSource[1].diffuse" is registered as "orvex_LightColor1". A row with equal
// columns leaves the name as it is.
const BuiltinUniformName kBuiltinUniformNames[] = {
    {"gl_ProjectionMatrix", "glstate_matrix_projection"},
    {"_glesNormalMatrix", "_glesNormalMatrix"},
    {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
    {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0"},
    {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0"},
    {"gl_ModelViewMatrix", "glstate_matrix_modelview0"},
    {"gl_TextureMatrix0", "glstate_matrix_texture0"},
    {"gl_TextureMatrix1", "glstate_matrix_texture1"},
    {"gl_TextureMatrix2", "glstate_matrix_texture2"},
    {"gl_TextureMatrix3", "glstate_matrix_texture3"},
    {"gl_TextureMatrix4", "glstate_matrix_texture4"},
    {"gl_TextureMatrix5", "glstate_matrix_texture5"},
    {"gl_TextureMatrix6", "glstate_matrix_texture6"},
    {"gl_TextureMatrix7", "glstate_matrix_texture7"},
    {"_glesAlphaTestReference", "_glesAlphaTestReference"},
    {"_glesLightSource[0].diffuse", "orvex_LightColor0"},
    {"_glesLightSource[1].diffuse", "orvex_LightColor1"},
    {"_glesLightSource[2].diffuse", "orvex_LightColor2"},
    {"_glesLightSource[3].diffuse", "orvex_LightColor3"},
    {"_glesLightSource[0].position", "orvex_LightPosition0"},
    {"_glesLightSource[1].position", "orvex_LightPosition1"},
    {"_glesLightSource[2].position", "orvex_LightPosition2"},
    {"_glesLightSource[3].position", "orvex_LightPosition3"},
    {"_glesLightSource[0].spotDirection", "glstate_light0_spotDirection"},
    {"_glesLightSource[1].spotDirection", "glstate_light1_spotDirection"},
    {"_glesLightSource[2].spotDirection", "glstate_light2_spotDirection"},
    {"_glesLightSource[3].spotDirection", "glstate_light3_spotDirection"},
    {"_glesLightSource[0].atten", "orvex_LightAtten0"},
    {"_glesLightSource[1].atten", "orvex_LightAtten1"},
    {"_glesLightSource[2].atten", "orvex_LightAtten2"},
    {"_glesLightSource[3].atten", "orvex_LightAtten3"},
    {"_glesLightModel.ambient", "glstate_lightmodel_ambient"},
    {"_glesFrontMaterial.emission", "_glesFrontMaterial.emission"},
    {"_glesFrontMaterial.ambient", "_glesFrontMaterial.ambient"},
    {"_glesFrontMaterial.diffuse", "_glesFrontMaterial.diffuse"},
    {"_glesFrontMaterial.specular", "_glesFrontMaterial.specular"},
    {"_glesFrontMaterial.shininess", "_glesFrontMaterial.shininess"},
    {"_glesFogColor", "_glesFogColor"},
    {"_glesFogParams", "_glesFogParams"},
    {"_glesFFColor", "_glesFFColor"},
    {"_glesTextureEnvColor0", "_glesTextureEnvColor0"},
    {"_glesTextureEnvColor1", "_glesTextureEnvColor1"},
    {"_glesTextureEnvColor2", "_glesTextureEnvColor2"},
    {"_glesTextureEnvColor3", "_glesTextureEnvColor3"},
    {"_glesTextureEnvColor4", "_glesTextureEnvColor4"},
    {"_glesTextureEnvColor5", "_glesTextureEnvColor5"},
    {"_glesTextureEnvColor6", "_glesTextureEnvColor6"},
    {"_glesTextureEnvColor7", "_glesTextureEnvColor7"},
};
static_assert(sizeof kBuiltinUniformNames / sizeof kBuiltinUniformNames[0] == 48, "48 built-in uniform names");

// The size includes the terminator, so at most 4095 characters of a log are printed.
const int kLogLength = 4096;
const int kUniformNameLength = 1024;
const int kMaxArraySize = 99;

// Requests the attribute's location and, if its channel name is known, routes that channel to its
// component. A refused attribute leaves both the program and the channels untouched.
bool BindAttribute(const GlslAttribute& attribute, ChannelBinding& channels, uint32_t program)
{
    // The limit comes from the device. With a limit of 8, locations 0 to 7 pass, while 8 to 10
    // (TexCoord5 to TexCoord7) are refused.
    if (attribute.location == kGlslNoAttributeLocation || attribute.location >= GetGraphicsCaps().gles2.maxAttributes)
    {
        ErrorString("Shader uses too many vertex attributes for this platform");
        return false;
    }
    // GL applies this at the next link of the program; a program that is already linked keeps its
    // old locations until then.
    GetGlesApi().BindAttribLocation(program, static_cast<uint32_t>(attribute.location), attribute.name);
    const ShaderChannel channel = GetShaderChannelFromName(attribute.channelName);
    if (channel != kShaderChannelNone)
        channels.Bind(channel, static_cast<VertexComponent>(attribute.component));
    return true;
}

int CountOccurrences(const char* text, const char* word)
{
    int count = 0;
    // The search resumes one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (const char* found = std::strstr(text, word); found != nullptr; found = std::strstr(found + 1, word))
        ++count;
    return count;
}

// Kind of a uniform type: vector columns 1 to 4, matrix 3 or 4, texture
// dimension; 0 for types that are not registered.
struct UniformType
{
    int vectorColumns = 0;
    int matrixSize = 0;
    int textureDimension = 0;
};

// Sets at most one of the three fields. Integers, booleans and 2x2 matrices fall to the default
// and keep all fields at 0, which makes AddValueParameter register nothing for them.
UniformType ClassifyUniformType(uint32_t type)
{
    UniformType kind;
    switch (type)
    {
    case GL_FLOAT:
        kind.vectorColumns = 1;
        break;
    case GL_FLOAT_VEC2:
        kind.vectorColumns = 2;
        break;
    case GL_FLOAT_VEC3:
        kind.vectorColumns = 3;
        break;
    case GL_FLOAT_VEC4:
        kind.vectorColumns = 4;
        break;
    case GL_FLOAT_MAT3:
        kind.matrixSize = 3;
        break;
    case GL_FLOAT_MAT4:
        kind.matrixSize = 4;
        break;
    case GL_SAMPLER_2D:
        kind.textureDimension = kTexDim2D;
        break;
    case GL_SAMPLER_CUBE:
        kind.textureDimension = kTexDimCUBE;
        break;
    default:
        break;
    }
    return kind;
}

void AddValueParameter(GpuProgramParameters& params, const UniformType& kind, int location, const char* name)
{
    if (kind.vectorColumns > 0)
        params.AddVectorParam(location, kind.vectorColumns, name);
    else if (kind.matrixSize > 0)
        params.AddMatrixParam(location, name, kind.matrixSize, kind.matrixSize);
}
} // namespace

// The index is not checked: it must be from 0 to kGlslAttributeCount - 1. The reference points
// into a static table and stays valid.
const GlslAttribute& GetGlslAttribute(int index)
{
    return kAttributes[index];
}

void PrintGlslLog(uint32_t object, int kind, const char* source)
{
    const GlesApi& gl = GetGlesApi();
    // The zeroed buffer reads as an empty log if GL writes nothing into it, so the early return
    // below covers that case as well.
    char log[kLogLength] = {};
    int length = 0;
    if (kind == kGlslLogVertexShader || kind == kGlslLogFragmentShader)
        gl.GetShaderInfoLog(object, kLogLength, &length, log);
    else if (kind == kGlslLogProgram)
        gl.GetProgramInfoLog(object, kLogLength, &length, log);
    else
    {
        ErrorString("Unknown error type");
        return;
    }
    log[kLogLength - 1] = '\0';
    if (log[0] == '\0')
        return;
    if (source != nullptr)
        PrintConsole("-------- GLSL source: \n%s", source);
    PrintConsole("-------- GLSL error: %s\n\n", log);
}

bool CompileGlslShader(uint32_t shader, const char* text)
{
    const GlesApi& gl = GetGlesApi();
    // The null length array tells GL that the text ends at its terminator. GL copies the text, so
    // the caller may free it after this call.
    gl.ShaderSource(shader, 1, &text, nullptr);
    gl.CompileShader(shader);
    int status = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != 0)
        return true;
    int type = 0;
    // The shader object knows its own type, so callers need not pass it along for the log.
    gl.GetShaderiv(shader, GL_SHADER_TYPE, &type);
    PrintGlslLog(shader, type == GL_FRAGMENT_SHADER ? kGlslLogFragmentShader : kGlslLogVertexShader, text);
    return false;
}

// Attributes are bound first, then the tangent, then the text is compiled. outShader is set before
// anything can fail and is not deleted here, so on false the caller still holds a shader object to
// dispose of.
bool CompileGlslVertexShader(const char* text, ChannelBinding& channels, uint32_t program, uint32_t& outShader)
{
    outShader = GetGlesApi().CreateShader(GL_VERTEX_SHADER);
    // A plain substring search decides what the text uses, so "_glesNormalMatrix" also selects
    // "_glesNormal". The first refused attribute stops the function before compiling.
    for (const GlslAttribute& attribute : kAttributes)
        if (std::strstr(text, attribute.name) != nullptr && !BindAttribute(attribute, channels, program))
            return false;

    // A lone declaration counts once, so tangents are bound only when the word appears again. This
    // has to follow the attribute loop, because it takes the first component from TexCoord2 to
    // TexCoord6 that no channel feeds yet. If all five are taken, no tangent is bound and
    // compiling goes on.
    if (CountOccurrences(text, "TANGENT") >= 2)
        for (int component = kVertexCompTexCoord2; component <= kVertexCompTexCoord6; ++component)
            if (channels.GetSourceForTarget(static_cast<VertexComponent>(component)) == -1)
            {
                channels.Bind(kShaderChannelTangent, static_cast<VertexComponent>(component));
                // The table gives TexCoord2 location 5, so subtracting 2 agrees with it only while
                // kVertexCompTexCoord2 is 7 and the components up to TexCoord6 follow in sequence.
                GetGlesApi().BindAttribLocation(program, static_cast<uint32_t>(component - 2), "_glesTANGENT");
                break;
            }

    if (CompileGlslShader(outShader, text))
        return true;
    PrintConsole("GLES20: failed to compile vertex shader:\n%s\n", text);
    return false;
}

bool CompileGlslFragmentShader(const char* text, uint32_t& outShader)
{
    outShader = GetGlesApi().CreateShader(GL_FRAGMENT_SHADER);
    // GLSL ES has no default float precision in fragment shaders, so a text that declares none
    // would not compile. The messages below print the prefixed text, which keeps it in step with
    // the line numbers in the log.
    const std::string prefixed = std::string("precision mediump float;\n") + text;
    if (CompileGlslShader(outShader, prefixed.c_str()))
        return true;
    PrintConsole("GLES20: failed to compile fragment shader:\n%s\n", prefixed.c_str());
    return false;
}

// Scans the table in order and returns the first match. The result is either a static string or
// the caller's own pointer, so it must not outlive name.
const char* GetGlslBuiltinUniformName(const char* name)
{
    for (const BuiltinUniformName& entry : kBuiltinUniformNames)
        if (std::strcmp(name, entry.glslName) == 0 || std::strcmp(name, entry.builtinName) == 0)
            return entry.builtinName;
    return name;
}

// The program must already be linked, since GL lists active uniforms only after that. New entries
// are added to whatever params already holds.
void FillGlslParameters(uint32_t program, GpuProgramParameters& params, bool withSamplers)
{
    const GlesApi& gl = GetGlesApi();
    int count = 0;
    gl.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    // Uniform1i writes to the program in use, so the program must be bound before the loop assigns
    // sampler units.
    if (withSamplers)
        GLES2UseProgram(program);
    for (int i = 0; i < count; ++i)
    {
        char name[kUniformNameLength] = {};
        int length = 0;
        int size = 0;
        uint32_t type = 0;
        gl.GetActiveUniform(program, static_cast<uint32_t>(i), kUniformNameLength, &length, &size, &type, name);
        name[kUniformNameLength - 1] = '\0';
        // The two fog uniforms are the ones PatchGlslForFog declares; they stay out of the record.
        // Names starting with "gl_" are reserved for GL's own uniforms, which have no location to
        // upload to.
        if (std::strcmp(name, "_orvex_FogParams") == 0 || std::strcmp(name, "_orvex_FogColor") == 0 ||
            std::strncmp(name, "gl_", 3) == 0)
            continue;

        // Copied into a string because the lookup may return the local name buffer, and the suffix
        // may be cut off below.
        std::string registered = GetGlslBuiltinUniformName(name);
        const size_t nameLength = registered.size();
        // GL usually reports an array by its first element, such as "bones[0]" with size 3.
        // Testing the size as well catches arrays reported without the suffix, and testing the
        // suffix catches arrays of one element.
        const bool endsInFirstElement = nameLength >= 4 && registered.compare(nameLength - 3, 3, "[0]") == 0;
        const bool isArray = size >= 2 || endsInFirstElement;
        if (size > kMaxArraySize)
        {
            ErrorString("GLSL: array sizes larger than 99 not supported");
            // Elements from index 99 on are left out of the record; the first 99 are still
            // registered.
            size = kMaxArraySize;
        }
        if (endsInFirstElement)
            registered.resize(nameLength - 3);

        const UniformType kind = ClassifyUniformType(type);
        if (kind.textureDimension != 0)
        {
            if (!withSamplers)
                continue;
            const int location = gl.GetUniformLocation(program, name);
            // The unit is the number of textures recorded so far, so it must be read before the
            // add. The first texture gets unit 0, and a texture's unit equals its index in the
            // list.
            const int unit = static_cast<int>(params.GetTextureParams().size());
            params.AddTextureParam(location, registered.c_str(), static_cast<TextureDimension>(kind.textureDimension));
            gl.Uniform1i(location, unit);
            continue;
        }
        if (!isArray)
        {
            AddValueParameter(params, kind, gl.GetUniformLocation(program, name), registered.c_str());
            continue;
        }
        // GL is asked for the bracketed name, while the record uses the bare number: "bones[0]"
        // with size 3 gives "bones0", "bones1" and "bones2", each with its own location.
        for (int element = 0; element < size; ++element)
        {
            const std::string elementName = registered + "[" + std::to_string(element) + "]";
            const int location = gl.GetUniformLocation(program, elementName.c_str());
            AddValueParameter(params, kind, location, (registered + std::to_string(element)).c_str());
        }
    }
}

void UploadGlslValueParameters(GpuProgramParameters& params, const Glimmer::PropertySheet* sheet)
{
    const GlesApi& gl = GetGlesApi();
    const GfxDevice& device = GetRealGfxDevice();
    for (const GpuProgramParameters::ValueParameter& param : params.GetValueParams())
    {
        // One row means a vector; anything else is read from the sheet as a matrix.
        if (param.m_RowCount == 1)
        {
            const Vector4f value = device.GetSheetVector(sheet, param.m_Name);
            // The calls below read up to four floats from this address, so x, y, z and w must lie
            // next to each other in that order.
            const float* values = &value.x;
            switch (param.m_ColCount)
            {
            case 1:
                gl.Uniform1fv(param.m_Index, 1, values);
                break;
            case 2:
                gl.Uniform2fv(param.m_Index, 1, values);
                break;
            case 3:
                gl.Uniform3fv(param.m_Index, 1, values);
                break;
            default:
                gl.Uniform4fv(param.m_Index, 1, values);
                break;
            }
            continue;
        }
        const Matrix4x4f matrix = device.GetSheetMatrix(sheet, param.m_Name);
        if (param.m_RowCount == 3 && param.m_ColCount == 3)
        {
            // Takes the first three values of each of the first three columns, skipping indices 3,
            // 7 and 11 and the whole last column.
            const float upperLeft[9] = {matrix[0], matrix[1], matrix[2], matrix[4], matrix[5],
                                        matrix[6], matrix[8], matrix[9], matrix[10]};
            // OpenGL ES 2.0 accepts only GL_FALSE for the transpose argument, so the values must
            // already be in column order.
            gl.UniformMatrix3fv(param.m_Index, 1, GL_FALSE, upperLeft);
        }
        else
            gl.UniformMatrix4fv(param.m_Index, 1, GL_FALSE, matrix.GetPtr());
    }
}
