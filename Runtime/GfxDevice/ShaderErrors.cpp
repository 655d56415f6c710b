#include "Runtime/GfxDevice/ShaderErrors.h"

void ShaderErrors::AddShaderError(const std::string& message, int line)
{
    m_Errors.push_back({message, line});
}
