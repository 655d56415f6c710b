/*
 * Turns one GLSL text holding a vertex and a fragment stage into a linked GL program, and binds it
 * with its parameters for drawing. The constructor builds the program as written; fog variants are
 * made later, when ApplyGlslProgram asks for the device's current fog mode. Shader handles,
 * program handles and uniform locations sit in arrays indexed by fog mode, and index 0 is also the
 * fallback when a variant cannot be made. The split stage texts are stored only after the first
 * link, so a non-empty vertex text is what allows variants to be built.
 */
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"

#include "External/glimmer/Library/TexEnvData.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/GfxDevice/GlimmerGpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/GlslShaderGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlslTextGLES20.h"
#include "Runtime/Utilities/PrintConsole.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <vector>

namespace
{
bool LinkAndCheck(uint32_t program)
{
    const GlesApi& gl = GetGlesApi();
    gl.LinkProgram(program);
    // Linking returns nothing itself, so the result is queried. Starting from 0 makes a query that
    // writes nothing count as a failed link.
    int status = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &status);
    return status != 0;
}

std::string ReadShaderSource(uint32_t shader)
{
    const GlesApi& gl = GetGlesApi();
    int length = 0;
    gl.GetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    if (length <= 0)
        return std::string();
    // GL's reported length already includes the terminator. The extra zeroed byte keeps the buffer
    // a valid C string even if the call writes nothing.
    std::vector<char> source(static_cast<size_t>(length) + 1, '\0');
    gl.GetShaderSource(shader, length + 1, nullptr, source.data());
    return std::string(source.data());
}

} // namespace

void ComputeFogParams(const GfxFogParams& fog, float out[4])
{
    out[0] = fog.density * 1.2011224F;
    out[1] = fog.density * 1.442695F;
    out[2] = 0.0F;
    out[3] = 0.0F;
    if (fog.mode == kFogLinear)
    {
        const float range = fog.end - fog.start;
        // Only a near-zero range is cut off, which avoids a division by zero; a reversed range
        // keeps its sign. With start 10 and end 60, the reciprocal is 0.02, giving -0.02 and 1.2:
        // the factor is 1 at distance 10 and 0 at distance 60.
        const float reciprocal = std::fabs(range) <= 0.0001F ? 0.0F : 1.0F / range;
        out[2] = -reciprocal;
        out[3] = fog.end * reciprocal;
    }
}

GlslGpuProgramGLES20::GlslGpuProgramGLES20(const std::string& source, Glimmer::GpuProgram& owner) : m_Owner(owner)
{
    m_SourceText = source;
    if (!GetGraphicsCaps().gles2.hasGLSL || source.empty())
        return;
    // Runs before Build, which writes the reflected parameters into the owner's record 0.
    m_Owner.SetupParameters(true);
    if (!Build(source))
        m_NotSupported = true;
}

GlslGpuProgramGLES20::~GlslGpuProgramGLES20()
{
    for (int mode = 0; mode < kFogModes; ++mode)
        DeleteVariant(mode);
}

void GlslGpuProgramGLES20::ReservedOperation()
{
}

void GlslGpuProgramGLES20::DeleteVariant(int fogMode)
{
    const GlesApi& gl = GetGlesApi();
    if (m_VertexShaders[fogMode] != 0)
        gl.DeleteShader(m_VertexShaders[fogMode]);
    if (m_FragmentShaders[fogMode] != 0)
        gl.DeleteShader(m_FragmentShaders[fogMode]);
    if (m_Programs[fogMode] != 0)
        gl.DeleteProgram(m_Programs[fogMode]);
    // Clearing the handles makes a repeated call do nothing, as when the destructor follows a
    // failed build, and lets GetFogVariant see the slot as empty.
    m_VertexShaders[fogMode] = 0;
    m_FragmentShaders[fogMode] = 0;
    m_Programs[fogMode] = 0;
    m_FogColorLocations[fogMode] = -1;
    m_FogParamsLocations[fogMode] = -1;
}

