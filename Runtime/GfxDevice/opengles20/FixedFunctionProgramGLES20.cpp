/*
 * Links a vertex and a fragment shader into a GL program and puts such a program to use for a
 * draw. The constructor links first and lists the uniforms only when the link gave a nonzero
 * program. Linking and applying both bind through the device, so a GLES 2.0 device must be
 * installed before either runs with GLSL present.
 */
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramGLES20.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "Runtime/GfxDevice/opengles20/GlslShaderGLES20.h"

#include <GLES2/gl2.h>

#include <cstdio>

FixedFunctionProgramGLES20::FixedFunctionProgramGLES20(uint32_t vertexShader, uint32_t fragmentShader)
    : m_Program(LinkFixedFunctionProgram(vertexShader, fragmentShader)), m_VertexShader(vertexShader),
      m_FragmentShader(fragmentShader)
{
    if (m_Program != 0)
        FillGlslParameters(m_Program, m_Params, false);
}

FixedFunctionProgramGLES20::~FixedFunctionProgramGLES20()
{
    if (m_Program != 0)
        GetGlesApi().DeleteProgram(m_Program);
}

uint32_t LinkFixedFunctionProgram(uint32_t vertexShader, uint32_t fragmentShader)
{
    if (!GetGraphicsCaps().gles2.hasGLSL)
        return 0;
    const GlesApi& gl = GetGlesApi();
    const uint32_t program = gl.CreateProgram();
    const int maxAttributes = GetGraphicsCaps().gles2.maxAttributes;
    // GL reads bound attribute locations at link time, so this has to come before LinkProgram.
    // With a limit of 8, location 7 is bound and location 8 is left out.
    for (int i = 0; i < kGlslAttributeCount; ++i)
    {
        const GlslAttribute& attribute = GetGlslAttribute(i);
        if (attribute.location != kGlslNoAttributeLocation && attribute.location < maxAttributes)
            gl.BindAttribLocation(program, static_cast<uint32_t>(attribute.location), attribute.name);
    }
    gl.AttachShader(program, vertexShader);
    gl.AttachShader(program, fragmentShader);
    gl.LinkProgram(program);
    int status = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 0)
    {
        PrintGlslLog(program, kGlslLogProgram, nullptr);
        gl.DeleteProgram(program);
        return 0;
    }
    // Uniform1i writes to the program in use, hence the bind. Sampler values stay with the
    // program, so later draws need not set them again.
    GLES2UseProgram(program);
    for (int unit = 0; unit < 8; ++unit)
    {
        char name[16];
        std::snprintf(name, sizeof name, "u_sampler%d", unit);
        const int location = gl.GetUniformLocation(program, name);
        if (location != -1)
            gl.Uniform1i(location, unit);
    }
    return program;
}

void ApplyFixedFunctionProgram(FixedFunctionProgramGLES20& program, const Glimmer::PropertySheet* sheet)
{
    GLES2UseProgram(program.GetGLProgram());
    UploadGlslValueParameters(program.GetParams(), sheet);
}
