#pragma once

#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <cstdint>

namespace Glimmer
{
class PropertySheet;
}

// A program linked from a generated vertex and fragment shader. The shaders
// belong to the device's shader caches; the program owns only its GL program
// and its parameter record.
class FixedFunctionProgramGLES20
{
public:
    // Links the two shaders (LinkFixedFunctionProgram) and lists the
    // program's uniforms; GL program 0 when that failed.
    FixedFunctionProgramGLES20(uint32_t vertexShader, uint32_t fragmentShader);
    ~FixedFunctionProgramGLES20();
    FixedFunctionProgramGLES20(const FixedFunctionProgramGLES20&) = delete;
    FixedFunctionProgramGLES20& operator=(const FixedFunctionProgramGLES20&) = delete;

    uint32_t GetGLProgram() const { return m_Program; }
    uint32_t GetVertexShader() const { return m_VertexShader; }
    uint32_t GetFragmentShader() const { return m_FragmentShader; }
    GpuProgramParameters& GetParams() { return m_Params; }
    // Drops the GL program without deleting it (its context was lost).
    void ForgetGLProgram() { m_Program = 0; }

private:
    uint32_t m_Program = 0;
    uint32_t m_VertexShader = 0;
    uint32_t m_FragmentShader = 0;
    GpuProgramParameters m_Params;
};

// A GL program with every fixed attribute below the device's limit bound,
// the two shaders attached and linked, and "u_sampler0" to "u_sampler7" set
// to units 0 to 7 where present; 0 (with the program log printed) when it
// did not link or the device has no GLSL.
uint32_t LinkFixedFunctionProgram(uint32_t vertexShader, uint32_t fragmentShader);

// Binds program through the device and uploads its values from sheet.
void ApplyFixedFunctionProgram(FixedFunctionProgramGLES20& program, const Glimmer::PropertySheet* sheet);