bool GlslGpuProgramGLES20::Build(const std::string& source)
{
    const GlesApi& gl = GetGlesApi();
    const uint32_t program = gl.CreateProgram();
    m_Programs[0] = program;
    m_Kind = kKindGLSL;

    std::string vertexText;
    std::string fragmentText;
    SplitGlslProgramText(source, vertexText, fragmentText);
    if (!CompileGlslVertexShader(vertexText.c_str(), m_Owner.GetChannels(), program, m_VertexShaders[0]) ||
        !CompileGlslFragmentShader(fragmentText.c_str(), m_FragmentShaders[0]))
    {
        DeleteVariant(0);
        return false;
    }
    gl.AttachShader(program, m_VertexShaders[0]);
    gl.AttachShader(program, m_FragmentShaders[0]);
    if (!LinkAndCheck(program))
    {
        // The log and both sources are read back from the GL objects, so this must come before
        // DeleteVariant.
        PrintGlslLog(program, kGlslLogProgram, nullptr);
        PrintConsole("Vertex Shader:\n%s\n", ReadShaderSource(m_VertexShaders[0]).c_str());
        PrintConsole("Fragment Shader:\n%s\n", ReadShaderSource(m_FragmentShaders[0]).c_str());
        // A program that did not link is never bound.
        DeleteVariant(0);
        return false;
    }

    m_VertexText = std::move(vertexText);
    m_FragmentText = std::move(fragmentText);
    GpuProgramParameters& params = m_Owner.GetParams(0);
    FillGlslParameters(program, params);
    return static_cast<int>(params.GetTextureParams().size()) <= GetGraphicsCaps().maxTexImageUnits;
}

int GlslGpuProgramGLES20::GetFogVariant(int fogMode)
{
    // The range test comes first because fogMode indexes the arrays that follow. Mode 0 needs no
    // variant, being the program as written.
    if (fogMode <= 0 || fogMode >= kFogModes || m_FogFailed[fogMode] || m_VertexText.empty())
        return 0;
    if (m_Programs[fogMode] != 0)
        return fogMode;
    // BuildFogVariant returns without cleaning up, so objects it had already created are deleted
    // here. That also zeroes the program handle, and without the failure flag each later call
    // would compile again.
    if (!BuildFogVariant(fogMode))
    {
        DeleteVariant(fogMode);
        m_FogFailed[fogMode] = true;
        return 0;
    }
    return fogMode;
}

bool GlslGpuProgramGLES20::BuildFogVariant(int fogMode)
{
    // Patching works on copies, so the stored texts stay as written for the other fog modes.
    std::string vertexText = m_VertexText;
    std::string fragmentText = m_FragmentText;
    if (!PatchGlslForFog(vertexText, fragmentText, fogMode))
        return false;

    const GlesApi& gl = GetGlesApi();
    const uint32_t program = gl.CreateProgram();
    m_Programs[fogMode] = program;
    // The owner's binding was made with the program as written; the variant
    // reads the same attributes, bound below to the same locations.
    ChannelBinding scratch;
    if (!CompileGlslVertexShader(vertexText.c_str(), scratch, program, m_VertexShaders[fogMode]) ||
        !CompileGlslFragmentShader(fragmentText.c_str(), m_FragmentShaders[fogMode]))
        return false;

    // Locations are copied by name from the program as written, so vertex data set up for it also
    // fits the variant. GL applies such bindings only at link time, so the loop has to finish
    // before LinkAndCheck.
    const uint32_t written = m_Programs[0];
    int attributeCount = 0;
    gl.GetProgramiv(written, GL_ACTIVE_ATTRIBUTES, &attributeCount);
    for (int i = 0; i < attributeCount; ++i)
    {
        char name[1024] = {};
        int length = 0;
        int size = 0;
        uint32_t type = 0;
        gl.GetActiveAttrib(written, static_cast<uint32_t>(i), sizeof name, &length, &size, &type, name);
        name[sizeof name - 1] = '\0';
        const int location = gl.GetAttribLocation(written, name);
        // Names without a location, such as built-ins, report -1 and are skipped.
        if (location >= 0)
            gl.BindAttribLocation(program, static_cast<uint32_t>(location), name);
    }
    gl.AttachShader(program, m_VertexShaders[fogMode]);
    gl.AttachShader(program, m_FragmentShaders[fogMode]);
    if (!LinkAndCheck(program))
    {
        PrintGlslLog(program, kGlslLogProgram, nullptr);
        return false;
    }
    FillGlslParameters(program, m_Owner.GetParams(fogMode));
    m_FogParamsLocations[fogMode] = gl.GetUniformLocation(program, "_orvex_FogParams");
    m_FogColorLocations[fogMode] = gl.GetUniformLocation(program, "_orvex_FogColor");
    return true;
}

