#pragma once

#include "Runtime/GfxDevice/GpuProgram.h"

#include <string>

// A program of the OpenGL ES devices: its text and one GL program name per
// fog mode (0 until built).
class GpuProgramGL : public GpuProgram
{
public:
    GpuProgramGL();
    ~GpuProgramGL() override;

    const std::string& GetSourceText() const { return m_SourceText; }
    UInt32 GetGLProgram(int fogMode) const { return m_Programs[fogMode]; }

protected:
    std::string m_SourceText;
    UInt32 m_Programs[4] = {};
};
