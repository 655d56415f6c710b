/*
 * Inserts messages into an ordered set and answers the error query by scanning past warnings.
 */
#include "Runtime/GfxDevice/ShaderErrors.h"

void ShaderErrors::Add(const std::string& message, int line, bool warning)
{
    m_Errors.insert(Error{message, line, warning});
}

bool ShaderErrors::HasErrors() const
{
    for (const Error& error : m_Errors)
        if (!error.warning)
            return true;
    return false;
}