int GetFogVariantProgram(GlslGpuProgramGLES20& program, int fogMode)
{
    return program.GetFogVariant(fogMode);
}

int ApplyGlslProgram(GlslGpuProgramGLES20& program, const Glimmer::PropertySheet* sheet)
{
    if (program.GetGLProgram(0) == 0)
        return 0;
    const GfxFogParams& fog = GetRealGfxDevice().GetFogParams();
    const int variant = GetFogVariantProgram(program, fog.mode);
    // Uniform uploads go to the program currently in use, so this has to precede them all.
    GLES2UseProgram(program.GetGLProgram(variant));

    // Each variant is linked separately and can have different uniform locations, hence its own
    // record. If mode 2 could not be built, variant is 0 and record 0 is used.
    GpuProgramParameters& params = program.GetOwner().GetParams(variant);
    UploadGlslValueParameters(params, sheet);

    const GfxDeviceSeams& seams = GetGfxDeviceSeams();
    const GpuProgramParameters::TextureParameterArray& textures = params.GetTextureParams();
    // All three hooks are needed to bind a texture; if one is absent, the whole texture step is
    // skipped.
    if (seams.getSheetTexEnv != nullptr && seams.prepareTexEnvData != nullptr && seams.applyTexEnvData != nullptr)
        for (UInt32 unit = 0; unit < textures.size(); ++unit)
        {
            const GpuProgramParameters::TextureParameter& texture = textures[unit];
            Glimmer::TexEnv* env =
                seams.getSheetTexEnv(sheet, texture.m_Name, static_cast<TextureDimension>(texture.m_Dim));
            // Without an environment for this name, the unit keeps whatever was bound to it
            // before.
            if (env == nullptr)
                continue;
            Glimmer::TexEnvData data;
            seams.prepareTexEnvData(env, texture.m_Name, sheet, data);
            seams.applyTexEnvData(static_cast<int>(unit), data);
        }

    if (variant > 0)
    {
        const GlesApi& gl = GetGlesApi();
        const float color[4] = {fog.color.r, fog.color.g, fog.color.b, fog.color.a};
        float fogParams[4];
        ComputeFogParams(fog, fogParams);
        // A uniform the linker removed has location -1, which GL silently ignores.
        gl.Uniform4fv(program.GetFogColorLocation(variant), 1, color);
        gl.Uniform4fv(program.GetFogParamsLocation(variant), 1, fogParams);
    }
    return variant;
}

GpuProgram* CreateGlslGpuProgramGLES20(const std::string& source, Glimmer::GpuProgram& owner, ShaderErrors&)
{
    // The caller receives a raw heap pointer, even when the build failed. The program holds a
    // reference to owner, which must therefore outlive its use.
    return new GlslGpuProgramGLES20(source, owner);
}

void RegisterGlslGpuProgramsGLES20()
{
    GetGfxDeviceSeams().createGLESProgram = &CreateGlslGpuProgramGLES20;
}
