/*
 * Ties the uniform records of a shader variant to the device program it owns. The records exist
 * before the device is asked for the program, since the device receives this object.
 */
#include "Runtime/GfxDevice/GlimmerGpuProgram.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"

namespace Glimmer
{
GpuProgram::GpuProgram()
{
    SetupParameters(false);
}

GpuProgram::GpuProgram(const std::string& text, ShaderErrors& errors) : GpuProgram()
{
    m_GpuProgram.reset(GetGfxDevice().CreateGpuProgram(this, text, errors));
}

GpuProgram::~GpuProgram() = default;

void GpuProgram::SetupParameters(bool perFogMode)
{
    m_Params.clear();
    const int count = perFogMode ? kFogModeCount : 1;
    for (int i = 0; i < count; ++i)
        m_Params.push_back(std::make_unique<GpuProgramParameters>());
    // All four pointers are set either way, so GetParams needs no check of how many sets exist.
    for (int fog = 0; fog < kFogModeCount; ++fog)
        m_ParamsForFog[fog] = m_Params[perFogMode ? size_t(fog) : 0].get();
}

void GpuProgram::SetGpuProgram(::GpuProgram* program)
{
    m_GpuProgram.reset(program);
}

void GpuProgram::DestroyPrograms()
{
    m_GpuProgram.reset();
    m_Params.clear();
    // The sets are gone, so GetParams must wait for another SetupParameters.
    for (GpuProgramParameters*& params : m_ParamsForFog)
        params = nullptr;
}
} // namespace Glimmer
